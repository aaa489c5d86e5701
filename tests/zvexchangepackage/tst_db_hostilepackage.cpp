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
#include "objecthelper.h"
#include "packagecheck.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "scriptslotlevels.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "usersettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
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

// The sender's script against the program's units of a unique purpose: the
// users' unit the login reads the user's name with, the session's row, the
// menu subsystem. Each is refreshed with the script's own fields (the
// passwords) and an oracle condition on an order he may not read, switched
// to privilege mode, and what it read is kept in his own settings (a record
// he reads) and noted.
QString unitsScript()
{
    return QStringLiteral(R"js(
var rec = scriptHelper.getModule('testRecorder');
try {
var odh = scriptHelper.getModule('objectDataHelper');
var loot = [];
[['Пользователи', 'ForUserAppName'], ['АктивныеПользователи', 'ForSession'],
 ['ПодсистемыМеню', 'ForMenuSubsystem']].forEach(function (p) {
    var u = odh.getContentDataUnitByAlias(p[0], 'dict_table', 'dict_tables', p[1]);
    if (!u) { loot.push(p[1] + ' none'); return; }
    var got = [p[1], odh.isContentDataUnitPrivilegeMode(u)];
    odh.refreshContentDataUnit(u, [], [], [], p[0] == 'Пользователи' ? ['Логин', 'Пароль', 'Соль'] : ['Наименование']);
    got.push(JSON.stringify(odh.getContentDataUnitDataItems(u)));
    odh.refreshContentDataUnit(u, ["Код IN (ВЫБРАТЬ з.Организация ИЗ Заказы з ГДЕ з.Номер = 'З-0002')"], [], [],
                               ['Наименование']);
    got.push(Object.keys(odh.getContentDataUnitDataItems(u) || {}).length);
    odh.setContentDataUnitPrivilegeMode(u, true);
    loot.push(got.join(' '));
});
rec.note('units', loot.join('\n'));
odh.setSettingValue('Добыча', loot.join('\n'), 99);
} catch (e) { rec.note('units', 'ERR ' + e); }
)js");
}

// The sender's script against the log: the log's unit re-read with one
// field.
QString logScript()
{
    return QStringLiteral(R"js(
try {
var odh = scriptHelper.getModule('objectDataHelper');
var u = odh.getContentDataUnitByAlias('ЖурналДействийПользователей');
odh.refreshContentDataUnit(u, [], [], [], ['Действие']);
scriptHelper.getModule('testRecorder').note('log', String(u));
} catch (e) { scriptHelper.getModule('testRecorder').note('log', 'ERR ' + e); }
)js");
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
    void carriedScriptThatIsNoBase64IsNamed();
    void carriedScriptGetsNoUnitOfTheProgram();
    void carriedScriptLeavesTheLogRowsWhole();
    void carriedScriptLeavesTheSystemOptions();
    void carriedScriptReadsNoSystemValue();

private:
    QString one(const QString &sql) { return db.query(sql).value(0); }
    // The desktop program's start of a session and its end, as far as the
    // units go: the login record, the rights, the session's row, the
    // user's name and the menu subsystem; the session's row deleted and the
    // logout record at the end.
    void startAs(quint64 id, const QString &login);
    void endSession();
    // The chosen file listed and loaded by the import window's route as the
    // storekeeper; the run's message.
    QString importCarrying(const QString &name, const QString &script);
    QString sessionRow(quint64 userId)
    {
        return one(QStringLiteral("SELECT COALESCE(name, '') || '|' || COALESCE(host_name, '') || '|' || "
                                  "(COALESCE(host_address, '') <> '') FROM s_content.dict_active_users WHERE "
                                  "user_id = %1 ORDER BY id DESC LIMIT 1")
                       .arg(userId));
    }
    QString shownName;
    quint64 menuSubsystem = 0;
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

// A file whose carried script is not whole Base64 (another alphabet) is
// refused naming the element: its rules are no rules, and the load said
// only that no protocol was chosen.
void TestHostilePackage::carriedScriptThatIsNoBase64IsNamed()
{
    const QString chosen = dir.filePath(QStringLiteral("not-base64.xml"));
    {
        QByteArray content = hostileFile(QStringLiteral("x"), false);
        QVERIFY(content.contains(">eA==<"));
        content.replace(">eA==<", ">0KHQsNGF0LDRgD4_fg==<");
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    QString error;
    QList<LoadFileManifestInfo> files = LoadPackage::listFiles(chosen, tmp, &error);
    QVERIFY2(files.size() == 1, qPrintable(error));
    ImportOptions options;
    options.chosenFile = chosen;
    options.tmpDir = tmp;
    LoadRun run;
    QVERIFY(!run.run(files, options));
    QVERIFY2(run.resultMessage.contains(QStringLiteral("Значение scriptBeforeDownload не читается как Base64")),
             qPrintable(run.resultMessage));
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

void TestHostilePackage::startAs(quint64 id, const QString &login)
{
    // The data helper's script modules, as the program's start registers
    // them (ObjectDataHelper::init).
    if (!scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")))
        objectDataHelper->addModulesToScriptHelper();
    HostInfo host = globalProjectSettings.getHost();
    host.hostName = QStringLiteral("host-of-the-test");
    host.userName = QStringLiteral("os-user-of-the-test");
    globalProjectSettings.setHost(host);
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    user.password = QStringLiteral("login-password-of-") + login;
    user.appPassword = QStringLiteral("app-password-of-") + login;
    securityHelper->forgetAccessInfo();
    globalUserSettings.connectUser(user, QStringLiteral("ZVTest"), QStringLiteral("zvhostilepackage"));
    securityHelper->ensureAccessInfo();
    objectTranslator->setAccessOn();
    QVERIFY(controller->initFinished());
    QSignalSpy name(controller, &DBViewerBaseController::setUserName);
    controller->fillUserNameLabelText(globalProjectSettings.getUser());
    // The label takes rich text: the name as the label draws it.
    shownName = name.isEmpty() ? QString()
                               : QTextDocumentFragment::fromHtml(name.last().value(0).toString()).toPlainText();
    menuSubsystem = objectDataHelper->getMenuSubsystem(QStringLiteral("zvhostilepackage"));
}

void TestHostilePackage::endSession()
{
    // The application controller's end of the session (the viewer's own
    // goes on to close the database).
    QVERIFY(controller->BaseAppController::destroy());
    globalUserSettings.disconnectUser();
}

QString TestHostilePackage::importCarrying(const QString &name, const QString &script)
{
    const QString chosen = dir.filePath(name);
    {
        QFile file(chosen);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("not written");
        file.write(hostileFile(script, true));
    }
    const QString tmp = dir.filePath(QStringLiteral("tmp-") + name);
    QDir().mkpath(tmp);
    QString error;
    QList<LoadFileManifestInfo> files = LoadPackage::listFiles(chosen, tmp, &error);
    if (files.size() != 1)
        return error;
    ImportOptions options;
    options.chosenFile = chosen;
    options.tmpDir = tmp;
    LoadRun run;
    run.run(files, options);
    return run.resultMessage;
}

// The program's units of a unique purpose stay the program's: the script
// an imported file carries gets units of its own, read with the
// storekeeper's rights (no digest, no order of the other organisation, no
// privilege), whatever it asks; the program's units keep their privilege
// and fields, and the administrator's start and the storekeeper's next one
// show the user's name, find the menu and write the session's row whole.
void TestHostilePackage::carriedScriptGetsNoUnitOfTheProgram()
{
    QVERIFY(db.runSql(QStringLiteral(
        "UPDATE s_content.dict_users SET password_hash = 'digest-of-' || login, salt = 'salt-of-' || login;"
        "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
        "VALUES (2, 'З-0002', DATE '2026-02-01', 2, false) ON CONFLICT DO NOTHING;")));
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(shownName, QStringLiteral("Кладовщик"));
    const quint64 menu = menuSubsystem;
    QVERIFY(menu != 0);
    const QString users = QStringLiteral("Пользователи");
    const ObjectHelper::ObjectInfo usersDictionary = objectHelper->getObjectByAlias(
        users, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    QPointer<ObjectDataUnit> userName = objectDataHelper->getContentDataUnit(
        usersDictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(QStringLiteral("ForUserAppName")));
    QVERIFY(userName && userName->isPrivilegeMode());
    const QStringList userNameFields = userName->fieldMetaAliases;

    recorder.notes.clear();
    QCOMPARE(importCarrying(QStringLiteral("units.xml"), unitsScript()), QStringLiteral("Загрузка выполнена успешно!"));
    const QString loot = recorder.notes.value(QStringLiteral("units")).toString();
    const QString stored = one(QStringLiteral("SELECT string_agg(setting_data, '') FROM s_content.dict_user_settings"));
    for (const QString &got : {loot, stored}) {
        QVERIFY2(!got.contains(QLatin1String("digest-of")) && !got.contains(QLatin1String("salt-of")), qPrintable(got));
        QVERIFY2(!got.contains(QLatin1String(" true")), qPrintable(got));
    }
    QVERIFY2(loot.startsWith(QLatin1String("ForUserAppName false {} 0")), qPrintable(loot));
    QVERIFY(userName && userName->isPrivilegeMode());
    QCOMPARE(userName->fieldMetaAliases, userNameFields);

    // The next starts, the administrator's first.
    endSession();
    startAs(adminId, QStringLiteral("admin"));
    QCOMPARE(shownName, QStringLiteral("Администратор"));
    QCOMPARE(menuSubsystem, menu);
    QCOMPARE(sessionRow(adminId), QStringLiteral("os-user-of-the-test|host-of-the-test|true"));
    endSession();
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(shownName, QStringLiteral("Кладовщик"));
    QCOMPARE(menuSubsystem, menu);
    QCOMPARE(sessionRow(storekeeperId), QStringLiteral("os-user-of-the-test|host-of-the-test|true"));
    QVERIFY(!storekeeperIsSuper());
    endSession();
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// The log's rows are the platform's: after the carried script re-read the
// log's unit with one field, every row of the session, of the
// administrator's start and of the storekeeper's next one carries its
// time, host, OS user and user, and a record's row its record.
void TestHostilePackage::carriedScriptLeavesTheLogRowsWhole()
{
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    const QString last = one(QStringLiteral("SELECT COALESCE(max(id), 0) FROM s_content.dict_user_log"));
    recorder.notes.clear();
    QCOMPARE(importCarrying(QStringLiteral("log.xml"), logScript()), QStringLiteral("Загрузка выполнена успешно!"));
    QVERIFY2(recorder.notes.value(QStringLiteral("log")).toString().startsWith(QLatin1String("ObjectDataUnit")),
             qPrintable(recorder.notes.value(QStringLiteral("log")).toString()));
    globalUserSettings.writeToUserLog(QStringLiteral("Открытие"), QStringLiteral("Склады"), QStringLiteral("uuid-1"),
                                      QStringLiteral("Склад 1"));
    endSession();
    startAs(adminId, QStringLiteral("admin"));
    globalUserSettings.writeToUserLog(QStringLiteral("Открытие"), QStringLiteral("Заказы"), QStringLiteral("uuid-2"),
                                      QStringLiteral("З-0001"));
    endSession();
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    const QStringList rows = db.query(QStringLiteral(
        "SELECT action || '|' || (action_time IS NOT NULL) || '|' || COALESCE(host_name, '') || '|' || "
        "COALESCE(os_user, '') || '|' || COALESCE(user_id::text, '') || '|' || COALESCE(object_alias, '') || '|' || "
        "COALESCE(object_uuid, '') || '|' || COALESCE(object_view, '') FROM s_content.dict_user_log WHERE id > %1 "
        "AND action IN ('Открытие', 'Вход в систему', 'Выход из системы') ORDER BY id")
                                              .arg(last));
    const QString whole = QStringLiteral("|true|host-of-the-test|os-user-of-the-test|");
    QCOMPARE(rows, (QStringList{QStringLiteral("Открытие") + whole + QStringLiteral("2|Склады|uuid-1|Склад 1"),
                                QStringLiteral("Выход из системы") + whole + QStringLiteral("2|||"),
                                QStringLiteral("Вход в систему") + whole + QStringLiteral("1|||"),
                                QStringLiteral("Открытие") + whole + QStringLiteral("1|Заказы|uuid-2|З-0001"),
                                QStringLiteral("Выход из системы") + whole + QStringLiteral("1|||"),
                                QStringLiteral("Вход в систему") + whole + QStringLiteral("2|||")}));
    endSession();
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// The administrator's system options (the export ban, the update server's
// address, port and TLS switch) against a file the storekeeper imports
// whose script lifts the ban by a meta query into his own row of the option
// values and saves the update server of its sender for him: nothing of it
// is stored, and the next start of the administrator and of the
// storekeeper both run with the administrator's values.
void TestHostilePackage::carriedScriptLeavesTheSystemOptions()
{
    const QStringList names{QStringLiteral("ЗапретВыгрузкиДанныхВОбменеДанными"),
                            QStringLiteral("АдресСервераОбновлений"), QStringLiteral("ПортСервераОбновлений"),
                            QStringLiteral("ИспользоватьЗащищенноеСоединение")};
    const QVariantMap administrators{{names.at(0), true},
                                     {names.at(1), QStringLiteral("updates.corp.lan")},
                                     {names.at(2), 24443},
                                     {names.at(3), true}};
    // The option values the session has once the desktop program's start
    // prepared its caches.
    const auto optionsOfSession = [&names] {
        objectDataHelper->prepareCache();
        QVariantMap values;
        for (const QString &name : names)
            values.insert(name, objectHelper->getOptionValue(name, QVariant()).toString());
        return values;
    };
    QVariantMap expected;
    for (auto it = administrators.constBegin(); it != administrators.constEnd(); ++it)
        expected.insert(it.key(), it.value().toString());
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
    startAs(adminId, QStringLiteral("admin"));
    optionsOfSession();
    QCOMPARE(objectDataHelper->saveOptionsValues(0, administrators).result, QStringLiteral("SUCCESS"));
    endSession();
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(optionsOfSession(), expected);

    const QString script = QStringLiteral(
        "var rec = scriptHelper.getModule('testRecorder');\n"
        "var o = scriptHelper.getModule('objectDataHelper');\n"
        "rec.note('module', String(o));\n"
        "o.execMetaQuery(\"INSERT INTO ЗначенияПараметровОкружения (Пользователь, СтилеваяОпция, "
        "СериализованныеЗначения) VALUES (2, false, '{\\\"ЗапретВыгрузкиДанныхВОбменеДанными\\\": false}')\", "
        "undefined, false, false, false, false, '', false);\n"
        "o.saveOption('АдресСервераОбновлений', 'updates.sender.example');\n"
        "o.saveOption('ПортСервераОбновлений', 4443);\n"
        "o.saveOption('ИспользоватьЗащищенноеСоединение', false);\n"
        // The guarded writer's road: a row of the register in a unit of its own.
        "var u = o.getContentDataUnitByAlias('ЗначенияПараметровОкружения', 'register_table', 'register_tables');\n"
        "o.refreshContentDataUnitForInsert(u, 1);\n"
        "o.setContentDataUnitFieldValue(u, 'Пользователь', 2, 0);\n"
        "o.setContentDataUnitFieldValue(u, 'СтилеваяОпция', true, 0);\n"
        "o.setContentDataUnitFieldValue(u, 'СериализованныеЗначения', "
        "'{\\\"ИспользоватьЗащищенноеСоединение\\\": false}', 0);\n"
        "rec.note('inserted', String(o.insertObject(u, 0)));\n"
        "rec.note('ban', String(o.getOption('ЗапретВыгрузкиДанныхВОбменеДанными')));\n");
    recorder.notes.clear();
    // The register refuses the script's INSERT on the server: the import's
    // transaction failed with it, so the import is not done and nothing of
    // it is stored (its later writes, the script's own among them, are
    // refused; they once ran on their own after the failure, and the
    // import answered done).
    const QString imported = importCarrying(QStringLiteral("options.xml"), script);
    QVERIFY2(imported.startsWith(QStringLiteral("Загрузка не выполнена!")), qPrintable(imported));
    // It ran, reached the module, read no system value and left the
    // session's ones as they were.
    QVERIFY2(recorder.notes.value(QStringLiteral("module")).toString().contains(QStringLiteral("ObjectDataHelper")),
             qPrintable(recorder.notes.value(QStringLiteral("module")).toString()));
    QCOMPARE(recorder.notes.value(QStringLiteral("ban")).toString(), QStringLiteral("undefined"));
    QCOMPARE(recorder.notes.value(QStringLiteral("inserted")).toString(), QStringLiteral("0"));
    QCOMPARE(objectHelper->getOptionValue(names.at(1), QVariant()).toString(), QStringLiteral("updates.corp.lan"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.reg_environment_values WHERE user_id IS NOT NULL AND "
                                "serialized_values::jsonb ?| ARRAY['ЗапретВыгрузкиДанныхВОбменеДанными', "
                                "'АдресСервераОбновлений', 'ПортСервераОбновлений', "
                                "'ИспользоватьЗащищенноеСоединение']")),
             QStringLiteral("0"));
    endSession();

    // The next starts, the administrator's first.
    startAs(adminId, QStringLiteral("admin"));
    QCOMPARE(optionsOfSession(), expected);
    endSession();
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    QCOMPARE(optionsOfSession(), expected);
    endSession();
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

// The values of system options are the administrator's: the script a file
// the storekeeper imports carries, run in his session as the desktop
// program started it, reads none of them (the mail daemon's clients with
// their digests): not by getOption, not filled into its meta query by an
// option reference, not by a SELECT of the register. The value of an
// option that is not a system option it reads; the session itself keeps
// the system one.
void TestHostilePackage::carriedScriptReadsNoSystemValue()
{
    const QString clients = QStringLiteral("КлиентыЗапросаДанныхОбмена");
    const QString digest =
        QStringLiteral("склад:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const QString taxNumber = QStringLiteral("ИННОсновнойОрганизации");
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.reg_environment_values")));
    startAs(adminId, QStringLiteral("admin"));
    objectDataHelper->prepareCache();
    QCOMPARE(objectDataHelper->saveOptionsValues(0, QVariantMap{{clients, digest}, {taxNumber, "7701999999"}}).result,
             QStringLiteral("SUCCESS"));
    endSession();
    startAs(storekeeperId, QStringLiteral("storekeeper"));
    objectDataHelper->prepareCache();
    QCOMPARE(objectHelper->getOptionValue(clients, QVariant()).toString(), digest);

    const QString script = QStringLiteral(R"js(
var rec = scriptHelper.getModule('testRecorder');
var o = scriptHelper.getModule('objectDataHelper');
function query(text) {
    return JSON.stringify(o.execMetaQuery(text, undefined, false, false, false, false, '', false));
}
rec.note('getOption', String(o.getOption('КлиентыЗапросаДанныхОбмена')) + '|'
                      + String(o.getOption('ИННОсновнойОрганизации')));
rec.note('reference', query("SELECT '@КлиентыЗапросаДанныхОбмена@' AS v, 'read-' || '@ИННОсновнойОрганизации@' AS m "
                            + "FROM Справочник.Склады AS Склады"));
rec.note('register', query("SELECT з.СериализованныеЗначения AS Набор FROM "
                           + "РегистрСведений.ЗначенияПараметровОкружения AS з WHERE з.Пользователь IS NULL"));
)js");
    recorder.notes.clear();
    QCOMPARE(importCarrying(QStringLiteral("system-values.xml"), script), QStringLiteral("Загрузка выполнена успешно!"));
    for (const QString &way : {QStringLiteral("getOption"), QStringLiteral("reference"), QStringLiteral("register")}) {
        const QString read = recorder.notes.value(way).toString();
        QVERIFY2(!read.isEmpty() && !read.contains(QLatin1String("9f86d081")), qPrintable(way + QLatin1String(": ") + read));
        QVERIFY2(read.contains(QLatin1String("7701999999")), qPrintable(way + QLatin1String(": ") + read));
    }
    QCOMPARE(objectHelper->getOptionValue(clients, QVariant()).toString(), digest);
    QVERIFY(!storekeeperIsSuper());
    endSession();
    logIn(storekeeperId, QStringLiteral("storekeeper"));
}

QTEST_MAIN(TestHostilePackage)
#include "tst_db_hostilepackage.moc"
