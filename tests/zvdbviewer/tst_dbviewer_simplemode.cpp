// Simple mode of the viewer controller with the mode name
// "withoutMetadata" ("--sm withoutMetadata"): the start-up chooses the
// project named on the command line and reads the session's last user, then
// answers true without a login window and without opening the database (the
// project's database is on a port nobody listens on). The command line is
// the process's own, so this test builds it before the application object
// and hands QTest only its own arguments.
#include "dbutils.h"
#include "dbviewerbasecontroller.h"
#include "projectsettings.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const testOrganisation = "ZVTest";
const char *const testProduct = "zvdbviewersimple";

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

class SimpleController : public DBViewerBaseController
{
public:
    SimpleController()
        : DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"), QLatin1String(testOrganisation),
                                 QLatin1String(testProduct), QStringLiteral("s_content_meta"))
    {
    }

    bool openDB() override
    {
        ++openings;
        return false;
    }

    int openings = 0;
};

} // namespace

class TestDbViewerSimpleMode : public QObject
{
    Q_OBJECT

private slots:
    void withoutMetadataStopsBeforeTheDatabase()
    {
        SimpleController controller;
        // The user's project list holds the project of the command line; its
        // database could not be reached.
        QString fileName;
        QString userFileName;
        controller.fillProjectsSettingsFileNames(fileName, userFileName);
        ProjectSettings entry = BaseGuiController::getDefaultProjectSettings();
        entry.projectName = utf8("Простой");
        entry.hostName = QStringLiteral("127.0.0.1");
        entry.port = 1;
        entry.databaseName = QStringLiteral("zv_nowhere");
        entry.modeAuthorization = QStringLiteral("app");
        QVERIFY(controller.createNewProjectsFile({entry}, userFileName, entry.projectName));
        // The session's last user, as a former run left it.
        UserInfo last;
        last.appName = utf8("кладовщик");
        globalProjectSettings.setLastUser(last);
        globalProjectSettings.saveSession(QLatin1String(testOrganisation), QLatin1String(testProduct));
        globalProjectSettings.setLastUser(UserInfo());

        QVERIFY(controller.init());
        QCOMPARE(controller.getCurrentProjectSettingsName(), utf8("Простой"));
        QCOMPARE(globalProjectSettings.getLastUser().appName, utf8("кладовщик"));
        QCOMPARE(controller.openings, 0);
        QVERIFY(!controller.getLoginWindow());
        QVERIFY(!dbUtils->getDb().isOpen());
        // Nothing after the database: no project settings, no menu type.
        QVERIFY(controller.getProjectTitle().isEmpty());
        QVERIFY(controller.getMenuType().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The user's data and settings in a directory of the run's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QList<QByteArray> programArgs;
    programArgs << QByteArray(argv[0]) << "--pn" << QByteArray("Простой") << "--sm" << "withoutMetadata";
    QVector<char *> programArgv;
    for (QByteArray &arg : programArgs)
        programArgv.append(arg.data());
    programArgv.append(nullptr);
    int programArgc = programArgs.size();
    QApplication app(programArgc, programArgv.data());
    app.setQuitOnLastWindowClosed(false);
    TestDbViewerSimpleMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbviewer_simplemode.moc"
