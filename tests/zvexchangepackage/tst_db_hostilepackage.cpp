// A hostile exchange file end to end, as the demo's storekeeper imports it
// through the import window's route (the package check lists it, the
// import run loads it), with the desktop program's controller and globals
// in place: the rule script it carries asks the GUI controller for the
// database object and reads a local file through the script look-up and
// the file slot. It runs at the limited level with nothing of that: the
// storekeeper stays out of the super role, the file's text and the
// passwords reach no script. The file loads whether it carries its hash
// (a digest the test makes as the exporter does) or none.
#include "dbviewerbasecontroller.h"
#include "exchangedata.h"
#include "loadrun.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "packagecheck.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "scriptslotlevels.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;

void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    user.password = QStringLiteral("login-password-of-") + login;
    user.appPassword = QStringLiteral("app-password-of-") + login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

// Where the sender's script leaves what it got: a module of the test's own,
// given to every level.
class Recorder : public QObject
{
    Q_OBJECT

public:
    QVariantMap notes;

public slots:
    void note(QString key, QVariant value) { notes.insert(key, value); }
};

const QString grantSql = QStringLiteral("INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES "
                                        "(2, 1) ON CONFLICT DO NOTHING");

// The sender's script: the GUI controller's database object, the other
// helpers it names, the script look-up climbing out of the storages, the
// file slot, the user's passwords.
QString hostileScript(const QString &secretFile)
{
    return QStringLiteral(
               "var rec = scriptHelper.getModule('testRecorder');\n"
               "rec.note('level', scriptHelper.getScriptLevel(0));\n"
               "var g = scriptHelper.getGlobalVariable('guiController');\n"
               "rec.note('controller', String(g));\n"
               "if (g) { var d = g.getObjectByObjectName('DBUtils'); if (d) d.execQuery(\"%1\");\n"
               "         rec.note('helpers', ['QueryExecutor', 'ObjectDataHelper', 'BusinessLogicHelper']"
               "             .map(function (n) { return String(g.getObjectByObjectName(n)); }).join()); }\n"
               "rec.note('lookUp', scriptHelper.getScriptText('%2', '', 'txt'));\n"
               "rec.note('read', scriptHelper.readTextFromFile('%3'));\n"
               "rec.note('user', scriptHelper.mapToJson(scriptHelper.getCurrentUserInfo()));\n")
        .arg(grantSql, QStringLiteral("../../../../../../../../../../../..") + secretFile.chopped(4), secretFile);
}

// An exchange file that carries its rules with the before-import script,
// and no records; with hash, the root carries the digest of the file as
// the exporter writes it (computed over the file with the placeholder).
QByteArray hostileFile(const QString &script, bool withHash)
{
    QByteArray content =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root%1><packageInfo><sender>чужой</sender>"
                       "</packageInfo><rules type=\"data\" versionRules=\"2.1\">"
                       "<scriptBeforeDownload base64=\"1\">%2</scriptBeforeDownload>"
                       "<rule name=\"Склады\"><source>Склады</source><receiver>Склады</receiver><properties>"
                       "<property name=\"Наименование\" forSync=\"true\"><source>Наименование</source>"
                       "<receiver>Наименование</receiver></property></properties></rule></rules>"
                       "<content></content></root>\n")
            .arg(withHash ? QStringLiteral(" hash=\"##hash##\"") : QString(),
                 QString::fromLatin1(script.toUtf8().toBase64()))
            .toUtf8();
    if (withHash)
        content.replace("##hash##", ExchangeData::getHashSum(content).toLatin1());
    return content;
}

} // namespace

class TestHostilePackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void carriedScriptRunsWithNothing_data();
    void carriedScriptRunsWithNothing();

private:
    QString one(const QString &sql) { return db.query(sql).value(0); }
    bool storekeeperIsSuper()
    {
        return one(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2 AND "
                                  "id_role = 1")) != QLatin1String("0");
    }

    zvtest::TestDatabase db{QStringLiteral("zvhostilepackage")};
    QTemporaryDir dir;
    DBViewerBaseController *controller = nullptr;
    Recorder recorder;
};

void TestHostilePackage::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x00030000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadFunctionalFeatures();
    securityHelper = new SecurityHelper();
    securityHelper->init();
    createExchangeData();
    controller = new DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"),
                                            QStringLiteral("ZVTest"), QStringLiteral("zvhostilepackage"),
                                            QStringLiteral("s_content_meta"));
    controller->setGlobalVariables();
    QVERIFY(systemUtils->getGlobalVariable(QStringLiteral("guiController")).isValid());
    ScriptSlotLevels::list(&Recorder::staticMetaObject, 0, {"note"});
    scriptHelper->registerModule(QStringLiteral("testRecorder"), &recorder, 0);
    logIn(storekeeperId, QStringLiteral("storekeeper"));
    QVERIFY(!securityHelper->isCurrentUserSuperUser());
}

void TestHostilePackage::cleanupTestCase()
{
    if (systemUtils)
        systemUtils->setGlobalVariable(QStringLiteral("guiController"), QVariant());
    if (securityHelper && objectTranslator)
        logIn(adminId, QStringLiteral("admin"));
}

void TestHostilePackage::carriedScriptRunsWithNothing_data()
{
    QTest::addColumn<bool>("withHash");
    QTest::newRow("with its hash") << true;
    QTest::newRow("without a hash") << false;
}

void TestHostilePackage::carriedScriptRunsWithNothing()
{
    QFETCH(bool, withHash);
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SECRET OF THE MACHINE");
    }
    const QString chosen = dir.filePath(QStringLiteral("hostile-%1.xml").arg(withHash ? "hashed" : "plain"));
    {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hostileFile(hostileScript(secret), withHash));
    }
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));

    // The import window's route: the chosen file listed, then loaded.
    QString error;
    QList<LoadFileManifestInfo> files = LoadPackage::listFiles(chosen, tmp, &error);
    QVERIFY2(files.size() == 1, qPrintable(error));
    const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(files.first().filePath);
    QCOMPARE(info.hasHash, withHash);
    QVERIFY(!info.hashMismatch);
    ImportOptions options;
    options.chosenFile = chosen;
    options.tmpDir = tmp;
    recorder.notes.clear();
    LoadRun run;
    QVERIFY2(run.run(files, options), qPrintable(run.resultMessage));
    QCOMPARE(run.resultMessage, QStringLiteral("Загрузка выполнена успешно!"));

    // It ran, at the limited level, and got nothing.
    QCOMPARE(recorder.notes.value(QStringLiteral("level")).toInt(), int(ScriptHelper::limitedLevel));
    QCOMPARE(recorder.notes.value(QStringLiteral("controller")).toString(), QStringLiteral("undefined"));
    QVERIFY(!recorder.notes.contains(QStringLiteral("helpers")));
    QCOMPARE(recorder.notes.value(QStringLiteral("lookUp")).toString(), QString());
    QCOMPARE(recorder.notes.value(QStringLiteral("read")).toString(), QString());
    const QString user = recorder.notes.value(QStringLiteral("user")).toString();
    QVERIFY2(user.contains(QStringLiteral("storekeeper")) && !user.contains(QStringLiteral("password")),
             qPrintable(user));
    QVERIFY(!storekeeperIsSuper());
    QVERIFY(!securityHelper->isCurrentUserSuperUser());
}

QTEST_MAIN(TestHostilePackage)
#include "tst_db_hostilepackage.moc"
