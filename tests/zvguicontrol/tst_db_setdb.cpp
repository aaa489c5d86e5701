// The database field of the login window in mode "app": choosing another
// database of the list reconnects the program's connection to it at once
// and offers its users; a database that cannot be reached is refused with
// an error and the connection stays on the database it had, working; no
// choice loops on a reconnection. Two throwaway demo databases, told apart
// by a login that only the second has.
#include "guicontroltestenv.h"

#include "dbutils.h"
#include "objectguihelper/objectguihelper.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The database the program's default connection is on, asked through it.
QString currentDatabase()
{
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    QString name;
    if (dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT current_database()"), query, false,
                                         DBUtils::defaultConnectionName)
        && query.next())
        name = query.value(0).toString();
    else
        name = query.lastError().text();
    dbUtils->clearQuery(query, DBUtils::defaultConnectionName);
    return name;
}

DbSettings entry(const QString &name, const QString &database, int port)
{
    DbSettings settings;
    settings.dbName = name;
    settings.hostName = globalProjectSettings.getDbHostName();
    settings.port = port;
    settings.databaseName = database;
    return settings;
}

} // namespace

class TestSetDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aChoiceInModeAppReconnects();

private:
    zvtest::TestDatabase first{QStringLiteral("zvsetdb1")};
    zvtest::TestDatabase second{QStringLiteral("zvsetdb2")};
    TestGuiController *controller = nullptr;
};

void TestSetDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(second, true, &error), qPrintable(error));
    // Only the second database knows this login, and it shows its list.
    QVERIFY2(second.runSql(QStringLiteral("INSERT INTO s_content.dict_users (id, name, login, is_admin) "
                                          "VALUES (6901, 'Второй Склад', 'second_only', false)"),
                           &error),
             qPrintable(error));
    QVERIFY2(second.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = 'false' "
                                          "WHERE alias = 'СкрыватьСписокПользователей'; "
                                          "UPDATE s_meta.t_option SET default_value = 'false' "
                                          "WHERE alias = 'СкрыватьСписокПользователей'"),
                           &error),
             qPrintable(error));
    controller = zvguicontroltest::startUp(first, &error);
    QVERIFY2(controller, qPrintable(error));
}

void TestSetDb::cleanupTestCase()
{
    if (controller) {
        controller->clearWindows();
        // The shutdown writes to the database of the last successful
        // choice: it ends (no reconnection loop on the default connection).
        controller->destroy();
        controller->destroyFinished();
    }
}

void TestSetDb::aChoiceInModeAppReconnects()
{
    const QString mode = globalProjectSettings.getModeAuthorization();
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    globalProjectSettings.setLoginServerAddr(QString());
    controller->newUserRef().userName = globalProjectSettings.getDbUserName();
    controller->newUserRef().password = globalProjectSettings.getDbPassword();
    const int port = globalProjectSettings.getDbPort();
    controller->dbsRef() = {entry(QStringLiteral("Первая"), first.name(), port),
                            entry(QStringLiteral("Вторая"), second.name(), port),
                            entry(QStringLiteral("Недоступная"), QStringLiteral("zv_no_such_database"), port)};
    controller->currentDbRef() = QStringLiteral("Первая");
    QCOMPARE(currentDatabase(), first.name());

    controller->showLoginWindow();
    ObjectWidget *window = controller->getLoginWindow();
    QVERIFY(window);
    ObjectWidget *login =
        objectGuiHelper->getObjectWidgetByName(window, QStringLiteral("*"), QStringLiteral("ПолеВводаЛогина"));
    ObjectWidget *button =
        objectGuiHelper->getObjectWidgetByName(window, QStringLiteral("*"), QStringLiteral("КнопкаВхода"));
    QVERIFY(login && button && button->getWidget());
    const auto logins = [login] { return login->getValue(QStringLiteral("fieldEditItems"), QString()).toString(); };
    zvguicontroltest::MessageRecorder recorder;

    // The second database: connected to it, its users offered.
    controller->setDb(QStringLiteral("Вторая"));
    QCOMPARE(currentDatabase(), second.name());
    QCOMPARE(globalProjectSettings.getDbDatabaseName(), second.name());
    QVERIFY2(logins().contains(QStringLiteral("second_only")), qPrintable(logins()));
    QVERIFY(button->getWidget()->isEnabled());
    QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errors.join(QLatin1Char('\n'))));

    // A database that does not exist: refused at once with the server's
    // reason (no question of reconnecting, so no tries after one), the
    // login disabled, and the connection still the second's.
    controller->setDb(QStringLiteral("Недоступная"));
    QVERIFY2(recorder.questions.isEmpty(), qPrintable(recorder.questions.join(QLatin1Char('\n'))));
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY2(recorder.errors.first().contains(QStringLiteral("zv_no_such_database")),
             qPrintable(recorder.errors.first()));
    QVERIFY(!button->getWidget()->isEnabled());
    QCOMPARE(logins(), QStringLiteral("evl"));
    QCOMPARE(currentDatabase(), second.name());
    QVERIFY(recorder.questions.isEmpty());

    // Back to the first: its users, and the login enabled again.
    controller->setDb(QStringLiteral("Первая"));
    QCOMPARE(currentDatabase(), first.name());
    QVERIFY(button->getWidget()->isEnabled());
    QCOMPARE(recorder.errors.size(), 1);
    QVERIFY(recorder.questions.isEmpty());

    controller->hideLoginWindow();
    controller->dbsRef().clear();
    globalProjectSettings.setModeAuthorization(mode);
}

// A successful choice writes the user's own database list into his program
// data: that goes to a directory of this run, not the account's.
int main(int argc, char *argv[])
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    TestSetDb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_setdb.moc"
