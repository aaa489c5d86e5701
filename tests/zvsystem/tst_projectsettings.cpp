/*
 * Takes ProjectSettings through each source of its values: maps, the machine-wide QSettings store,
 * the command line and the session file. initTestCase points the store and the user data directory
 * at temporary directories and keeps a copy of the global settings, which init puts back before
 * each test. Registry tests fill the store with writeRegistry and then call load; command-line
 * tests set the options first and then call loadCmdArgs. The log level and the log file are
 * globals outside ProjectSettings, so init and cleanup reset them separately.
 */
#include <QtTest>

#include "commandline.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

// These two names also make up the path of the settings file, ZvTestOrg/ZvTestApp.conf under the
// registry directory, which one test writes by hand.
const char *const kOrganization = "ZvTestOrg";
const char *const kApplication = "ZvTestApp";

// Blank entries are dropped, so the last element is the last line with text even though the file
// ends in a line break. A file that cannot be opened gives an empty list, on which constLast()
// must not be called.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TstProjectSettings : public QObject
{
    Q_OBJECT

private:
    // initTestCase expects the global systemUtils to point at this object, so it has to live as
    // long as the tests run.
    SystemUtils m_utils;
    QTemporaryDir m_registryDir;
    QTemporaryDir m_userDataDir;
    // Taken once, before the first test changes anything.
    ProjectSettings m_saved;

    // The machine-wide settings the loading reads, as a fresh store.
    void writeRegistry(const QVariantMap &values)
    {
        QSettings store(QSettings::NativeFormat, QSettings::SystemScope, kOrganization, kApplication);
        // Keys left by an earlier test would otherwise be loaded together with the new ones.
        store.clear();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            store.setValue(it.key(), it.value());
        // Writes the values out to the file, where the loading can find them.
        store.sync();
    }

    // appName picks the override groups: with "MailDaemon", the groups MailDaemonDatabase and
    // MailDaemonSystem are laid over Database and System.
    void load(const QString &appName = QString())
    {
        globalProjectSettings.loadSettings(kOrganization, kApplication, appName);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_registryDir.isValid());
        QVERIFY(m_userDataDir.isValid());
        // setPath affects only QSettings objects created after it, so it has to come before the
        // first writeRegistry or load.
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_registryDir.path());
        // Qt takes the user's data directory from this variable on Linux, so it must be set before
        // the path is built from it in the next call.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_userDataDir.path()));
        m_utils.setUserAppLocalDataDirPath(QStringLiteral("Vorn"), QStringLiteral("ZvTest"));
        QCOMPARE(systemUtils, &m_utils);
        Log::setLogSilentMode(1);
        m_saved = globalProjectSettings;
    }

    void init()
    {
        // Options set by a test stay in force until replaced, and loading looks at them too:
        // "--nr" makes it pass over the store.
        zvtest::CommandLine::set({});
        globalProjectSettings = m_saved;
        logLevel = 0;
    }

    void cleanup()
    {
        // The log files of the tests lie in temporary directories that are already deleted when
        // cleanup runs; without this the next test would go on logging to such a path.
        Log::setLogFileName(QString(), 0, 0);
        zvtest::CommandLine::set({});
    }

    // ---- the records --------------------------------------------------------------

    void requestNumbersCountFromOne()
    {
        ProjectSettings fresh;
        QCOMPARE(fresh.getNextRequestNumber(), quint64(1));
        QCOMPARE(fresh.getNextRequestNumber(), quint64(2));
        // The counter is not part of the map, so an object built from one starts at 1 as well.
        ProjectSettings fromMap(QVariantMap{{"projectName", "p"}});
        QCOMPARE(fromMap.getNextRequestNumber(), quint64(1));
    }

    void storageIndexSelectsTheDirectory()
    {
        ProjectSettings s;
        s.setDataDir(0, QStringLiteral("C:\\platform"));
        // Index 0 is the platform's directory and other indexes share the app's: what is set with
        // 2 is read back with 1 and with 7.
        s.setDataDir(2, QStringLiteral("/apps/two"));
        QCOMPARE(s.getDataDir(0), QStringLiteral("C:/platform"));
        QCOMPARE(s.getDataDir(1), QStringLiteral("/apps/two"));
        QCOMPARE(s.getDataDir(7), QStringLiteral("/apps/two"));
        // A network path keeps its backslashes.
        s.setDataDir(1, QStringLiteral("\\\\server\\share"));
        QCOMPARE(s.appDataDir, QStringLiteral("\\\\server\\share"));
    }

    void fromMapOfEmptyMapKeepsTheFieldsWithoutKeys()
    {
        ProjectSettings s;
        s.projectName = "p";
        s.port = 7;
        s.useDefaultTemporaryDir = true;
        s.user.appName = "u";
        s.lastUser.appName = "l";
        s.host.hostName = "h";
        s.appVersion = "1.2";
        s.appUuid = "abcd1234";
        s.temporarySubDir = "sub";
        // Takes number 1, so the 2 expected after fromMap shows that the counter runs on.
        s.getNextRequestNumber();
        s.fromMap(QVariantMap());
        // Fields that have a key in the map are emptied when the key is missing, so port goes from
        // 7 to 0. The users, the host, the version, the id and the temporary subdirectory keep
        // their values.
        QCOMPARE(s.projectName, QString());
        QCOMPARE(s.port, 0);
        QCOMPARE(s.logLevel, 0);
        QCOMPARE(s.maxLogs, 0);
        QCOMPARE(s.maxLogSize, 0);
        QCOMPARE(s.useDefaultTemporaryDir, false);
        QCOMPARE(s.user.appName, QStringLiteral("u"));
        QCOMPARE(s.lastUser.appName, QStringLiteral("l"));
        QCOMPARE(s.host.hostName, QStringLiteral("h"));
        QCOMPARE(s.appVersion, QStringLiteral("1.2"));
        QCOMPARE(s.appUuid, QStringLiteral("abcd1234"));
        QCOMPARE(s.temporarySubDir, QStringLiteral("sub"));
        QCOMPARE(s.getNextRequestNumber(), quint64(2));
        // A new object starts with true, so the false above comes from the missing key and not
        // from a default.
        QCOMPARE(ProjectSettings().useDefaultTemporaryDir, true);
    }

    void olderMapKeysWin()
    {
        // When both names of a setting are present the older one decides, so groupName beats
        // commonGroupName. An older name standing alone, such as logBookMaxSize, fills the field
        // of the newer one. Backslashes in paths become slashes, and text that is no number gives
        // port 0.
        const ProjectSettings s(QVariantMap{{"commonGroupName", "new"},
                                            {"groupName", "old"},
                                            {"logBookMaxSize", 1234},
                                            {"maxLogs", 3},
                                            {"postgresClientDir", "C:\\pg\\bin"},
                                            {"logFileAbsoluteName", "D:\\log\\x.log"},
                                            {"port", "not a number"}});
        QCOMPARE(s.commonGroupName, QStringLiteral("old"));
        QCOMPARE(s.maxLogSize, 1234);
        QCOMPARE(s.maxLogs, 3);
        QCOMPARE(s.postgresDir, QStringLiteral("C:/pg/bin"));
        QCOMPARE(s.logFileName, QStringLiteral("D:/log/x.log"));
        QCOMPARE(s.port, 0);
    }

    void mapFormRoundTripsAndDerivesTheNumericLevel()
    {
        ProjectSettings s;
        s.projectName = "proj";
        s.port = 5433;
        s.temporaryDir = "C:\\tmp";
        // logLevels stays empty here, and the map's number is derived from those names, so this 3
        // comes out as 0.
        s.logLevel = 3;
        s.useDefaultTemporaryDir = false;
        QVariantMap map = s.toMap();
        // Changes with each key added to or taken from toMap.
        QCOMPARE(map.size(), 33);
        QCOMPARE(map.value("logLevel").toInt(), 0);
        QCOMPARE(map.value("temporaryDir").toString(), QStringLiteral("C:/tmp"));
        QCOMPARE(map.value("port").type(), QVariant::Int);
        QCOMPARE(map.value("useDefaultTemporaryDir").type(), QVariant::Bool);
        // The older names are understood when reading but not written back.
        for (const char *key : {"groupName", "postgresClientDir", "logFileAbsoluteName", "logBookMaxCount",
                                "logBookMaxSize"})
            QVERIFY(!map.contains(key));

        s.logLevels = "ErrorMessages";
        QCOMPARE(s.toMap().value("logLevel").toInt(), 65536);

        // map was taken before logLevels was set, so the round trip is checked with the earlier
        // values.
        const ProjectSettings back(map);
        QCOMPARE(back.toMap(), map);
    }

    void userAndLastUser()
    {
        ProjectSettings s;
        UserInfo last;
        last.id = 42;
        last.viewName = "Иван Петров";
        last.appName = "old";
        s.setLastUser(last);
        // Changes both names and marks the user as the default one, but leaves id and viewName
        // from the earlier setLastUser.
        s.setLastUserName("ivan");
        QCOMPARE(s.lastUser.id, quint64(42));
        QCOMPARE(s.lastUser.viewName, QStringLiteral("Иван Петров"));
        QCOMPARE(s.lastUser.appName, QStringLiteral("ivan"));
        QCOMPARE(s.lastUser.userName, QStringLiteral("ivan"));
        QVERIFY(s.lastUser.isDefaultUser);

        UserInfo onlyLogin;
        onlyLogin.userName = "postgres";
        // A login alone does not make a user: userName is not counted.
        QVERIFY(onlyLogin.isEmpty());
        UserInfo full = last;
        full.userName = "db";
        full.isDefaultUser = true;
        // Clears id, appName and the default mark; userName and viewName stay.
        full.clearAppProperties();
        QCOMPARE(full.id, quint64(0));
        QVERIFY(full.appName.isEmpty());
        QVERIFY(!full.isDefaultUser);
        QCOMPARE(full.userName, QStringLiteral("db"));
        QCOMPARE(full.viewName, QStringLiteral("Иван Петров"));
        QCOMPARE(full.toMap().value("id").toULongLong(), quint64(0));
        QCOMPARE(full.toMap().size(), 7);
    }

    void hostIsFilledFromTheMachineOnlyWhenEmpty()
    {
        ProjectSettings s;
        HostInfo empty;
        // A host without hostName counts as empty even with a user name, so "someone" is replaced
        // too.
        empty.userName = "someone";
        s.setHost(empty);
        const HostInfo filled = s.getHost();
        QVERIFY(!filled.hostName.isEmpty());
        // The expected name is that of the account the process runs as, read from the system's
        // user database and not from an environment variable.
        QCOMPARE(filled.userName, QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));

        HostInfo given;
        given.hostName = "box";
        given.userName = "me";
        // With hostName given, both values are kept as they are, "me" included.
        s.setHost(given);
        QCOMPARE(s.getHost().hostName, QStringLiteral("box"));
        QCOMPARE(s.getHost().userName, QStringLiteral("me"));
    }

    void everyAppServerSettingGetsANewId()
    {
        ProjectSettings s;
        s.setAppServerExist("http://srv", "HTTP");
        const QString first = s.getAppUuid();
        // The same address and service again, and still the id must change; it is not derived from
        // them.
        s.setAppServerExist("http://srv", "HTTP");
        QCOMPARE(first.size(), 8);
        QCOMPARE(s.getAppUuid().size(), 8);
        QVERIFY(first != s.getAppUuid());
        QCOMPARE(s.getAppServerUrl(), QStringLiteral("http://srv"));
        QCOMPARE(s.getKerberosServiceName(), QStringLiteral("HTTP"));
    }

    void dbSettingsMapForm()
    {
        DbSettings d;
        d.dbName = "Основная";
        d.hostName = "db";
        d.port = 5432;
        d.databaseName = "work";
        const DbSettings back = DbSettings::fromMap(d.toMap());
        QCOMPARE(back.toMap(), d.toMap());
        // Without a key the port is 0, whereas loading from the store falls back to 5432.
        QCOMPARE(DbSettings::fromMap({}).port, 0);
    }

    // ---- loading from the registry ------------------------------------------------------

    void noRegistryOptionGivesTheDefaults()
    {
        // The stored values differ from the defaults expected below, for example port 6000 against
        // 5432, so one that slipped through would show.
        writeRegistry({{"Database/port", 6000},
                       {"Database/driver", "QPSQL"},
                       {"System/modeAuthorization", "os"},
                       {"System/logLevel", "0x00010000"},
                       {"System/halcyonDataDir", "/nowhere"}});
        zvtest::CommandLine::set({"--nr"});
        load();
        const ProjectSettings &s = globalProjectSettings;
        QCOMPARE(s.port, 5432);
        QCOMPARE(s.driver, QString());
        QCOMPARE(s.modeAuthorization, QStringLiteral("db"));
        QCOMPARE(s.exportExtension, QStringLiteral("zip"));
        QCOMPARE(s.archiveExtension, QStringLiteral("sql"));
        QCOMPARE(s.useDefaultTemporaryDir, false);
        QCOMPARE(s.temporaryDir, QDir::tempPath());
        QCOMPARE(s.postgresDir, QDir::current().absolutePath() + "/psql");
        // The same level that logLevelFromTheSettings expects from a store that names none.
        QCOMPARE(logLevel, 0xf0000);

        // Both storages come from the search: the platform storage of the
        // build tree and "app" beside it.
        QVERIFY(!s.halcyonDataDir.isEmpty());
        // The platform storage is known by this file, whose whole content must be these seven
        // letters, with no line break after them.
        QFile marker(s.halcyonDataDir + "/package.info");
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("HALCYON"));
        QCOMPARE(s.appDataDir, QFileInfo(s.halcyonDataDir).absolutePath() + "/app");
    }

    void overrideGroupsWinWherePresent()
    {
        // The store holds an empty developGroupName, which must not wipe out a name set earlier.
        globalProjectSettings.setDbDevelopGroupName("keptDevelop");
        // The pairs cover different cases of one rule: a value in an override group replaces the
        // common one, a missing one leaves it (userName stays "u1"), and an empty group name
        // counts as missing (commonGroupName stays "g_common").
        writeRegistry({{"AppVersion", "3.1.0.7"},
                       {"Database/driver", "QPSQL"},
                       {"Database/hostName", "common-host"},
                       {"Database/port", 5440},
                       {"Database/userName", "u1"},
                       {"Database/commonGroupName", "g_common"},
                       {"Database/developGroupName", ""},
                       {"MailDaemonDatabase/hostName", "mail-host"},
                       {"MailDaemonDatabase/port", "abc"},
                       {"MailDaemonDatabase/commonGroupName", ""},
                       {"MailDaemonDatabase/platformGroupName", "g_platform"},
                       {"System/halcyonDataDir", "C:\\zv\\halcyon"},
                       {"System/appDataDir", "/zv/app"},
                       {"System/tmpDir", "/t1"},
                       {"System/useDefaultTmpDir", "true"},
                       {"System/modeAuthorization", "app"},
                       {"MailDaemonSystem/appDataDir", "/mail/app"},
                       {"MailDaemonSystem/useDefaultTmpDir", "false"},
                       {"MailDaemonSystem/modeAuthorization", "os"},
                       {"MailDaemonSystem/exportExtension", "7z"}});
        load("MailDaemon");
        const ProjectSettings &s = globalProjectSettings;
        QCOMPARE(s.appVersion, QStringLiteral("3.1.0.7"));
        QCOMPARE(s.driver, QStringLiteral("QPSQL"));
        QCOMPARE(s.hostName, QStringLiteral("mail-host"));
        // The override's "abc" is present and therefore wins, but it is no number; the result is 0
        // and not the common 5440.
        QCOMPARE(s.port, 0);
        QCOMPARE(s.userName, QStringLiteral("u1"));
        QCOMPARE(s.commonGroupName, QStringLiteral("g_common"));
        QCOMPARE(s.developGroupName, QStringLiteral("keptDevelop"));
        // Given in the override group alone, and that is enough.
        QCOMPARE(s.platformGroupName, QStringLiteral("g_platform"));
        QCOMPARE(s.halcyonDataDir, QStringLiteral("C:/zv/halcyon"));
        QCOMPARE(s.appDataDir, QStringLiteral("/mail/app"));
        // "useDefaultTmpDir" of the override group counts only with "tmpDir".
        QCOMPARE(s.temporaryDir, QStringLiteral("/t1"));
        QCOMPARE(s.useDefaultTemporaryDir, true);
        QCOMPARE(s.modeAuthorization, QStringLiteral("os"));
        QCOMPARE(s.exportExtension, QStringLiteral("7z"));
        QCOMPARE(s.archiveExtension, QStringLiteral("sql"));
    }

    // The login commands' TLS: the client's switch and trusted file, the
    // server's certificate and key, from the common group or the
    // program's override; paths only, kept through the map form.
    void loginServerTlsKeys()
    {
        // The certificate is in both groups, so login.crt must win over common.crt. The switch and
        // the trusted file come from the common group alone, the key from the override alone.
        writeRegistry({{"System/loginServerTls", "true"},
                       {"System/loginServerCaFile", "/etc/zv/ca.pem"},
                       {"System/loginServerCertificateFile", "/etc/zv/common.crt"},
                       {"LoginServerSystem/loginServerCertificateFile", "/etc/zv/login.crt"},
                       {"LoginServerSystem/loginServerKeyFile", "/etc/zv/login.key"}});
        load("LoginServer");
        // A reference to the global object, so the checks after the second load see the new values
        // through it.
        const ProjectSettings &s = globalProjectSettings;
        QCOMPARE(s.getLoginServerTls(), true);
        QCOMPARE(s.getLoginServerCaFile(), QStringLiteral("/etc/zv/ca.pem"));
        QCOMPARE(s.getLoginServerCertificateFile(), QStringLiteral("/etc/zv/login.crt"));
        QCOMPARE(s.getLoginServerKeyFile(), QStringLiteral("/etc/zv/login.key"));
        const ProjectSettings copy(s.toMap());
        QCOMPARE(copy.getLoginServerTls(), true);
        QCOMPARE(copy.getLoginServerCaFile(), s.getLoginServerCaFile());
        QCOMPARE(copy.getLoginServerCertificateFile(), s.getLoginServerCertificateFile());
        QCOMPARE(copy.getLoginServerKeyFile(), s.getLoginServerKeyFile());
        // Unset: no TLS, no files.
        writeRegistry({});
        // The first load left TLS switched on, so this shows that keys missing from the store
        // switch it off and empty the paths.
        load("Other");
        QCOMPARE(s.getLoginServerTls(), false);
        QVERIFY(s.getLoginServerCaFile().isEmpty() && s.getLoginServerCertificateFile().isEmpty()
                && s.getLoginServerKeyFile().isEmpty());
    }

    void missingKeysOfTheCommonGroupsReset()
    {
        globalProjectSettings.setDbDriver("old-driver");
        globalProjectSettings.setDbCommonGroupName("old-group");
        // The platform's directory is given under its other key, dataDir. That key counts in the
        // common group, while the one in OtherSystem is passed over.
        writeRegistry({{"System/dataDir", "/legacy/halcyon"},
                       {"System/appDataDir", "/x/app"},
                       {"System/useDefaultTmpDir", "True"},
                       {"OtherSystem/dataDir", "/ignored"}});
        load("Other");
        // A missing driver is emptied and a missing port becomes 5432, but a missing group name
        // keeps its old value, as checked below.
        QCOMPARE(globalProjectSettings.driver, QString());
        QCOMPARE(globalProjectSettings.port, 5432);
        QCOMPARE(globalProjectSettings.commonGroupName, QStringLiteral("old-group"));
        QCOMPARE(globalProjectSettings.halcyonDataDir, QStringLiteral("/legacy/halcyon"));
        // The store has "True" with a capital and no tmpDir beside it, and the switch stays off.
        QCOMPARE(globalProjectSettings.useDefaultTemporaryDir, false);
    }

    void emptyAppNameAppliesTheCommonGroupsTwice()
    {
        // An empty program name makes the override groups "Database" and "System" themselves, so
        // the same values are applied a second time and must come out unchanged.
        writeRegistry({{"Database/hostName", "h"}, {"System/halcyonDataDir", "/p/halcyon"}, {"System/maxLogs", 2}});
        load(QString());
        QCOMPARE(globalProjectSettings.hostName, QStringLiteral("h"));
        QCOMPARE(globalProjectSettings.halcyonDataDir, QStringLiteral("/p/halcyon"));
        // No appDataDir is stored; it is derived as "app" beside the platform directory, so
        // /p/halcyon gives /p/app.
        QCOMPARE(globalProjectSettings.appDataDir, QStringLiteral("/p/app"));
    }

    void logLevelFromTheSettings_data()
    {
        QTest::addColumn<QVariantMap>("registry");
        QTest::addColumn<int>("level");

        QTest::newRow("nothing: default") << QVariantMap{} << 0xf0000;
        // 0x40000 is 262144, so this row and the decimal one below write the same level in two
        // ways.
        QTest::newRow("hexadecimal") << QVariantMap{{"System/logLevel", "0x00040000"}} << 0x40000;
        QTest::newRow("decimal") << QVariantMap{{"System/logLevel", "262144"}} << 0x40000;
        // Only a small x marks a hexadecimal number. The text is still present, so the result is 0
        // and not the default 0xf0000.
        QTest::newRow("capital X is no number") << QVariantMap{{"System/logLevel", "0X40000"}} << 0;
        // The names give 0x10000 and the number would give 0x40000, so the result tells which one
        // was used.
        QTest::newRow("names win over number")
            << QVariantMap{{"System/logLevels", "ErrorMessages"}, {"System/logLevel", "262144"}} << 0x10000;
        QTest::newRow("empty names: number used")
            << QVariantMap{{"System/logLevels", ""}, {"System/logLevel", "262144"}} << 0x40000;
        // 131072 is 0x20000. The number in the override group beats the names of the common group,
        // although within one group the names win.
        QTest::newRow("override group recomputes")
            << QVariantMap{{"System/logLevels", "ErrorMessages"}, {"TaskSystem/logLevel", "131072"}} << 0x20000;
        // One unknown name is enough to turn on everything, even though the other is spelt
        // correctly.
        QTest::newRow("misspelt name: all bits")
            << QVariantMap{{"System/logLevels", "Messages | Mesages"}} << -1;
        // TaskSystem exists but holds only maxLogs, so the level worked out from the common names
        // must survive the second pass.
        QTest::newRow("override without level keeps common")
            << QVariantMap{{"System/logLevels", "Messages | Scripts"}, {"TaskSystem/maxLogs", 3}} << 0x440000;
    }

    void logLevelFromTheSettings()
    {
        QFETCH(QVariantMap, registry);
        QFETCH(int, level);
        // Taken as given; the directory need not exist.
        registry.insert("System/halcyonDataDir", "/p/halcyon");
        writeRegistry(registry);
        load("Task");
        QCOMPARE(logLevel, level);
    }

    void logFileIsStartedOnlyForARealName()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("zv.log");
        // A name of blanks alone is trimmed to nothing, so no log is started.
        writeRegistry({{"System/halcyonDataDir", "/p/halcyon"}, {"System/logFileName", "   "}});
        load();
        QVERIFY(logFileName.isEmpty());

        // The blanks around the name are trimmed away. The count of files comes from the common
        // group and the size from the override, so the log must be started with the values of
        // both.
        writeRegistry({{"System/halcyonDataDir", "/p/halcyon"},
                       {"System/logFileName", QStringLiteral("  %1 ").arg(file)},
                       {"System/maxLogs", 3},
                       {"MailSystem/maxLogSize", 4096}});
        load("Mail");
        QCOMPARE(logFileName, file);
        QCOMPARE(maxLogs, 3);
        QCOMPARE(maxLogSize, 4096);
        ZV_LOG(Log::Force) << "Tst::After loading";
        QVERIFY(readLines(file).constLast().endsWith("Tst::After loading"));
    }

    void noLogLineHoldsAPassword()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("secret.log");
        // Opened before loading so that the lines written during the load land in this file too;
        // the store names no log file of its own.
        Log::setLogFileName(file, 5, 10000000);
        // The three passwords, from the common group, the override and the command line, all
        // contain "Secret", so one search finds any of them.
        writeRegistry({{"Database/password", "Reg1stry-Secret"},
                       {"Database/userName", "admin"},
                       {"TaskDatabase/password", "Overr1de-Secret"},
                       {"System/halcyonDataDir", "/p/halcyon"},
                       {"System/logLevels", "MaximumWithDebug"}});
        zvtest::CommandLine::set({"-U", "cli-user", "-P", "Cl1-Secret"});
        load("Task");
        // Comes after load, so the password of the command line is the one that stays.
        globalProjectSettings.loadCmdArgs();
        QCOMPARE(globalProjectSettings.getDbPassword(), QStringLiteral("Cl1-Secret"));

        const QStringList lines = readLines(file);
        // An empty log would pass the search below without proving anything.
        QVERIFY(lines.size() > 10);
        int passwordLines = 0;
        for (const QString &line : lines) {
            QVERIFY2(!line.contains("Secret"), qPrintable(line));
            passwordLines += line.contains("ProjectSettings::setDbPassword") ? 1 : 0;
        }
        // Shows that setting the password does leave lines, just without its value. The number
        // changes if loading or loadCmdArgs sets the password more or less often.
        QCOMPARE(passwordLines, 2);
        // The user name is logged with its value, and the first such line holds the one from the
        // store, before "cli-user" replaces it.
        QVERIFY(lines.filter("ProjectSettings::setDbUserName").constFirst().contains("admin"));
    }


    // The machine-wide file is written by hand by the administrator, in
    // UTF-8 and without the quotes QSettings would put around a comma.
    void handWrittenSettingsFileIsReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("halcyonDataDir");

        // QSettings reads an unquoted comma as the separator of a list, so the loading has to put
        // the pieces together again into "ab,cd".
        QTest::newRow("comma in the password") << QByteArray("password=ab,cd\nuserName=u\ndatabaseName=d\n")
                                               << "ab,cd" << "u" << "d" << "/p/halcyon";
        // The two commas in a row enclose an empty piece, which must not get lost.
        QTest::newRow("three commas") << QByteArray("password=a,b,,c\nuserName=u\ndatabaseName=d\n")
                                      << "a,b,,c" << "u" << "d" << "/p/halcyon";
        // The quotes are taken off, and the blank after the comma stays.
        QTest::newRow("quoted comma") << QByteArray("password=\"ab, cd\"\nuserName=u\ndatabaseName=d\n")
                                      << "ab, cd" << "u" << "d" << "/p/halcyon";
        QTest::newRow("Cyrillic in UTF-8")
            << QByteArray("password=\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c\n"
                          "userName=\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\n"
                          "databaseName=\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4\n")
            << QString::fromUtf8("пароль") << QString::fromUtf8("Иван") << QString::fromUtf8("Склад") << "/p/halcyon";
        // This row brings its own System section, so the test does not add the usual one.
        QTest::newRow("Cyrillic and a comma in the data directory")
            << QByteArray("password=p\nuserName=u\ndatabaseName=d\n[System]\n"
                          "halcyonDataDir=/srv/\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5,2\n")
            << "p" << "u" << "d" << QString::fromUtf8("/srv/Данные,2");
        // The empty lines tell the test to store the values through QSettings, which puts quotes
        // around the comma and writes Cyrillic letters as escapes; both must be read back as well.
        QTest::newRow("written by QSettings itself") << QByteArray() << QString::fromUtf8("пар,оль")
                                                     << QString::fromUtf8("Иван") << "d" << "/p/halcyon";
    }

    void handWrittenSettingsFileIsReadAsWritten()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, password);
        QFETCH(QString, userName);
        QFETCH(QString, databaseName);
        QFETCH(QString, halcyonDataDir);
        if (lines.isEmpty()) {
            writeRegistry({{"Database/password", password},
                           {"Database/userName", userName},
                           {"Database/databaseName", databaseName},
                           {"System/halcyonDataDir", halcyonDataDir}});
        } else {
            // This has to be the very path QSettings forms from the redirected directory and the
            // two names, or load would find no file.
            const QString dir = m_registryDir.filePath(QString::fromLatin1(kOrganization));
            QVERIFY(QDir().mkpath(dir));
            QFile file(dir + QLatin1Char('/') + QLatin1String(kApplication) + QLatin1String(".conf"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Appended at the end, because the keys in lines must directly follow the "[Database]"
            // written in front of them.
            if (!lines.contains("[System]"))
                lines += "[System]\nhalcyonDataDir=/p/halcyon\n";
            file.write("[Database]\n" + lines);
            // Until it is closed, part of the text may still be in the buffer, and load would miss
            // it.
            file.close();
        }
        load();
        QCOMPARE(globalProjectSettings.getDbPassword(), password);
        QCOMPARE(globalProjectSettings.getDbUserName(), userName);
        QCOMPARE(globalProjectSettings.getDbDatabaseName(), databaseName);
        QCOMPARE(globalProjectSettings.getDataDir(0), halcyonDataDir);
    }

    // ---- the command line ---------------------------------------------------------------------

    void commandLineOverridesSingleValues_data()
    {
        QTest::addColumn<QStringList>("options");
        // A key of toMap, through which the test reads the result.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");

        QTest::newRow("driver") << QStringList{"-dr", "QPSQL"} << "driver" << QVariant("QPSQL");
        QTest::newRow("port") << QStringList{"-p", "5444"} << "port" << QVariant(5444);
        // The option is applied even though its value is no number, so the port becomes 0 instead
        // of keeping its earlier value.
        QTest::newRow("port not a number") << QStringList{"-p", "x1"} << "port" << QVariant(0);
        // The opposite of lookingUpOptions, where the first match decides.
        QTest::newRow("last value wins") << QStringList{"-h", "a", "-h", "b"} << "hostName" << QVariant("b");
        // An option takes whatever argument comes next, even one that looks like an option. That
        // argument is then looked at again in its own right: "-U -P pw" sets the user name to "-P"
        // and the password to "pw".
        QTest::newRow("value read as option")
            << QStringList{"-U", "-P", "pw"} << "userName" << QVariant("-P");
        QTest::newRow("and then applied") << QStringList{"-U", "-P", "pw"} << "password" << QVariant("pw");
        QTest::newRow("option without value") << QStringList{"-d"} << "databaseName" << QVariant("initial");
        QTest::newRow("capitals not recognised") << QStringList{"-D", "x"} << "databaseName" << QVariant("initial");
        QTest::newRow("joined value not recognised")
            << QStringList{"-d=x", "-dx"} << "databaseName" << QVariant("initial");
        QTest::newRow("login server") << QStringList{"-LS", "srv:1"} << "loginServerAddr" << QVariant("srv:1");
    }

    void commandLineOverridesSingleValues()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        // A value that is neither empty nor used by an option, so an ignored option can be told
        // from one that emptied the field.
        globalProjectSettings.setDbDatabaseName("initial");
        zvtest::CommandLine::set(options);
        globalProjectSettings.loadCmdArgs();
        const QVariantMap map = globalProjectSettings.toMap();
        QCOMPARE(map.value(field), value);
    }

    void commandLineLastUserAndLog()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("cli.log");
        zvtest::CommandLine::set({"-LU", "ivan", "--LL", "327680", "--LFN", file});
        globalProjectSettings.loadCmdArgs();
        QCOMPARE(globalProjectSettings.lastUser.appName, QStringLiteral("ivan"));
        QCOMPARE(globalProjectSettings.lastUser.userName, QStringLiteral("ivan"));
        QVERIFY(globalProjectSettings.lastUser.isDefaultUser);
        QCOMPARE(logLevel, 327680);
        QCOMPARE(logFileName, file);
        // No option gives these two; they are the limits expected when the command line names only
        // the log file.
        QCOMPARE(maxLogs, 5);
        QCOMPARE(maxLogSize, 10000000);
    }

    void lookingUpOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");

        QTest::newRow("short name") << QStringList{"--pn", "demo"} << "demo" << true;
        QTest::newRow("long name") << QStringList{"--project-name", "demo"} << "demo" << true;
        // The value is empty here just as for an absent option; only haveCmdArg tells the two
        // apart.
        QTest::newRow("last without value") << QStringList{"--pn"} << "" << true;
        // "--pn" comes first and takes the next argument, so the long name ends up as the value
        // and "demo" is not reached.
        QTest::newRow("first match wins") << QStringList{"--pn", "--project-name", "demo"} << "--project-name" << true;
        QTest::newRow("case sensitive") << QStringList{"--PN", "demo"} << "" << false;
        QTest::newRow("whole argument") << QStringList{"--pn=demo"} << "" << false;
        QTest::newRow("absent") << QStringList{"-h", "x"} << "" << false;
    }

    void lookingUpOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, value);
        QFETCH(bool, present);
        zvtest::CommandLine::set(options);
        QCOMPARE(m_utils.getCmdArg("--project-name", "--pn"), value);
        QCOMPARE(m_utils.haveCmdArg("--project-name", "--pn"), present);
    }

    // ---- the session file -------------------------------------------------------------------------

    void sessionFileKeepsTheLastUserPerProject()
    {
        const QString path = m_utils.generateUserAppLocalDataDirPath("zvsessions.conf");
        // Checked before the file is removed, so a path outside the temporary directory ends the
        // test and no real session file is deleted.
        QVERIFY(path.startsWith(m_userDataDir.path() + "/Vorn/ZvTest/"));
        QFile::remove(path);

        UserInfo someone;
        someone.id = 9;
        someone.appName = "x";
        globalProjectSettings.setLastUser(someone);
        // There is no file yet, and the user set before must not stay: name and id are both
        // cleared.
        globalProjectSettings.loadSession("Vorn", "P1");
        QCOMPARE(globalProjectSettings.lastUser.appName, QString());
        QCOMPARE(globalProjectSettings.lastUser.id, quint64(0));

        UserInfo petr;
        petr.appName = "petr";
        petr.userName = "db_petr";
        globalProjectSettings.setLastUser(petr);
        globalProjectSettings.saveSession("Vorn", "P1");
        // The key is the organisation and the project joined by a dot. Only appName is stored, so
        // "db_petr" does not appear in the file.
        QCOMPARE(m_utils.variantMapFromJson(m_utils.readTextFromFile(path)),
                 (QVariantMap{{"Vorn.P1", QVariantMap{{"lastUserName", "petr"}}}}));
        // The JSON is written in its compact form, without blanks.
        QVERIFY(!m_utils.readTextFromFile(path).contains(' '));

        // Unknown members and keys survive a rewrite.
        m_utils.writeTextToFile(path, "{\"Other.Q\":{\"lastUserName\":\"anna\"},"
                                      "\"Vorn.P1\":{\"lastUserName\":\"petr\",\"window\":3}}");
        petr.appName = "petr2";
        globalProjectSettings.setLastUser(petr);
        // Replaces one value inside "Vorn.P1"; the entry of the other project and the "window"
        // member must come through, so the file has to be read before it is written.
        globalProjectSettings.saveSession("Vorn", "P1");
        const QVariantMap stored = m_utils.variantMapFromJson(m_utils.readTextFromFile(path));
        QCOMPARE(stored.value("Other.Q").toMap().value("lastUserName").toString(), QStringLiteral("anna"));
        QCOMPARE(stored.value("Vorn.P1").toMap().value("window").toInt(), 3);
        QCOMPARE(stored.value("Vorn.P1").toMap().value("lastUserName").toString(), QStringLiteral("petr2"));

        // The session wins over a name set earlier and also takes away the default mark, so a name
        // from the command line has to be applied after loadSession to last.
        globalProjectSettings.setLastUserName("from-option");
        globalProjectSettings.loadSession("Vorn", "P1");
        QCOMPARE(globalProjectSettings.lastUser.appName, QStringLiteral("petr2"));
        QCOMPARE(globalProjectSettings.lastUser.userName, QStringLiteral("petr2"));
        QVERIFY(!globalProjectSettings.lastUser.isDefaultUser);
    }

    void sessionFileNeedsTheUserDirectory()
    {
        // No user directory has been set on this object.
        SystemUtils fresh;
        SystemUtils *saved = systemUtils;
        systemUtils = &fresh;
        globalProjectSettings.lastUser.appName = "nobody";
        globalProjectSettings.saveSession("Vorn", "NoDir");
        // Put back before the check, so that the global does not go on pointing at a local object
        // if the check fails.
        systemUtils = saved;
        // An empty directory joined with the file name would give this path in the root.
        QVERIFY(!QFile::exists("/zvsessions.conf"));
    }
};

ZV_TEST_MAIN_WITH_COMMAND_LINE(TstProjectSettings)
#include "tst_projectsettings.moc"
