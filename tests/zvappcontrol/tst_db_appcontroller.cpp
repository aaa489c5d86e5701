// The application controller base on the demo database: the global helpers,
// database opening under the authorization modes, the login check, the
// session among the active users, the login server and client, and the
// application-server requests.

#include "dbsession.h"
#include "freeport.h"
#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbutils.h"
#include "exportimporthelper.h"
#include "exportimporthelperproxy.h"
#include "httpstub.h"
#include "log.h"
#include "loginclient.h"
#include "loginserver.h"
#include "loopbackappserver.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecttemplatehelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usersettings.h"
#include "passworddigest.h"
#include "usershelper.h"
#include "zoneswap.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QTcpServer>
#include <QTimer>
#include <QtEndian>
#include <QSqlQuery>
#include <QtTest>

#include <ctime>

namespace {

// The project shows the logins before anyone came in (the platform hides
// them by default): the option's stored value in the meta schema.
bool showUserList(bool shown)
{
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    query.prepare(QStringLiteral("UPDATE %1.t_option SET default_value = :value WHERE alias = :alias")
                      .arg(objectHelper->getCurrentMetaSchema()));
    query.bindValue(QStringLiteral(":value"), shown ? QStringLiteral("false") : QStringLiteral("true"));
    query.bindValue(QStringLiteral(":alias"), QStringLiteral("СкрыватьСписокПользователей"));
    return query.exec() && query.numRowsAffected() == 1;
}

const QString demoPassword = QStringLiteral("демо-Pass 7");
const QString wrongLogin = QStringLiteral("Неверное имя пользователя или пароль");

// A controller whose login dialogue answers with a prepared user.
class TestController : public BaseAppController
{
public:
    TestController()
        : BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                            QStringLiteral("zvappcontroltest"), QStringLiteral("s_content_meta"))
    {
    }

    bool useDialogue = false;
    QList<UserInfo> dialogueAnswers;
    int dialogueCalls = 0;

    UserInfo getNewUser(bool showDatabaseList, bool showLoginAndPassword) override
    {
        if (!useDialogue)
            return BaseAppController::getNewUser(showDatabaseList, showLoginAndPassword);
        ++dialogueCalls;
        return dialogueAnswers.isEmpty() ? UserInfo() : dialogueAnswers.takeFirst();
    }
    UserInfo newUserNow() const { return newUser; }
};

class SlotTarget : public QObject
{
    Q_OBJECT
public slots:
    QVariant twice(QVariantMap params) { return params.value(QStringLiteral("x")).toInt() * 2; }
};

} // namespace

class TestAppController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void globalHelpers();
    void slotsInTheirOrder();
    void openInModeDb_data();
    void openInModeDb();
    void checkUserPassword_data();
    void checkUserPassword();
    void everyLoginCheckDerivesOnce_data();
    void everyLoginCheckDerivesOnce();
    void failedLoginsBlock();
    void failedLoginsCounted_data();
    void failedLoginsCounted();
    void remoteClientsCountedApart();
    void validityWindow_data();
    void validityWindow();
    void serverClockReadOnceForACheck();
    void simultaneousLogin_data();
    void simultaneousLogin();
    void openInModeApp();
    void sessionRegistration();
    void sessionDeletedByAdministrator();
    void sessionTimesHoldInTheProgramsZone_data();
    void sessionTimesHoldInTheProgramsZone();
    void checkPeriodFromTheOption_data();
    void checkPeriodFromTheOption();
    void socketConnectionRegisters();
    void loginServer_data();
    void loginServer();
    void appServerRequests();
    void hostileAppServer();
    void appServerAnswerOfTooManyValues();
    void refusedAppServerAnswerIsShownWithTheServer_data();
    void refusedAppServerAnswerIsShownWithTheServer();
    void encoding_data();
    void encoding();

private:
    bool openDefault(const QString &host, const QString &password, QString *error = nullptr);
    void startHelpers();
    bool ensureSession(QString *error);
    void clearUserLog() { QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log"))); }
    int failedLoginRows();
    QStringList criticalTexts;

    zvtest::TestDatabase db{QStringLiteral("zvappctl")};
    TestController *controller = nullptr;
    zvtest::DbServer server;
    bool helpersStarted = false;
};

void TestAppController::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    logLevel = qEnvironmentVariableIsSet("ZVAPPCONTROL_TEST_LOG_LEVEL") ? qEnvironmentVariable("ZVAPPCONTROL_TEST_LOG_LEVEL").toInt(nullptr, 16) : 0x000f0000;
    server = zvtest::DbServer::fromEnvironment();
    // The demo users get their passwords from this setting of the loader.
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));

    QVERIFY(!systemUtils && !scriptHelper && !dbUtils && !objectDataHelper && !usersHelper && !exportImportHelper);
    controller = new TestController();
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text, QString, QString detailed, QString, int, int type) {
                if (type == 3)
                    criticalTexts.append(text + QLatin1Char('|') + detailed);
            });
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    // The capture replaces the controller's message handler, so the tests
    // read what the program would have written.
    zvtest::installLogCapture();
}

void TestAppController::cleanupTestCase()
{
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

bool TestAppController::openDefault(const QString &host, const QString &password, QString *error)
{
    QString errorText;
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    const bool ok = dbUtils->openDB(QStringLiteral("QPSQL"), host, server.port, db.name(), server.user, password,
                                    errorText, DBUtils::defaultConnectionName);
    if (error)
        *error = errorText;
    return ok;
}

void TestAppController::startHelpers()
{
    appcontroltest::startHelpers();
    helpersStarted = true;
}

// The session as the program has it after its start-up: the database open
// (in mode "db" with the server's account, as the program's settings give
// it) and the helpers started for the user "admin". Every function that
// works in a session asks for it first, so that it runs alone as in the
// suite; when an earlier function left the session so, nothing is done.
bool TestAppController::ensureSession(QString *error)
{
    if (!dbUtils->isConnected(DBUtils::defaultConnectionName)) {
        globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
        globalProjectSettings.setDbUserName(server.user);
        globalProjectSettings.setDbPassword(server.password);
        if (!controller->openDB() || !dbUtils->isConnected(DBUtils::defaultConnectionName)) {
            *error = QStringLiteral("the database does not open: ") + criticalTexts.join(QLatin1Char('\n'));
            return false;
        }
    }
    if (!helpersStarted)
        startHelpers();
    return true;
}

int TestAppController::failedLoginRows()
{
    return db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Ошибка входа в систему'"))
        .value(0)
        .toInt();
}

// The controller's meta-object: its slots only, in the order the derived
// controllers' indexes build on (a trailing default argument gives an
// extra entry), with their results and parameter names, which a call
// through the meta-object or a script sees.
void TestAppController::slotsInTheirOrder()
{
    const QMetaObject &meta = BaseAppController::staticMetaObject;
    QCOMPARE(meta.className(), "BaseAppController");
    QStringList found;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        const char *access[] = {"private", "protected", "public"};
        QStringList parameters;
        for (const QByteArray &name : method.parameterNames())
            parameters << QString::fromLatin1(name);
        found << QStringLiteral("%1 %2 %3 (%4)")
                     .arg(QLatin1String(access[method.access()]), QLatin1String(method.typeName()),
                          QString::fromLatin1(method.methodSignature()), parameters.join(QLatin1Char(',')));
    }
    QCOMPARE(found,
             (QStringList{
                 QStringLiteral("public bool enableSecurity() ()"),
                 QStringLiteral("public bool enableDebugMode() ()"),
                 QStringLiteral("public bool enableUseScriptsFromFiles() ()"),
                 QStringLiteral("public bool enableCheckLastConnectionErrors() ()"),
                 QStringLiteral("public void checkAndRefreshUserLogDictObjectDataUnitForQueries() ()"),
                 QStringLiteral("public void checkAndRefreshActiveUsersDictObjectDataUnit() ()"),
                 QStringLiteral("public void getLastConnectionErrors(QString,int*) (hostName,attempts)"),
                 QStringLiteral("public void hasDuplicateConnection(DBSerial,bool*) (userId,result)"),
                 QStringLiteral("public QObject* getObjectByObjectName(QString) (objectName)"),
                 QStringLiteral("public void isAppServerExist(bool*) (result)"),
                 QStringLiteral("public bool makeAppServerRequest(QObject*,QString,QVariantMap,QVariant*) "
                                "(object,method,params,result)"),
                 QStringLiteral("protected void activeUsersCheckTimeout(bool) (isNotificationProcessing)"),
                 QStringLiteral("protected void activeUsersCheckTimeout() ()"),
                 QStringLiteral("protected void exit(bool) (isShowExitDialog)"),
                 QStringLiteral("protected void exit() ()"),
                 QStringLiteral("private void notificationHandlerForActiveUsers(QString,QSqlDriver::NotificationSource,"
                                "QVariantMap) (name,source,payload)")}));
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
}

void TestAppController::globalHelpers()
{
    // Every global helper exists once the controller is constructed; the
    // export and import helper is the plain one and its script module was
    // registered with the script helper that came before it.
    const QList<QObject *> helpers{systemUtils,       scriptHelper,     dbUtils,      dataHelper,
                                   objectHelper,      objectDataHelper, queryExecutor, objectTemplateHelper,
                                   businessLogicHelper, usersHelper,    exportImportHelper};
    for (QObject *helper : helpers)
        QVERIFY(helper);
    QVERIFY(!dynamic_cast<ExportImportHelperProxy *>(exportImportHelper));
    QVERIFY(scriptHelper->getModuleObject(QStringLiteral("exportImportHelper")));

    QCOMPARE(controller->getObjectByObjectName(QStringLiteral("DBUtils")), static_cast<QObject *>(dbUtils));
    QCOMPARE(controller->getObjectByObjectName(QStringLiteral("NoSuchHelper")), static_cast<QObject *>(nullptr));
    // The translator exists only once the user is chosen.
    QVERIFY(!objectTranslator);
    QCOMPARE(controller->getObjectByObjectName(QStringLiteral("Translator")), static_cast<QObject *>(nullptr));

    QVERIFY(controller->checkSettings());
    globalProjectSettings.setDbPort(0);
    QVERIFY(!controller->checkSettings());
    globalProjectSettings.setDbPort(server.port);
    globalProjectSettings.setDbHostName(QString());
    QVERIFY(!controller->checkSettings());
    globalProjectSettings.setDbHostName(server.host);
}

void TestAppController::openInModeDb_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    QTest::newRow("wrong password") << QStringLiteral("not-the-password") << false;
    QTest::newRow("right password") << server.password << true;
}

void TestAppController::openInModeDb()
{
    QFETCH(QString, password);
    QFETCH(bool, opens);
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(password);
    criticalTexts.clear();
    QCOMPARE(controller->openDB(), opens);
    QCOMPARE(dbUtils->isConnected(DBUtils::defaultConnectionName), opens);
    if (opens) {
        QVERIFY(criticalTexts.isEmpty());
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        QVERIFY(query.exec(QStringLiteral("SELECT current_user, current_database()")) && query.next());
        QCOMPARE(query.value(0).toString(), server.user);
        QCOMPARE(query.value(1).toString(), db.name());
        startHelpers();
        QCOMPARE(controller->getObjectByObjectName(QStringLiteral("Translator")),
                 static_cast<QObject *>(objectTranslator));
    } else {
        QCOMPARE(criticalTexts.size(), 1);
        QVERIFY(criticalTexts.first().startsWith(QStringLiteral("Ошибка соединения с базой данных|")));
    }
}

void TestAppController::checkUserPassword_data()
{
    QTest::addColumn<QString>("storedHash");   // empty: the one the demo script made
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const QString salt = QStringLiteral("s4lt");
    const QString right = UsersHelper::passwordHash(salt, QStringLiteral("pw"));
    QTest::newRow("demo setting, right") << QString() << "app" << demoPassword << true;
    QTest::newRow("demo setting, wrong") << QString() << "app" << QStringLiteral("демо-Pass 8") << false;
    QTest::newRow("salt then password") << right << "app" << QStringLiteral("pw") << true;
    QTest::newRow("password then salt stored")
        << UsersHelper::passwordHash(QStringLiteral("pw"), salt) << "app" << QStringLiteral("pw") << false;
    QTest::newRow("upper-case digest stored") << right.toUpper() << "app" << QStringLiteral("pw") << false;
    QTest::newRow("empty password typed") << right << "app" << QString() << false;
    QTest::newRow("database mode, password not compared") << right << "db" << QStringLiteral("typed-but-unused") << true;
    // The digest the users' form writes: PBKDF2-SHA256 with a salt of its
    // own; the rounds are bounded, a malformed value matches nothing.
    const auto digest = [](int rounds, const QString &password) {
        const QByteArray digestSalt("digest-salt-16by");
        const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                                  digestSalt, rounds, 32);
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(rounds)
            .arg(QString::fromLatin1(digestSalt.toBase64()), QString::fromLatin1(key.toBase64()));
    };
    QTest::newRow("form digest, right") << digest(1000, QStringLiteral("Пароль-7")) << "app" << QStringLiteral("Пароль-7")
                                        << true;
    QTest::newRow("form digest, wrong") << digest(1000, QStringLiteral("Пароль-7")) << "app" << QStringLiteral("Пароль-8")
                                        << false;
    QTest::newRow("form digest, rounds past the bound")
        << digest(1000, QStringLiteral("pw")).replace(QStringLiteral("$1000$"), QStringLiteral("$2000000000$")) << "app"
        << QStringLiteral("pw") << false;
    QTest::newRow("form digest, no key") << QStringLiteral("pbkdf2-sha256$1000$ZGlnZXN0") << "app" << QStringLiteral("pw")
                                         << false;
}

void TestAppController::checkUserPassword()
{
    QFETCH(QString, storedHash);
    QFETCH(QString, mode);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    if (!storedHash.isEmpty())
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET salt = 's4lt', password_hash = '%1' "
                                         "WHERE login = 'storekeeper'")
                              .arg(storedHash)));
    // The demo seeds the form's digests, no SHA-1.
    if (storedHash.isEmpty())
        QVERIFY(zvnet::isPasswordDigest(
            db.query(QStringLiteral("SELECT password_hash FROM s_content.dict_users WHERE login = 'admin'")).value(0)));
    UserInfo user;
    user.appName = storedHash.isEmpty() ? QStringLiteral("admin") : QStringLiteral("storekeeper");
    user.password = typed;
    zvtest::takeLogLines();
    const UserInfo result = usersHelper->checkUser(user, mode, QString(), QString(), true);
    // The row the check read stays for the user it let in (the main
    // window's label takes his name from it), for him alone.
    const QVariantMap row = usersHelper->checkedUserRow(user.appName, storedHash.isEmpty() ? 1 : 2);
    if (accepted) {
        QCOMPARE(result.id, storedHash.isEmpty() ? quint64(1) : quint64(2));
        QCOMPARE(result.viewName, storedHash.isEmpty() ? QStringLiteral("Администратор") : QStringLiteral("Кладовщик"));
        QVERIFY(usersHelper->getLastErrorMap().isEmpty());
        QCOMPARE(failedLoginRows(), 0);
        QCOMPARE(row.value(QStringLiteral("Наименование")).toString(), result.viewName);
        QVERIFY(usersHelper->checkedUserRow(QStringLiteral("someone-else"), result.id).isEmpty());
        QVERIFY(usersHelper->checkedUserRow(user.appName, result.id + 1).isEmpty());
        // A password that matched is kept as a PBKDF2 digest from then on
        // (an old SHA-1 one is replaced at this login), and matches again.
        if (mode == QLatin1String("app")) {
            const QString kept = db.query(QStringLiteral("SELECT password_hash FROM s_content.dict_users WHERE login = '%1'")
                                              .arg(user.appName))
                                     .value(0);
            QVERIFY2(zvnet::isPasswordDigest(kept), qPrintable(kept));
            QVERIFY(zvnet::matchesPasswordDigest(typed, kept));
            QCOMPARE(usersHelper->checkUser(user, mode, QString(), QString(), true).id, result.id);
        }
    } else {
        QCOMPARE(result.id, quint64(0));
        QCOMPARE(usersHelper->getLastErrorMap().value(QStringLiteral("text")).toString(), wrongLogin);
        QCOMPARE(failedLoginRows(), 1);
        QVERIFY(row.isEmpty());
    }
    // Neither the typed password nor a hash reaches the log.
    const QString lines = zvtest::takeLogLines().join(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("UsersHelper::Check user")));
    if (!typed.isEmpty())
        QVERIFY(!lines.contains(typed));
    if (!storedHash.isEmpty())
        QVERIFY(!lines.contains(storedHash, Qt::CaseInsensitive));
}

// A login in mode "app" costs one key derivation whatever it meets: a
// login that does not exist, a user without a stored digest, an old SHA-1
// value, a closed validity window, a wrong or a right password. Before,
// a missing login was refused without one, in half the time of an
// existing one, which told the logins apart with the user list hidden.
void TestAppController::everyLoginCheckDerivesOnce_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("stored"); // "digest": a digest of the demo's password
    QTest::addColumn<QString>("till");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const QString sha1 = UsersHelper::passwordHash(QStringLiteral("s4lt"), QStringLiteral("pw"));
    QTest::newRow("no such login") << "no-such-login" << "digest" << "NULL" << QStringLiteral("pw") << false;
    QTest::newRow("wrong password") << "storekeeper" << "digest" << "NULL" << QStringLiteral("wrong") << false;
    QTest::newRow("right password") << "storekeeper" << "digest" << "NULL" << demoPassword << true;
    QTest::newRow("no stored digest") << "storekeeper" << "" << "NULL" << QStringLiteral("pw") << false;
    QTest::newRow("old SHA-1, right") << "storekeeper" << sha1 << "NULL" << QStringLiteral("pw") << true;
    QTest::newRow("old SHA-1, wrong") << "storekeeper" << sha1 << "NULL" << QStringLiteral("px") << false;
    QTest::newRow("validity window closed") << "storekeeper" << "digest" << "now() - interval '1 day'" << demoPassword
                                            << false;
}

void TestAppController::everyLoginCheckDerivesOnce()
{
    QFETCH(QString, login);
    QFETCH(QString, stored);
    QFETCH(QString, till);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    const QString demoDigest =
        db.query(QStringLiteral("SELECT password_hash FROM s_content.dict_users WHERE login = 'storekeeper'")).value(0);
    const auto restore = qScopeGuard([&] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_users SET salt = '', password_hash = '%1', active_till = NULL "
                                 "WHERE login = 'storekeeper'")
                      .arg(demoDigest));
    });
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET salt = 's4lt', password_hash = '%1' "
                                     "WHERE login = 'storekeeper'")
                          .arg(stored == QLatin1String("digest") ? zvnet::passwordDigest(demoPassword) : stored)));
    QVERIFY(db.runSql(
        QStringLiteral("UPDATE s_content.dict_users SET active_till = %1 WHERE login = 'storekeeper'").arg(till)));
    UserInfo user;
    user.appName = login;
    user.password = typed;
    const quint64 before = UsersHelper::passwordDerivations();
    const UserInfo result = usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true);
    QCOMPARE(UsersHelper::passwordDerivations() - before, quint64(1));
    QCOMPARE(result.id != 0, accepted);
    // The stand-in digest asks the rounds the stored digests are made with.
    QCOMPARE(UsersHelper::standInDigest().section(QLatin1Char('$'), 0, 1),
             zvnet::passwordDigest(QStringLiteral("x")).section(QLatin1Char('$'), 0, 1));
    // A mode without passwords derives nothing.
    const quint64 unchecked = UsersHelper::passwordDerivations();
    usersHelper->checkUser(user, QStringLiteral("db"), QString(), QString(), true);
    QCOMPARE(UsersHelper::passwordDerivations(), unchecked);
    clearUserLog();
}

void TestAppController::failedLoginsBlock()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = QStringLiteral("wrong");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true).id, quint64(0));
        QVERIFY(!usersHelper->getLastErrorMap().contains(QStringLiteral("blockFinishTime")));
    }
    QCOMPARE(dbUtils->getLastConnectionErrors(QString()), 2);
    // The third failure within the window sets a block of 180 seconds.
    QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true).id, quint64(0));
    QVariantMap error = usersHelper->getLastErrorMap();
    QCOMPARE(error.value(QStringLiteral("text")).toString(), wrongLogin);
    QCOMPARE(error.value(QStringLiteral("currentTime")).toDateTime().secsTo(
                 error.value(QStringLiteral("blockFinishTime")).toDateTime()),
             qint64(180));
    QCOMPARE(failedLoginRows(), 3);

    // While blocked even the right password is refused, nothing is looked
    // up or written, and the caller still learns until when.
    user.password = demoPassword;
    QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true).id, quint64(0));
    error = usersHelper->getLastErrorMap();
    QVERIFY(error.contains(QStringLiteral("blockFinishTime")));
    QCOMPARE(failedLoginRows(), 3);

    // A successful login after the failures starts the count again.
    clearUserLog();
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_user_log (action_time, action, host_name) VALUES "
                                     "(now() - interval '10 s', 'Ошибка входа в систему', '%1'), "
                                     "(now() - interval '9 s', 'Ошибка входа в систему', '%1'), "
                                     "(now() - interval '8 s', 'Вход в систему', '%1'), "
                                     "(now() - interval '7 s', 'Ошибка входа в систему', '%1')")
                          .arg(globalProjectSettings.getHost().hostName)));
    // The database's clock read (the checks above read it less than a
    // second ago: past that it is read again), then the window's rows in
    // one statement (its moments not prepared: no PREPARE, EXECUTE and
    // DEALLOCATE).
    QTest::qWait(1100);
    const quint64 sent = zvdb::statementsSent();
    QCOMPARE(dbUtils->getLastConnectionErrors(QString()), 1);
    QCOMPARE(zvdb::statementsSent() - sent, quint64(2));
    QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true).id, quint64(1));
    clearUserLog();
}

void TestAppController::failedLoginsCounted_data()
{
    // The user log's rows: seconds ago, action, machine ("" for this one).
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("asked");   // the machine asked about, "" for this one
    QTest::addColumn<int>("count");
    const QString failed = QStringLiteral("Ошибка входа в систему");
    const QString login = QStringLiteral("Вход в систему");
    QTest::newRow("none") << QString() << QString() << 0;
    QTest::newRow("three failures") << QStringLiteral("30|%1|;20|%1|;10|%1|").arg(failed) << QString() << 3;
    QTest::newRow("a login starts again") << QStringLiteral("30|%1|;20|%1|;15|%2|;10|%1|").arg(failed, login)
                                          << QString() << 1;
    QTest::newRow("older than the window") << QStringLiteral("200|%1|;190|%1|;10|%1|").arg(failed) << QString() << 1;
    QTest::newRow("a login before the window") << QStringLiteral("300|%2|;20|%1|;10|%1|").arg(failed, login)
                                               << QString() << 2;
    QTest::newRow("other actions do not count")
        << QStringLiteral("30|%1|;20|Выход из системы|;15|Изменение|;10|%1|").arg(failed) << QString() << 2;
    QTest::newRow("another machine's failures")
        << QStringLiteral("30|%1|other-host;20|%1|other-host;10|%1|").arg(failed) << QString() << 1;
    QTest::newRow("asked for another machine")
        << QStringLiteral("30|%1|other-host;20|%1|other-host;10|%1|").arg(failed) << QStringLiteral("other-host") << 2;
    // Only the platform writes the log, stamped by the database's clock: a
    // row dated after it (three planted ones dated a day ahead kept every
    // login of the machine out for good) is none of the login's.
    QTest::newRow("rows dated ahead of the clock")
        << QStringLiteral("-86400|%1|;-86400|%1|;-86400|%1|;10|%1|").arg(failed) << QString() << 1;
    // Rows of one instant are taken in the order they were written.
    QTest::newRow("a login in the same instant")
        << QStringLiteral("10|%1|;10|%1|;10|%2|").arg(failed, login) << QString() << 0;
}

void TestAppController::failedLoginsCounted()
{
    QFETCH(QString, rows);
    QFETCH(QString, asked);
    QFETCH(int, count);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    const QString here = globalProjectSettings.getHost().hostName;
    // Every row dated from one reading of the server's clock, so that rows
    // of the same age are of the same instant.
    const QString base =
        db.query(QStringLiteral("SELECT to_char(date_trunc('second', now()), 'YYYY-MM-DD HH24:MI:SSOF')")).value(0);
    for (const QString &row : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(QLatin1Char('|'));
        QString error;
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_user_log (action_time, action, host_name) "
                                          "VALUES (CAST('%1' AS timestamptz) - make_interval(secs => %2), '%3', '%4')")
                               .arg(base, parts.at(0), parts.at(1), parts.at(2).isEmpty() ? here : parts.at(2)),
                           &error),
                 qPrintable(error));
    }
    QCOMPARE(dbUtils->getLastConnectionErrors(asked), count);
    clearUserLog();
}

void TestAppController::remoteClientsCountedApart()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    // The clients of a login server are counted by their address: three
    // wrong passwords from one client block that client and no other.
    clearUserLog();
    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = QStringLiteral("wrong");
    const QString attacker = QStringLiteral("10.0.0.1");
    for (int attempt = 1; attempt <= 3; ++attempt)
        QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), attacker, true).id, quint64(0));
    QVERIFY(usersHelper->getLastErrorMap().contains(QStringLiteral("blockFinishTime")));

    user.password = demoPassword;
    QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), QStringLiteral("10.0.0.2"), true).id,
             quint64(1));
    QCOMPARE(usersHelper->checkUser(user, QStringLiteral("app"), QString(), attacker, true).id, quint64(0));
    QVERIFY(usersHelper->getLastErrorMap().contains(QStringLiteral("blockFinishTime")));
    clearUserLog();
}

void TestAppController::serverClockReadOnceForACheck()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    // A reading younger than a second is carried on by this machine's
    // clock: no statement, a time no earlier than the reading's, near the
    // server's own.
    QTest::qWait(1100);
    const quint64 before = zvdb::statementsSent();
    const QDateTime first = UsersHelper::serverNow();
    QCOMPARE(zvdb::statementsSent(), before + 1);
    QTest::qWait(20);
    const QDateTime second = UsersHelper::serverNow();
    QCOMPARE(zvdb::statementsSent(), before + 1);
    QVERIFY(second >= first.addMSecs(20));
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(query.exec(QStringLiteral("SELECT current_timestamp")) && query.first());
    QVERIFY2(qAbs(query.value(0).toDateTime().msecsTo(UsersHelper::serverNow())) < 500,
             qPrintable(second.toString(Qt::ISODateWithMs)));
    // An older one is read again.
    QTest::qWait(1100);
    const quint64 later = zvdb::statementsSent();
    UsersHelper::serverNow();
    QCOMPARE(zvdb::statementsSent(), later + 1);
}

// A closed validity window is told only to the one who typed the right
// password: a wrong one gets the answer of a missing login and counts as a
// failure, so that a guesser cannot tell the logins of blocked accounts
// from logins that do not exist. Before, the closed window was told for any
// password.
void TestAppController::validityWindow_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("till");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    const QString wrong = QStringLiteral("not the password");
    QTest::newRow("expired") << "NULL" << "now() - interval '1 day'" << demoPassword
                             << "Доступ к системе заблокирован. Обратитесь к администратору";
    QTest::newRow("not yet active") << "'2099-01-02 03:04:05'" << "NULL" << demoPassword
                                    << "Доступ к системе заблокирован. Разблокируется в 02.01.2099 03:04:05";
    QTest::newRow("inside the window") << "now() - interval '1 day'" << "now() + interval '1 day'" << demoPassword
                                       << "";
    QTest::newRow("expired, wrong password") << "NULL" << "now() - interval '1 day'" << wrong << wrongLogin;
    QTest::newRow("not yet active, wrong password") << "'2099-01-02 03:04:05'" << "NULL" << wrong << wrongLogin;
}

void TestAppController::validityWindow()
{
    QFETCH(QString, from);
    QFETCH(QString, till);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = %1, active_till = %2 WHERE id = 1")
                          .arg(from, till)));
    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = typed;
    const UserInfo result = usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true);
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET active_from = NULL, active_till = NULL")));
    QCOMPARE(result.id, text.isEmpty() ? quint64(1) : quint64(0));
    QCOMPARE(usersHelper->getLastErrorMap().value(QStringLiteral("text")).toString(), text);
    // A closed window is no failed attempt; a wrong password is one.
    const int failures = text == wrongLogin ? 1 : 0;
    QCOMPARE(failedLoginRows(), failures);
    QCOMPARE(dbUtils->getLastConnectionErrors(QString()), failures);
    clearUserLog();
}

void TestAppController::simultaneousLogin_data()
{
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<int>("heartbeatAge");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("refused");
    QTest::newRow("other machine, fresh") << true << 100 << "other-host" << true;
    QTest::newRow("other machine, stale") << true << 170 << "other-host" << false;
    QTest::newRow("same machine") << true << 10 << "" << false;
    QTest::newRow("allowed by the option") << false << 10 << "other-host" << false;
}

void TestAppController::simultaneousLogin()
{
    QFETCH(bool, forbidden);
    QFETCH(int, heartbeatAge);
    QFETCH(QString, host);
    QFETCH(bool, refused);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    if (host.isEmpty())
        host = globalProjectSettings.getHost().hostName;
    objectHelper->setOptionValue(QStringLiteral("ЗапрещенаОдновременнаяАвторизация"), forbidden);
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_active_users (user_id, host_name, name, last_update) "
                                     "VALUES (1, '%1', 'someone', now() - interval '%2 s')")
                          .arg(host)
                          .arg(heartbeatAge)));
    const int eventsBefore = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_events")).value(0).toInt();
    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = demoPassword;
    const UserInfo result = usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    objectHelper->setOptionValue(QStringLiteral("ЗапрещенаОдновременнаяАвторизация"), false);
    const int eventsAfter = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_events")).value(0).toInt();
    QCOMPARE(result.id, refused ? quint64(0) : quint64(1));
    QCOMPARE(eventsAfter - eventsBefore, refused ? 1 : 0);
    if (refused) {
        QCOMPARE(usersHelper->getLastErrorMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Данный пользователь уже авторизован"));
        QCOMPARE(failedLoginRows(), 1);
    }
    clearUserLog();
}

void TestAppController::openInModeApp()
{
    // Without a login server the stored account opens the database; the
    // application user is checked after that.
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QString());
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(server.password);
    QVERIFY(controller->openDB());
    QVERIFY(dbUtils->isConnected(DBUtils::defaultConnectionName));

    // Without stored credentials and no dialogue: no user name.
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    globalProjectSettings.setDbPassword(QString());
    criticalTexts.clear();
    TestController fresh;
    QVERIFY(!fresh.openDB());
    QCOMPARE(criticalTexts, QStringList{QStringLiteral("Ошибка соединения с базой данных|Имя пользователя не выбрано")});
    globalProjectSettings.setDbPassword(server.password);
    QString error;
    QVERIFY2(openDefault(server.host, server.password, &error), qPrintable(error));
}

void TestAppController::sessionRegistration()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    QVERIFY(controller->initFinished());
    const quint64 id = controller->getActiveUserId();
    QVERIFY(id != 0);
    QCOMPARE(db.query(QStringLiteral("SELECT host_name, host_address <> '' FROM s_content.dict_active_users WHERE id = %1")
                          .arg(id)),
             QStringList{globalProjectSettings.getHost().hostName + QStringLiteral("|t")});
    // The first check runs as soon as the loop runs and writes the heartbeat.
    QTRY_COMPARE(db.query(QStringLiteral("SELECT last_update IS NOT NULL FROM s_content.dict_active_users WHERE id = %1")
                              .arg(id)),
                 QStringList{QStringLiteral("t")});

    // Shutdown deletes the row and releases the session's record locks.
    QVERIFY(controller->destroy());
    QCOMPARE(controller->getActiveUserId(), quint64(0));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")), QStringList{"0"});
    QVERIFY(!controller->getActiveUsersCheckTimer()->isActive());
}

void TestAppController::sessionDeletedByAdministrator()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    // A long check interval: only the notification of the row's deletion
    // can end the loop in time.
    objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 600000);
    // As in a program's one start-up, the first check runs at once.
    controller->getActiveUsersCheckTimer()->setInterval(0);
    QVERIFY(controller->initFinished());
    const quint64 id = controller->getActiveUserId();
    QVERIFY(id != 0);
    QTRY_COMPARE(controller->getActiveUsersCheckTimer()->interval(), 600000);
    criticalTexts.clear();
    QStringList informations;
    auto info = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                        [&informations](QString text, QString, QString, QString, int, int type) {
                            if (type == 1)
                                informations.append(text);
                        });
    // The program's own event loop: the controller ends it as a program's.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
    fallback.start(20000);
    QTimer::singleShot(0, this, [this, id] {
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users WHERE id = %1").arg(id)));
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    disconnect(info);
    QCOMPARE(informations, QStringList{QStringLiteral("Вы были отключены от базы администратором")});
    QVERIFY(controller->destroy());
    objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 60000);
}

// The program runs in another zone than the server (UTC): its session
// reads a zone-less text in the program's zone, and the checks of its
// session keep the disconnection time the administrator set (the same
// instant, check after check) and write a heartbeat of now, so the session
// is neither ended early nor kept past its time, and the duplicate-login
// test reads it alive.
void TestAppController::sessionTimesHoldInTheProgramsZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("east of the server") << QByteArray("Europe/Moscow");
    QTest::newRow("west of the server") << QByteArray("America/New_York");
    QTest::newRow("the server's") << QByteArray("Etc/UTC");
}

void TestAppController::sessionTimesHoldInTheProgramsZone()
{
    QFETCH(QByteArray, zone);
    // Runs after the zone swap has put the former zone back.
    const auto restore = qScopeGuard([] {
        dbUtils->closeDB(DBUtils::defaultConnectionName);
        objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 60000);
    });
    const ZoneSwap zoneSwap(zone);
    // The program started in that zone: its connection made there.
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    // A date-time the program writes as text without a zone (a script's,
    // a literal) is the wall-clock time of the program's zone.
    QSqlQuery zoneless(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(zoneless.exec(QStringLiteral("SELECT extract(epoch FROM '2030.06.10 10:15:00'::timestamptz)::bigint")));
    QVERIFY(zoneless.next());
    QCOMPARE(zoneless.value(0).toLongLong(), QDateTime(QDate(2030, 6, 10), QTime(10, 15)).toSecsSinceEpoch());
    zoneless.clear();
    objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 600000);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    QVERIFY(controller->initFinished());
    controller->getActiveUsersCheckTimer()->stop();
    const quint64 id = controller->getActiveUserId();
    QVERIFY(id != 0);
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_active_users SET disconnect_time = date_trunc('second', "
                                     "now()) + interval '30 minutes' WHERE id = %1")
                          .arg(id)));
    const QString instants = QStringLiteral(
        "SELECT extract(epoch FROM disconnect_time)::bigint || '|' || (abs(extract(epoch FROM now() - last_update)) < "
        "300) FROM s_content.dict_active_users WHERE id = %1").arg(id);
    const QString disconnectAt =
        db.query(QStringLiteral("SELECT extract(epoch FROM disconnect_time)::bigint FROM s_content.dict_active_users "
                                "WHERE id = %1").arg(id)).value(0);
    for (int check = 0; check < 3; ++check) {
        QVERIFY(QMetaObject::invokeMethod(controller, "activeUsersCheckTimeout", Qt::DirectConnection,
                                          Q_ARG(bool, false)));
        controller->getActiveUsersCheckTimer()->stop();
        QCOMPARE(db.query(instants), QStringList{disconnectAt + QStringLiteral("|true")});
    }
    QVERIFY(controller->destroy());
}

void TestAppController::checkPeriodFromTheOption_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("warned");
    QTest::newRow("5000") << QVariant(5000) << 5000 << false;
    QTest::newRow("text of a number") << QVariant(QStringLiteral("120000")) << 120000 << false;
    QTest::newRow("empty: the default") << QVariant(QString()) << 60000 << false;
    QTest::newRow("0") << QVariant(0) << 60000 << true;
    QTest::newRow("negative") << QVariant(-5) << 60000 << true;
    QTest::newRow("a text") << QVariant(QStringLiteral("минута")) << 60000 << true;
    QTest::newRow("a fraction") << QVariant(QStringLiteral("1.5")) << 60000 << true;
    QTest::newRow("beyond a timer's range") << QVariant(QStringLiteral("4294967296")) << 60000 << true;
}

// The active users' check runs every so many milliseconds as the option
// says: a value that is no positive whole number (0 would run it without a
// pause, a negative one stop it) gives the default period, and the log
// names the option.
void TestAppController::checkPeriodFromTheOption()
{
    QFETCH(QVariant, value);
    QFETCH(int, period);
    QFETCH(bool, warned);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    const QString option = QStringLiteral("ТаймаутОбновленияАктивныеПользователи");
    objectHelper->setOptionValue(option, value);
    QCOMPARE(objectHelper->getOptionValue(option, QVariant()), value);
    // The first check runs at once and sets the period.
    controller->getActiveUsersCheckTimer()->setInterval(0);
    zvtest::takeLogLines();
    QVERIFY(controller->initFinished());
    QTRY_COMPARE(controller->getActiveUsersCheckTimer()->interval(), period);
    QVERIFY(controller->getActiveUsersCheckTimer()->isActive());
    const QString log = zvtest::takeLogLines().join(QLatin1Char('\n'));
    QVERIFY(controller->destroy());
    objectHelper->setOptionValue(option, 60000);
    QVERIFY2(log.contains(option + QStringLiteral(" is no positive whole number")) == warned, qPrintable(log));
    if (warned)
        QVERIFY2(log.contains(value.toString()), qPrintable(log));
}

void TestAppController::socketConnectionRegisters()
{
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    const QString socketDir = qEnvironmentVariable("ZV_TEST_DB_DIR");
    if (socketDir.isEmpty())
        QSKIP("the server's socket directory is not given (ZV_TEST_DB_DIR)");
    QString error;
    QVERIFY2(openDefault(socketDir, QString(), &error), qPrintable(error));
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(query.exec(QStringLiteral("SELECT inet_client_addr() IS NULL")) && query.next());
    QVERIFY(query.value(0).toBool());
    QVERIFY(controller->initFinished());
    const quint64 id = controller->getActiveUserId();
    QVERIFY(id != 0);
    QCOMPARE(db.query(QStringLiteral("SELECT host_address FROM s_content.dict_active_users WHERE id = %1").arg(id)),
             QStringList{QStringLiteral("local")});
    QVERIFY(controller->destroy());
    QVERIFY2(openDefault(server.host, server.password, &error), qPrintable(error));
}

void TestAppController::loginServer_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("accepted");
    // The rows share the client address 127.0.0.1: the wrong ones come last,
    // the third of them meets the block.
    QTest::newRow("right password") << demoPassword << "app" << true;
    QTest::newRow("right password, client says db") << demoPassword << "db" << true;
    QTest::newRow("wrong password") << QStringLiteral("guess") << "app" << false;
    QTest::newRow("wrong password, client says db") << QStringLiteral("guess") << "db" << false;
    QTest::newRow("wrong password, client says os") << QStringLiteral("guess") << "os" << false;
}

void TestAppController::loginServer()
{
    QFETCH(QString, password);
    QFETCH(QString, mode);
    QFETCH(bool, accepted);
    QString sessionError;
    QVERIFY2(ensureSession(&sessionError), qPrintable(sessionError));
    clearUserLog();
    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    LoginServer loginServer;
    loginServer.setClientAccount(QStringLiteral("zv_client"), QStringLiteral("client-secret"));
    QVERIFY(loginServer.init());
    QCOMPARE(loginServer.getPort(), port);
    QCOMPARE(loginServer.getServerName(), QStringLiteral("LoginServer"));

    LoginClient client;
    client.setTimeoutSeconds(10);
    QVERIFY(client.init(QStringLiteral("127.0.0.1")));
    QCOMPARE(client.getPort(), int(port));
    QVERIFY(client.waitConnection());
    // The demo's users: also "ivanov" (Иванов Пётр, whom the search finds),
    // where the project shows them.
    QVERIFY(showUserList(true));
    QCOMPARE(client.getUsers(),
             (QStringList{QStringLiteral("admin"), QStringLiteral("ivanov"), QStringLiteral("storekeeper")}));
    QVERIFY(!client.isHideUserList());
    // The platform's default: no login leaves the server.
    QVERIFY(showUserList(false));
    QVERIFY(client.getUsers().isEmpty());
    QVERIFY(client.isHideUserList());

    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = password;
    const UserInfo result = client.checkUser(user, mode);
    if (accepted) {
        QCOMPARE(result.id, quint64(1));
        QCOMPARE(result.viewName, QStringLiteral("Администратор"));
        QCOMPARE(result.userName, QStringLiteral("zv_client"));
        QCOMPARE(result.password, QStringLiteral("client-secret"));
        QVERIFY(client.getLastErrorMap().isEmpty());
    } else {
        QCOMPARE(result.id, quint64(0));
        QVERIFY(result.userName.isEmpty() && result.password.isEmpty());
        const QVariantMap error = client.getLastErrorMap();
        QCOMPARE(error.value(QStringLiteral("text")).toString(), QStringLiteral("Ошибка проверки пользователя"));
        QVERIFY(error.value(QStringLiteral("detailedText")).toString().contains(wrongLogin));
        // The server's own database account never leaves it.
        QVERIFY(!error.value(QStringLiteral("detailedText")).toString().contains(server.password));
    }
    client.destroy();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), 0);
    clearUserLog();
}

void TestAppController::appServerRequests()
{
    SlotTarget target;
    target.setObjectName(QStringLiteral("SlotTarget"));
    const QVariantMap params{{QStringLiteral("x"), 21}};

    // Without a server the slot runs here.
    globalProjectSettings.setAppServerExist(QString(), QString());
    bool exists = true;
    controller->isAppServerExist(&exists);
    QVERIFY(!exists);
    QVariant result;
    QVERIFY(controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toInt(), 42);
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1missing(QVariantMap)"), params, &result));

    zvtest::LoopbackAppServer appServer(&target);
    QVERIFY(appServer.listen());
    globalProjectSettings.setAppServerExist(appServer.url().toString(), QString());
    controller->isAppServerExist(&exists);
    QVERIFY(exists);
    result = QVariant();
    QVERIFY(controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toInt(), 42);
    QVERIFY(controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(appServer.requests.size(), 2);
    const QVariantMap first = appServer.requests.at(0);
    QCOMPARE(first.value(QStringLiteral("on")).toString(), QStringLiteral("SlotTarget"));
    QCOMPARE(first.value(QStringLiteral("m")).toString(), QStringLiteral("1twice(QVariantMap)"));
    QCOMPARE(first.value(QStringLiteral("p")).toMap(), params);
    QCOMPARE(first.value(QStringLiteral("u")).toString(), globalProjectSettings.getAppUuid());
    QCOMPARE(first.value(QStringLiteral("c")).toInt(), 1);
    QCOMPARE(appServer.requests.at(1).value(QStringLiteral("n")).toULongLong(),
             first.value(QStringLiteral("n")).toULongLong() + 1);

    // An error answer fails and leaves the result alone.
    appServer.refuse = true;
    result = QStringLiteral("kept");
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toString(), QStringLiteral("kept"));
    globalProjectSettings.setAppServerExist(QString(), QString());
}

void TestAppController::hostileAppServer()
{
    SlotTarget target;
    target.setObjectName(QStringLiteral("SlotTarget"));
    const QVariantMap params{{QStringLiteral("x"), 21}};
    zvnettest::HttpStub stub;
    int mode = 0;
    // 0: never answers; 1: 0.8 MB of compressed text that expands to
    // 64 MiB; 2: the answer's own bytes beyond the wire bound.
    const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, ' ') + "{}", 9).toBase64();
    stub.handler = [&](const zvnettest::HttpStubRequest &) {
        zvnettest::HttpStubResponse r;
        if (mode == 0)
            r.status = 0;
        else if (mode == 1)
            r.body = bomb;
        else
            r.body = QByteArray(4 * 1024 * 1024, 'a');
        return r;
    };
    globalProjectSettings.setAppServerExist(stub.url(), QString());
    const auto restore = qScopeGuard([] {
        BaseAppController::setAppServerLimits(0, 0, 0);
        globalProjectSettings.setAppServerExist(QString(), QString());
    });
    QVariant result = QStringLiteral("kept");
    BaseAppController::setAppServerLimits(800, 1024 * 1024, 16 * 1024 * 1024);
    // A server that never answers is given up on after the request's own
    // wait (800 ms here): the call comes back failed instead of hanging.
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    mode = 1;
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    mode = 2;
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toString(), QStringLiteral("kept"));
}

void TestAppController::appServerAnswerOfTooManyValues()
{
    SlotTarget target;
    target.setObjectName(QStringLiteral("SlotTarget"));
    const QVariantMap params{{QStringLiteral("x"), 21}};
    zvtest::LoopbackAppServer appServer(&target);
    QVERIFY(appServer.listen());
    globalProjectSettings.setAppServerExist(appServer.url().toString(), QString());
    const int formerLevel = logLevel;
    logLevel |= Log::NetError;
    const auto restore = qScopeGuard([formerLevel] {
        logLevel = formerLevel;
        globalProjectSettings.setAppServerExist(QString(), QString());
    });
    // The server's own compressed form: a few kilobytes that expand to
    // four megabytes of two million values.
    appServer.cannedAnswer = QVariant::fromValue(QVector<QVariant>(2100000, 0).toList());
    zvtest::takeLogLines();
    QVariant result = QStringLiteral("kept");
    QVERIFY(!controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toString(), QStringLiteral("kept"));
    const QStringList lines = zvtest::takeLogLines();
    const QString server = appServer.url().authority();
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString &line) {
                             return line.contains(QStringLiteral("refused")) && line.contains(server);
                         }),
             qPrintable(lines.join(QLatin1Char('\n')).left(2000)));

    // An answer inside the bounds still comes through.
    appServer.cannedAnswer = QVariant::fromValue(QVector<QVariant>(1000, 7).toList());
    QVERIFY(controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"), params, &result));
    QCOMPARE(result.toList().size(), 1000);
}

// A refused answer is no silent empty result: the user is told which
// server's answer was refused and why; an answer inside the bounds shows
// nothing.
void TestAppController::refusedAppServerAnswerIsShownWithTheServer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    const auto raw = [](const QByteArray &json) {
        return QByteArray("{\"raw\":\"") + qCompress(json, 9).toBase64() + "\"}";
    };
    QByteArray values("{\"r\":[0");
    for (int i = 0; i < 2100000; ++i)
        values += ",0";
    values += "]}";
    QTest::newRow("longer than the wire bound") << QByteArray(9 * 1024 * 1024, 'a') << QStringLiteral("байт");
    QTest::newRow("expands past its bound")
        << raw(QByteArray(20 * 1024 * 1024, ' ') + "{}") << QStringLiteral("распаковки");
    QTest::newRow("too many values once expanded") << raw(values) << QStringLiteral("значений");
    QTest::newRow("too many values on the wire") << values << QStringLiteral("значений");
    QTest::newRow("inside the bounds") << QByteArray("{\"r\":[1,2,3]}") << QString();
}

void TestAppController::refusedAppServerAnswerIsShownWithTheServer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    SlotTarget target;
    target.setObjectName(QStringLiteral("SlotTarget"));
    zvnettest::HttpStub stub;
    stub.handler = [&](const zvnettest::HttpStubRequest &) {
        zvnettest::HttpStubResponse r;
        r.body = body;
        return r;
    };
    globalProjectSettings.setAppServerExist(stub.url(), QString());
    const auto restore = qScopeGuard([] {
        BaseAppController::setAppServerLimits(0, 0, 0);
        globalProjectSettings.setAppServerExist(QString(), QString());
    });
    BaseAppController::setAppServerLimits(60000, 8 * 1024 * 1024, 16 * 1024 * 1024);
    criticalTexts.clear();
    QVariant result = QStringLiteral("kept");
    const bool ok = controller->makeAppServerRequest(&target, QStringLiteral("1twice(QVariantMap)"),
                                                     QVariantMap{{QStringLiteral("x"), 21}}, &result);
    if (reason.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(result.toList().size(), 3);
        QVERIFY2(criticalTexts.isEmpty(), qPrintable(criticalTexts.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY(!ok);
    QCOMPARE(result.toString(), QStringLiteral("kept"));
    QCOMPARE(criticalTexts.size(), 1);
    const QString server = QUrl(stub.url()).authority();
    QVERIFY2(criticalTexts.first().contains(server) && criticalTexts.first().contains(QStringLiteral("отклон"))
                 && criticalTexts.first().contains(reason),
             qPrintable(criticalTexts.first()));
}

void TestAppController::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("latin") << QStringLiteral("postgres");
    QTest::newRow("cyrillic") << QStringLiteral("Пароль с пробелом и ёЁ");
}

void TestAppController::encoding()
{
    QFETCH(QString, text);
    const QString encoded = UsersHelper::encodeString(text);
    QCOMPARE(UsersHelper::decodeString(encoded), text);
    // The wire form is qCompress's: a big-endian length before the stream.
    const QByteArray raw = QByteArray::fromBase64(encoded.toLatin1());
    QVERIFY(raw.size() >= 4);
    QCOMPARE(qFromBigEndian<quint32>(raw.constData()), quint32(text.toUtf8().size()));
}

QTEST_GUILESS_MAIN(TestAppController)

#include "tst_db_appcontroller.moc"
