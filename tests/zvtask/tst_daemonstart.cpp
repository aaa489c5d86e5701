// The task daemon's controller up to its login, without a database: the
// machine-wide settings' mode of authorization becomes "db" whatever it was
// (an operating-system login meaning the local server), the daemon's own
// override group counts and another program's does not, a refused login
// ends the start before the scheduler runs, and a controller that keeps its
// scripts in the database leaves the business logic on that source. The
// controller's openDB and selectUser stand in for the database.
#include "dbtaskdaemonbasecontroller.h"

#include "businesslogichelper.h"
#include "projectsettings.h"
#include "taskdaemon.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const kOrganisation = "ZVTest";
const char *const kProduct = "zvdaemonstart";

class ProbeController : public DBTaskDaemonBaseController
{
public:
    ProbeController()
        : DBTaskDaemonBaseController(QStringLiteral("1.2.0"), QStringLiteral("1"), QLatin1String(kOrganisation),
                                     QLatin1String(kProduct), QStringLiteral("s_content_meta"))
    {
    }

    bool openDB() override
    {
        ++opened;
        mode = globalProjectSettings.getModeAuthorization();
        host = globalProjectSettings.getDbHostName();
        driver = globalProjectSettings.getDbDriver();
        return opens;
    }

    bool selectUser() override
    {
        ++selected;
        scriptsFromFiles = businessLogicHelper && businessLogicHelper->useScriptsFromFiles();
        return false;
    }

    bool enableUseScriptsFromFiles() override { return scriptFiles; }

    int opened = 0;
    int selected = 0;
    QString mode;
    QString host;
    QString driver;
    bool opens = false;
    bool scriptFiles = true;
    bool scriptsFromFiles = false;
};

} // namespace

class TestDaemonStart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir registryDir;
    ProbeController *controller = nullptr;

    static void writeRegistry(const QVariantMap &values)
    {
        QSettings store(QSettings::NativeFormat, QSettings::SystemScope, QLatin1String(kOrganisation),
                        QLatin1String(kProduct));
        store.clear();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            store.setValue(it.key(), it.value());
        store.sync();
    }

    bool schedulerRuns() const
    {
        const TaskDaemon *daemon = controller->getTaskDaemon();
        return daemon->getCreateTasksTimer()->isActive() || daemon->getExecuteTasksTimer()->isActive();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(registryDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, registryDir.path());
        controller = new ProbeController();
    }

    void modeBecomesDb_data()
    {
        QTest::addColumn<QVariantMap>("registry");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("driver");
        const QVariantMap base{{QStringLiteral("Database/hostName"), QStringLiteral("db.example")},
                               {QStringLiteral("Database/databaseName"), QStringLiteral("zv")}};
        const auto with = [&base](const QVariantMap &more) {
            QVariantMap map = base;
            for (auto it = more.constBegin(); it != more.constEnd(); ++it)
                map.insert(it.key(), it.value());
            return map;
        };
        QTest::newRow("operating-system login: the local server")
            << with({{QStringLiteral("System/modeAuthorization"), QStringLiteral("os")}}) << QStringLiteral("localhost")
            << QStringLiteral("QPSQL");
        QTest::newRow("application users: the host stays")
            << with({{QStringLiteral("System/modeAuthorization"), QStringLiteral("app")}}) << QStringLiteral("db.example")
            << QStringLiteral("QPSQL");
        QTest::newRow("database login") << with({{QStringLiteral("System/modeAuthorization"), QStringLiteral("db")}})
                                        << QStringLiteral("db.example") << QStringLiteral("QPSQL");
        QTest::newRow("no mode at all") << base << QStringLiteral("db.example") << QStringLiteral("QPSQL");
        // A daemon has no settings dialog to ask for a driver: settings
        // that name none mean the platform's database; one they name stays.
        QTest::newRow("a driver named")
            << with({{QStringLiteral("Database/driver"), QStringLiteral("QPSQL7")}}) << QStringLiteral("db.example")
            << QStringLiteral("QPSQL7");
        QTest::newRow("the daemon's own group")
            << with({{QStringLiteral("System/modeAuthorization"), QStringLiteral("db")},
                     {QStringLiteral("TaskDaemonSystem/modeAuthorization"), QStringLiteral("os")}})
            << QStringLiteral("localhost") << QStringLiteral("QPSQL");
        QTest::newRow("another program's group")
            << with({{QStringLiteral("System/modeAuthorization"), QStringLiteral("db")},
                     {QStringLiteral("MailDaemonSystem/modeAuthorization"), QStringLiteral("os")}})
            << QStringLiteral("db.example") << QStringLiteral("QPSQL");
    }

    // Whatever the settings say, the daemon logs in with the database
    // account; the refused login ends the start at once.
    void modeBecomesDb()
    {
        QFETCH(QVariantMap, registry);
        QFETCH(QString, host);
        QFETCH(QString, driver);
        writeRegistry(registry);
        controller->opens = false;
        const int opened = controller->opened;
        const int selected = controller->selected;
        QVERIFY(!controller->init());
        QCOMPARE(controller->opened, opened + 1);
        QCOMPARE(controller->mode, QStringLiteral("db"));
        QCOMPARE(controller->host, host);
        QCOMPARE(controller->driver, driver);
        QCOMPARE(controller->selected, selected);
        QVERIFY(!schedulerRuns());
    }

    // Past the login the business logic takes its scripts from files unless
    // the controller says otherwise; a refused user ends the start.
    void scriptSource_data()
    {
        QTest::addColumn<bool>("scriptFiles");
        QTest::newRow("scripts from files") << true;
        QTest::newRow("scripts from the database") << false;
    }

    void scriptSource()
    {
        QFETCH(bool, scriptFiles);
        writeRegistry({{QStringLiteral("System/modeAuthorization"), QStringLiteral("db")}});
        businessLogicHelper->setUseScriptsFromFiles(false);
        controller->opens = true;
        controller->scriptFiles = scriptFiles;
        const int selected = controller->selected;
        QVERIFY(!controller->init());
        QCOMPARE(controller->selected, selected + 1);
        QCOMPARE(controller->scriptsFromFiles, scriptFiles);
        QVERIFY(!schedulerRuns());
    }
};

QTEST_GUILESS_MAIN(TestDaemonStart)
#include "tst_daemonstart.moc"
