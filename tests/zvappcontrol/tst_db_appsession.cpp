// The controller's session on the demo database: the message handler, the
// administrator's notification, warning and planned disconnection through
// the session's row, mode "app" with a login server and mode "os".

#include "freeport.h"
#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "loginclient.h"
#include "loginserver.h"
#include "../zvnet/nettestutil.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usersettings.h"
#include "usershelper.h"

#include <QScopeGuard>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

#include <unistd.h>

namespace {

// The project shows the logins before anyone came in (the platform hides
// them by default): the option's stored value in the meta schema.
bool showUserList(bool shown)
{
    // The update runs on the program's own default connection, so that connection must be open.
    // The schema name is pasted into the text because SQL cannot bind an identifier, while the
    // value and the alias are bound.
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    query.prepare(QStringLiteral("UPDATE %1.t_option SET default_value = :value WHERE alias = :alias")
                      .arg(objectHelper->getCurrentMetaSchema()));
    // The option says whether to hide the list, so the value is the reverse of the argument: shown
    // = true stores 'false'.
    query.bindValue(QStringLiteral(":value"), shown ? QStringLiteral("false") : QStringLiteral("true"));
    query.bindValue(QStringLiteral(":alias"), QStringLiteral("СкрыватьСписокПользователей"));
    // An UPDATE that matches no row still succeeds, so the row count is checked too. An alias that
    // is absent or present twice makes the result false.
    return query.exec() && query.numRowsAffected() == 1;
}

// Cyrillic letters and a space take the password through every text conversion on its way: the
// environment, the users' data and the login exchange.
const QString demoPassword = QStringLiteral("демо-Pass 7");
const QString disconnectedText = QStringLiteral("Вы были отключены от базы администратором");

// A controller whose login dialogue checks prepared passwords through the
// users helper, as a login window does.
class SessionController : public BaseAppController
{
public:
    SessionController()
        : BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                            QStringLiteral("zvappsessiontest"), QStringLiteral("s_content_meta"))
    {
    }

    // Taken from the front, so the order of the list is the order of the attempts.
    QStringList passwords;  // one per dialogue round; none left: cancelled
    int dialogueCalls = 0;
    // While this is false the base class answers getNewUser(), as for the first openDB() and for
    // mode "os". A test turns it on just around its own openDB() call.
    bool dialogue = false;

    // Stands in for the login window. Each call is one round of the dialogue: it takes the next
    // prepared password, has the users helper check it and returns the result, which openDB()
    // accepts or answers with another call.
    UserInfo getNewUser(bool showDatabaseList, bool showLoginAndPassword) override
    {
        if (!dialogue)
            return BaseAppController::getNewUser(showDatabaseList, showLoginAndPassword);
        // Counted before the list is looked at, so a cancelled round counts as well.
        ++dialogueCalls;
        // A default UserInfo is the answer of a cancelled dialogue; openDB() is then expected to
        // return false.
        if (passwords.isEmpty())
            return UserInfo();
        UserInfo typed;
        // The first login offered, or the one typed where none is offered.
        typed.appName = appUsers.value(0, QStringLiteral("admin"));
        typed.password = passwords.takeFirst();
        // The mode and the address are read from the project settings at each round, so a test
        // must set both before it calls openDB().
        UserInfo checked = usersHelper->checkUser(typed, globalProjectSettings.getModeAuthorization(),
                                                  globalProjectSettings.getLoginServerAddr(), QString(), true);
        checked.appName = typed.appName;  // the window keeps the login it showed
        return checked;
    }

    using BaseAppController::prepareActiveUser;
    // This and the next accessors open the base class's protected state to the tests. The user and
    // the list are returned as copies, the timers as the controller's own objects.
    UserInfo newUserNow() const { return newUser; }
    QStringList appUsersNow() const { return appUsers; }
    QTimer *notifications() const { return notificationTimer; }
    QTimer *warnings() const { return warningTimer; }
    QTimer *disconnection() const { return disconnectTimer; }
};

// Runs the program's event loop until the controller ends it, or the
// fallback after the given time (exit code 7).
int runProgramLoop(int fallbackMs)
{
    // The timer is local, so it is gone once the loop returns and cannot end a later loop.
    QTimer fallback;
    fallback.setSingleShot(true);
    // The code 7 differs from the 0 expected of the controller, so the caller can tell a planned
    // end from a loop that merely ran out of time.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(fallbackMs);
    return QCoreApplication::exec();
}

} // namespace

// All tests share one database, one controller and the global project settings. Qt Test runs the
// slots in the order declared here, so each test has to leave the settings and the default
// connection as initTestCase() made them.
class TestAppSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void messageHandler_data();
    void messageHandler();
    void notification_data();
    void notification();
    void plannedDisconnection_data();
    void plannedDisconnection();
    void rowAfterTheWindow_data();
    void rowAfterTheWindow();
    void modeAppWithLoginServer_data();
    void modeAppWithLoginServer();
    void modeOs();
    void loginServerOverTls();
    void loginLeavesNoSecretInTheLog();

private:
    // The pointer may be null when the caller does not want the error text.
    bool reopen(QString *error = nullptr);
    QString rowValue(const QString &column);

    zvtest::TestDatabase db{QStringLiteral("zvappsess")};
    zvtest::DbServer server;
    // Stays null until the database has been created, which is why cleanupTestCase() tests it.
    SessionController *controller = nullptr;
    QList<QPair<QString, qint64>> informations;  // text, ms since the mark
    // Each entry is the message and its details joined by "|"; the tests print them when a
    // connection fails and expect none when it succeeds.
    QStringList criticalTexts;
    QElapsedTimer mark;
};

void TestAppSession::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    logLevel = 0x000f0000;
    server = zvtest::DbServer::fromEnvironment();
    // Set before the database is created, because the demo users made there must accept this same
    // password in the login tests.
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));

    controller = new SessionController();
    // Started before the handler below is connected, since elapsed() has no defined value on a
    // timer that was never started.
    mark.start();
    // Connected before the first openDB(), so errors of the start-up are collected too. Types
    // other than 1 and 3 are dropped.
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text, QString, QString detailed, QString, int, int type) {
                if (type == 1)
                    informations.append({text, mark.elapsed()});
                else if (type == 3)
                    criticalTexts.append(text + QLatin1Char('|') + detailed);
            });
    // The settings must be in place before openDB(), which connects with them.
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    QVERIFY(controller->openDB());
    appcontroltest::startHelpers();
    // Only the row's changes and the session's own timers drive the checks.
    objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 600000);
}

void TestAppSession::cleanupTestCase()
{
    // Qt Test calls this slot even when initTestCase() failed or was skipped, and then there may
    // be no controller.
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

// Brings the default connection back to the test server's own account after a test has connected
// as another role. The old connection is closed first because the new one takes the same name.
bool TestAppSession::reopen(QString *error)
{
    QString errorText;
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    const bool ok = dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, db.name(), server.user,
                                    server.password, errorText, DBUtils::defaultConnectionName);
    if (error)
        *error = errorText;
    return ok;
}

// Reads one value of the current session's row as text. The column goes into the SQL as it stands,
// so an expression such as coalesce(notify_message, '') works too. A NULL comes back as "<null>",
// while a missing row gives an empty string, so the two can be told apart.
QString TestAppSession::rowValue(const QString &column)
{
    return db.query(QStringLiteral("SELECT coalesce(%1::text, '<null>') FROM s_content.dict_active_users WHERE id = %2")
                        .arg(column)
                        .arg(controller->getActiveUserId()))
        .value(0);
}

void TestAppSession::messageHandler_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("standard error and the log window") << false;
    QTest::newRow("silent: the log window only") << true;
}

void TestAppSession::messageHandler()
{
    // init() installed the controller's handler (no log file is named).
    QFETCH(bool, silent);
    QStringList window;
    auto shown = connect(systemUtils, &SystemUtils::showLogMessageInGui, this,
                         [&window](QString text) { window.append(text); });
    // Standard error is redirected at the descriptor level, so whatever the handler uses to write,
    // its output lands in this file.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    // Text still buffered from earlier output goes to the real standard error now; otherwise it
    // would be flushed into the capture later.
    fflush(stderr);
    // Keeps a second descriptor for the real standard error, since dup2() below closes the
    // original one.
    const int savedStderr = dup(STDERR_FILENO);
    QVERIFY(savedStderr >= 0);
    QVERIFY(dup2(capture.handle(), STDERR_FILENO) >= 0);
    // Set just around the two messages, so that other output of the test is not silenced.
    logSilentMode = silent;
    qWarning("a warning: Предупреждение");
    qInfo("an info line");
    logSilentMode = false;
    // Pushes the handler's text into the capture file while descriptor 2 still points to it.
    fflush(stderr);
    // Restored before the comparisons, so that a failure report is not written to the capture
    // file.
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    // The lambda refers to the local list, so it must not be called after this function has
    // returned.
    disconnect(shown);

    QTRY_COMPARE(window, (QStringList{QStringLiteral("a warning: Предупреждение"), QStringLiteral("an info line")}));
    // The redirected descriptor shares its position with the file, which now stands at the end of
    // the written text.
    capture.seek(0);
    const QString written = QString::fromLocal8Bit(capture.readAll());
    // In the normal mode each message is followed by one line break and carries no mark of its
    // severity; in silent mode the file must stay empty.
    QCOMPARE(written, silent ? QString() : QStringLiteral("a warning: Предупреждение\nan info line\n"));
}

void TestAppSession::notification_data()
{
    QTest::addColumn<QString>("notifyTime");  // SQL for "ВремяУведомления"
    QTest::addColumn<int>("dueMs");           // when the text is due, about
    // The session prepared while an application login's window waited
    // (the row's LISTEN made then, on the connection the login keeps).
    QTest::addColumn<bool>("preparedInTheWait");
    QTest::newRow("no time: shown at once") << "NULL" << 0 << false;
    QTest::newRow("past time: shown at once") << "localtimestamp - interval '1 minute'" << 0 << false;
    QTest::newRow("future time: shown when it comes") << "localtimestamp + interval '2 seconds'" << 2000 << false;
    QTest::newRow("prepared in the login's wait") << "NULL" << 0 << true;
}

void TestAppSession::notification()
{
    QFETCH(QString, notifyTime);
    QFETCH(int, dueMs);
    QFETCH(bool, preparedInTheWait);
    // Removes rows left by other sessions, so the table holds just the row of the session started
    // below.
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    // As in a program's one start-up: the first check runs at once.
    controller->getActiveUsersCheckTimer()->setInterval(0);
    const QString mode = globalProjectSettings.getModeAuthorization();
    // Runs on every way out, including the early return of a failed check, so mode "app" cannot
    // leak into the next case.
    const auto modeBack = qScopeGuard([mode] { globalProjectSettings.setModeAuthorization(mode); });
    if (preparedInTheWait) {
        globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
        controller->prepareActiveUser();
    }
    QVERIFY(controller->initFinished());
    QVERIFY(controller->getActiveUserId() != 0);
    // The first check fills last_update. Waiting for it makes sure the session is fully started
    // and its own first write is over before the administrator's update arrives.
    QTRY_VERIFY(rowValue(QStringLiteral("last_update")) != QLatin1String("<null>"));
    // Drops what the start itself may have shown, so the count below concerns the notification
    // alone.
    informations.clear();
    mark.restart();

    // The administrator's update reaches the session through the row's
    // change notification.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_active_users SET notify_message = 'Сообщение администратора', "
                                     "notify_time = %1 WHERE id = %2")
                          .arg(notifyTime)
                          .arg(controller->getActiveUserId())));
    if (dueMs > 0) {
        // The change arrives through the event loop, so the timer starts a little after the
        // UPDATE.
        QTRY_VERIFY(controller->notifications()->isActive());
        QVERIFY(informations.isEmpty());
        // The session gets the text somewhat after the UPDATE, so its timer runs for what is left
        // of the time. With 2000 ms due, the interval must lie above 500 and at most at 2000.
        QVERIFY(controller->notifications()->interval() > dueMs - 1500);
        QVERIFY(controller->notifications()->interval() <= dueMs);
    }
    // The wait allows 5 seconds beyond the due time: 7000 ms for the future case, 5000 ms for the
    // others.
    QTRY_COMPARE_WITH_TIMEOUT(informations.size(), 1, dueMs + 5000);
    QCOMPARE(informations.first().first, QStringLiteral("Сообщение администратора"));
    // For the case due at 2000 ms the text may not come before 1000 ms. With 0 due the bound is
    // -1000, which any elapsed time meets.
    QVERIFY2(informations.first().second >= dueMs - 1000, qPrintable(QString::number(informations.first().second)));
    // Shown once, then cleared in the row.
    QTRY_COMPARE(rowValue(QStringLiteral("coalesce(notify_message, '')")), QString());
    QCOMPARE(rowValue(QStringLiteral("notify_time")), QStringLiteral("<null>"));
    QVERIFY(!controller->notifications()->isActive());
    // Gives a repeated message time to show up before the count is taken again.
    QTest::qWait(300);
    QCOMPARE(informations.size(), 1);
    // Ends this session, so that the next data row starts one of its own.
    QVERIFY(controller->destroy());
}

void TestAppSession::plannedDisconnection_data()
{
    QTest::addColumn<QString>("warningText");
    // A piece of SQL with its own quotes, so that NULL can be passed as well as an interval.
    QTest::addColumn<QString>("lead");
    QTest::newRow("warning two seconds before") << "Работа будет завершена" << "'00:00:02'";
    QTest::newRow("no warning text") << "" << "'00:00:02'";
    QTest::newRow("warning without a lead time") << "Сейчас" << "NULL";
}

void TestAppSession::plannedDisconnection()
{
    QFETCH(QString, warningText);
    QFETCH(QString, lead);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    // An interval of 0 lets the first check run as soon as events are handled, instead of after
    // the usual period.
    controller->getActiveUsersCheckTimer()->setInterval(0);
    QVERIFY(controller->initFinished());
    const quint64 id = controller->getActiveUserId();
    QVERIFY(id != 0);
    QTRY_VERIFY(rowValue(QStringLiteral("last_update")) != QLatin1String("<null>"));
    informations.clear();

    // Runs once the loop below has started, as an update during a program's normal work would. The
    // mark restarts here, so all times count from the update.
    QTimer::singleShot(0, this, [&] {
        mark.restart();
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_active_users SET disconnect_time = localtimestamp + "
                                         "interval '3 seconds', warning_text = '%1', warn_before = %2 WHERE id = %3")
                              .arg(warningText, lead)
                              .arg(id)));
    });
    // The controller ends the program's loop itself at the planned time.
    QCOMPARE(runProgramLoop(15000), 0);
    const qint64 endedAt = mark.elapsed();
    // The end is planned 3000 ms after the update; the range leaves one second before it and three
    // after it for delays.
    QVERIFY2(endedAt >= 2000 && endedAt < 6000, qPrintable(QString::number(endedAt)));

    QStringList texts;
    for (const auto &shown : qAsConst(informations))
        texts.append(shown.first);
    // An empty warning text shows no empty message: the closing message is then the only one.
    if (warningText.isEmpty()) {
        QCOMPARE(texts, QStringList{disconnectedText});
    } else {
        QCOMPARE(texts, (QStringList{warningText, disconnectedText}));
        // With a lead time the warning comes about that long before the end;
        // without one, at the end itself.
        const qint64 before = informations.last().second - informations.first().second;
        // With a lead of two seconds the warning is due near 1000 ms and the end near 3000 ms, a
        // gap of about 2000. Without a lead both come together, so the gap stays under 1000.
        if (lead == QLatin1String("NULL"))
            QVERIFY2(before < 1000, qPrintable(QString::number(before)));
        else
            QVERIFY2(before > 1000 && before < 3000, qPrintable(QString::number(before)));
    }
    // Uses the id saved at the start, so the check does not depend on what the controller holds
    // once its session is over.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users WHERE id = %1").arg(id)),
             QStringList{QStringLiteral("0")});
    // A check still running after the end would go on working for a session that no longer has a
    // row.
    QVERIFY(!controller->getActiveUsersCheckTimer()->isActive());
    QVERIFY(!controller->disconnection()->isActive());
    controller->destroy();
}

void TestAppSession::rowAfterTheWindow_data()
{
    // Prepared in the login window's wait, the row may wait for the main
    // window; unprepared it is written with the start as before. A session
    // ended before its row was written writes it at its end, then takes it
    // away as any session does.
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("endsFirst");
    QTest::newRow("prepared: written later") << true << false;
    QTest::newRow("prepared, ended before the write") << true << true;
    QTest::newRow("not prepared: written at once") << false << false;
}

void TestAppSession::rowAfterTheWindow()
{
    QFETCH(bool, prepared);
    QFETCH(bool, endsFirst);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    const auto rows = [this] { return db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")); };
    // The id sequence moves on with each inserted row and does not go back when the row is
    // deleted, so it shows a write that the row count can no longer show. A fresh sequence reads 1
    // both before and after its first number, so the comparison needs a row written earlier, as
    // the preceding case does.
    const auto written = [this] {
        return db.query(QStringLiteral("SELECT last_value FROM s_content.dict_active_users_id_seq")).value(0);
    };
    const QString mode = globalProjectSettings.getModeAuthorization();
    const auto modeBack = qScopeGuard([mode] { globalProjectSettings.setModeAuthorization(mode); });
    if (prepared) {
        globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
        controller->prepareActiveUser();
    }
    // Read after the preparation and before the start, so that just the writes from here on count.
    const QString before = written();
    QVERIFY(controller->initFinishedRowLater());
    // The row is put off only for a prepared session; otherwise this call has written it already
    // and nothing is pending.
    QCOMPARE(controller->isActiveUserPending(), prepared);
    QCOMPARE(rows(), QStringList{prepared ? QStringLiteral("0") : QStringLiteral("1")});
    if (endsFirst) {
        QVERIFY(controller->destroy());
        // The row was inserted and deleted within destroy(): the sequence has moved although the
        // table is empty.
        QVERIFY(written() != before);
        QCOMPARE(rows(), QStringList{QStringLiteral("0")});
        QVERIFY(!controller->isActiveUserPending());
        return;
    }
    controller->writePendingActiveUser();
    QVERIFY(!controller->isActiveUserPending());
    QCOMPARE(rows(), QStringList{QStringLiteral("1")});
    // The late row must still carry the user who logged in.
    QCOMPARE(rowValue(QStringLiteral("user_id")), QString::number(globalProjectSettings.getUser().id));
    // The periodic check belongs to a written row, so it must be running after the late write as
    // after a normal start.
    QVERIFY(controller->getActiveUsersCheckTimer()->isActive());
    // Written once: a second call finds nothing due.
    controller->writePendingActiveUser();
    QCOMPARE(rows(), QStringList{QStringLiteral("1")});
    QVERIFY(controller->destroy());
    QCOMPARE(rows(), QStringList{QStringLiteral("0")});
}

void TestAppSession::modeAppWithLoginServer_data()
{
    QTest::addColumn<bool>("listShown");
    QTest::newRow("the list shown") << true;
    // The server sends no login: the client still logs in with the one typed.
    QTest::newRow("the list hidden") << false;
}

void TestAppSession::modeAppWithLoginServer()
{
    QFETCH(bool, listShown);
    QVERIFY(showUserList(listShown));
    // The other login tests expect the list to be shown, so the option goes back even after a
    // failed check.
    auto shownAgain = qScopeGuard([] { showUserList(true); });
    // A login server (here in this process, on the connection the program
    // still holds) hands accepted clients the database account set for
    // them; the client's dialogue is asked again after a refused password,
    // until an accepted user, and the program then connects with that
    // account.
    QVERIFY(db.runSql(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zv_login_client') "
                                     "THEN CREATE ROLE zv_login_client LOGIN PASSWORD 'client-secret'; END IF; END $$")));
    const quint16 port = zvtest::freePort();
    // Set before the server's init(), and to the same port as the address given to the client
    // below.
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    LoginServer loginServer;
    loginServer.setClientAccount(QStringLiteral("zv_login_client"), QStringLiteral("client-secret"));
    QVERIFY(loginServer.init());

    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QStringLiteral("127.0.0.1:%1").arg(port));
    // With no account in the settings, the name and password for the connection can come from the
    // login server alone.
    globalProjectSettings.setDbUserName(QString());
    globalProjectSettings.setDbPassword(QString());
    controller->dialogue = true;
    controller->dialogueCalls = 0;
    // "guess" is refused and the second password accepted, which makes the two dialogue rounds
    // checked below.
    controller->passwords = QStringList{QStringLiteral("guess"), demoPassword};
    criticalTexts.clear();
    const bool opened = controller->openDB();
    controller->dialogue = false;
    const QString addr = globalProjectSettings.getLoginServerAddr();
    // Made before the first check, so a failure still restores the settings and the connection. It
    // is declared after the login server and so runs before the server is destroyed, while the
    // client can still close its connection. The address is captured by value because the setting
    // is cleared here.
    auto restore = qScopeGuard([this, addr] {
        usersHelper->close(addr);
        globalProjectSettings.setLoginServerAddr(QString());
        globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
        globalProjectSettings.setDbUserName(server.user);
        globalProjectSettings.setDbPassword(server.password);
        objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), 0);
        QString error;
        QVERIFY2(reopen(&error), qPrintable(error));
    });
    QVERIFY2(opened, qPrintable(criticalTexts.join(QLatin1Char('\n'))));
    // One call for each password: no round is repeated and none follows the accepted one.
    QCOMPARE(controller->dialogueCalls, 2);
    if (listShown)
        QCOMPARE(controller->appUsersNow(),
                 (QStringList{QStringLiteral("admin"), QStringLiteral("ivanov"), QStringLiteral("storekeeper")}));
    else
        QVERIFY(controller->appUsersNow().isEmpty());
    // The id is that of the application user who logged in, while the user name is the database
    // account received from the login server.
    QCOMPARE(controller->newUserNow().id, quint64(1));
    QCOMPARE(controller->newUserNow().userName, QStringLiteral("zv_login_client"));
    // Asks the database itself who is connected, which proves more than the stored settings would.
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(query.exec(QStringLiteral("SELECT session_user")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("zv_login_client"));
    // Releases the result before reopen() closes the connection under it.
    query.clear();
    QVERIFY(criticalTexts.isEmpty());
    // The accepted user ended the use of the login server.
    QVERIFY(!usersHelper->hasLoginClient());

    // A cancelled dialogue: false, and the program's connection is not
    // replaced.
    QString error;
    // Back to the test server's account first, so that a connection wrongly replaced after the
    // cancelled dialogue would show another user.
    QVERIFY2(reopen(&error), qPrintable(error));
    controller->dialogue = true;
    controller->passwords.clear();
    QVERIFY(!controller->openDB());
    controller->dialogue = false;
    QSqlQuery still(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(still.exec(QStringLiteral("SELECT session_user")) && still.next());
    QCOMPARE(still.value(0).toString(), server.user);
}

void TestAppSession::modeOs()
{
    // The operating-system account of the process is the login; the
    // password stays empty, so the account is meant to be proved by the
    // server on the local socket (trust or peer authentication there).
    const QString socketDir = qEnvironmentVariable("ZV_TEST_DB_DIR");
    // Peer authentication works on a local socket only, and the PostgreSQL client takes a host
    // name that is a directory path as the place of that socket.
    if (socketDir.isEmpty())
        QSKIP("the server's socket directory is not given (ZV_TEST_DB_DIR)");
    const UserInfo osUser = controller->getOSUser();
    QVERIFY(!osUser.userName.isEmpty());
    QCOMPARE(osUser.appName, osUser.userName);
    QVERIFY(osUser.password.isEmpty());
    QCOMPARE(osUser.id, quint64(0));
    const QString role = osUser.userName;
    QVERIFY(db.runSql(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                                     "EXECUTE format('CREATE ROLE %I LOGIN', %1); END IF; END $$")
                          .arg(QStringLiteral("'") + QString(role).replace(QLatin1String("'"), QLatin1String("''")) +
                               QStringLiteral("'"))));

    // Closed first, so that the checks below see a connection made in mode "os".
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    globalProjectSettings.setModeAuthorization(QStringLiteral("os"));
    globalProjectSettings.setDbHostName(socketDir);
    // The settings name a different account on purpose: the session must still belong to the
    // operating-system user.
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(server.password);
    criticalTexts.clear();
    const bool opened = controller->openDB();
    // Put back before the result is checked, so a failure does not leave the socket directory or
    // the mode to the next test.
    globalProjectSettings.setDbHostName(server.host);
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    QVERIFY2(opened, qPrintable(criticalTexts.join(QLatin1Char('\n'))));
    QCOMPARE(controller->newUserNow().userName, role);
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(query.exec(QStringLiteral("SELECT session_user")) && query.next());
    QCOMPARE(query.value(0).toString(), role);
    query.clear();
    QString error;
    QVERIFY2(reopen(&error), qPrintable(error));
}

void TestAppSession::loginServerOverTls()
{
    // The directory and the files in it are removed at the end of this function, so the paths must
    // not be used later.
    QTemporaryDir certDir;
    QString certificateFile;
    QString keyFile;
    QVERIFY2(zvnettest::makeCertificate(certDir.path(), &certificateFile, &keyFile), "openssl failed");
    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    LoginServer loginServer;
    // Nothing connects to the database with this account here; it just has to come back unchanged
    // in the answer, so no such role is created.
    loginServer.setClientAccount(QStringLiteral("zv_client"), QStringLiteral("client-secret"));
    loginServer.setTls(certificateFile, keyFile);
    QVERIFY(loginServer.init());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);

    // The users helper's client, trusting the server's certificate.
    usersHelper->close(address);
    usersHelper->setLoginServerTls(true, QSslCertificate::fromPath(certificateFile));
    QStringList users;
    QVariantMap params;
    QVERIFY(showUserList(true));
    usersHelper->getUsers(address, users, params);
    // The server's option travels with the list, so the client can tell a hidden list from one
    // without logins.
    QCOMPARE(params.value(QStringLiteral("hideUserList")), QVariant(false));
    QCOMPARE(users, (QStringList{QStringLiteral("admin"), QStringLiteral("ivanov"), QStringLiteral("storekeeper")}));
    UserInfo typed;
    typed.appName = QStringLiteral("admin");
    typed.password = demoPassword;
    const UserInfo accepted = usersHelper->checkUser(typed, QStringLiteral("app"), address, QString(), true);
    QCOMPARE(accepted.id, quint64(1));
    QCOMPARE(accepted.userName, QStringLiteral("zv_client"));
    // Closed before TLS is turned off, because the helper is shared and the next test talks to its
    // server in clear.
    usersHelper->close(address);
    usersHelper->setLoginServerTls(false);

    // A client in clear, or one that does not trust the certificate, gets
    // no answer at all.
    for (const bool tls : {false, true}) {
        LoginClient client;
        // No answer is expected, so each round would otherwise last as long as the client's normal
        // timeout.
        client.setTimeoutSeconds(2);
        client.setTls(tls);
        // The refusal does not show in init(), which succeeds in both rounds; it shows in the
        // empty list. The option still shows the list, so empty here means that no answer came.
        QVERIFY(client.init(QStringLiteral("127.0.0.1")));
        QVERIFY(client.getUsers().isEmpty());
        client.destroy();
    }
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), 0);
}

void TestAppSession::loginLeavesNoSecretInTheLog()
{
    // A login of mode "app" through the login server, a wrong password
    // first, with everything logged: neither typed password nor the
    // database account's password (plain or in the encoding of the login
    // answer) reaches any log line.
    QVERIFY(db.runSql(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zv_login_client') "
                                     "THEN CREATE ROLE zv_login_client LOGIN PASSWORD 'client-secret'; END IF; END $$")));
    // Unusual enough that a match in the log can hardly be chance.
    const QString wrongPassword = QStringLiteral("неверный-Guess-42");
    const QString accountPassword = QStringLiteral("client-secret");
    QStringList lines;
    auto shown = connect(systemUtils, &SystemUtils::showLogMessageInGui, this,
                         [&lines](QString text) { lines.append(text); });
    const int savedLevel = logLevel;
    // Silent mode keeps the flood of lines off standard error, while the signal that fills the
    // list is still sent.
    logSilentMode = true;
    Log::setLogLevel(Log::MaximumWithDebug | Log::NetFullCommands);

    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    // On the heap, so that it can be deleted at a set point: after the client has closed and
    // before the default connection is replaced.
    auto *loginServer = new LoginServer();
    loginServer->setClientAccount(QStringLiteral("zv_login_client"), accountPassword);
    QVERIFY(loginServer->init());
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QStringLiteral("127.0.0.1:%1").arg(port));
    globalProjectSettings.setDbUserName(QString());
    globalProjectSettings.setDbPassword(QString());
    controller->dialogue = true;
    controller->dialogueCalls = 0;
    controller->passwords = QStringList{wrongPassword, demoPassword};
    const bool opened = controller->openDB();
    controller->dialogue = false;
    // Lets late lines of both sides arrive while the level is still high and the list is still
    // connected.
    QTest::qWait(200);
    QCoreApplication::processEvents();

    // From here to reopen() everything is put back before the login's result is looked at, because
    // a failed check returns at once.
    Log::setLogLevel(savedLevel);
    logSilentMode = false;
    disconnect(shown);
    const QString addr = globalProjectSettings.getLoginServerAddr();
    usersHelper->close(addr);
    delete loginServer;
    globalProjectSettings.setLoginServerAddr(QString());
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(server.password);
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), 0);
    QString error;
    QVERIFY2(reopen(&error), qPrintable(error));

    QVERIFY(opened);
    QCOMPARE(controller->dialogueCalls, 2);
    // The log did see the login commands.
    QVERIFY(lines.filter(QStringLiteral("CheckUser")).size() >= 2);
    // The account's password is looked for in its encoded form as well, since that is how the
    // login answer carries it and a search for the plain text would miss it.
    for (const QString &secret : {demoPassword, wrongPassword, accountPassword, UsersHelper::encodeString(accountPassword)}) {
        const QStringList leaks = lines.filter(secret);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.value(0)));
    }
}

// Starts the tests with a QCoreApplication, which provides the event loop that runProgramLoop()
// runs and needs no display.
QTEST_GUILESS_MAIN(TestAppSession)
#include "tst_db_appsession.moc"
