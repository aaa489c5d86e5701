// Rights that change while a user works: the demo's storekeeper has his
// program's session open (the controller with its session row, the rights
// in the security helper and the translator) while the administrator, on a
// session of his own, takes rights, roles, the validity window or the
// password away. The storekeeper's program reads his rights again at the
// announcement; an account that no longer lets him in ends his session as
// a deleted user's is ended.
#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "passworddigest.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "translator.h"

#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

const QString demoPassword = QStringLiteral("демо-Pass 7");
const QString disconnectedText = QStringLiteral("Вы были отключены от базы администратором");
const quint64 storekeeperId = 2;

class TestController : public BaseAppController
{
public:
    TestController()
        : BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                            QStringLiteral("zvrightschangetest"), QStringLiteral("s_content_meta"))
    {
    }
};

// The storekeeper's list of organisations as his program reads it: a meta
// query under his rights (the translator's). -1: refused.
int organisationsHeSees()
{
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT Организации.Наименование AS Наименование FROM Справочник.Организации AS Организации"),
        QueryExecutor::QueryParams(1, 1), false, QueryBindValueList(), QueryBindValueList(), false, false,
        DBUtils::defaultConnectionName);
    return result.result ? int(result.records.size()) : -1;
}

// The same list as his program's window shows it: the organisations' data
// unit refreshed (a list's "Обновить").
int organisationsListed()
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 1002),
                                                                ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return -1;
    unit->refresh(true);
    const int rows = unit->getDataItemsCount();
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return rows;
}

// His writes of the order З-0001 (of his organisation): a meta query's
// UPDATE and the guarded write of the record form. True when it went.
bool metaWriteOfHisOrder(const QString &number)
{
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("UPDATE Заказы SET Номер = :number WHERE Код = 1"), QueryExecutor::QueryParams(0), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("number"), number)}, QueryBindValueList(), false, false,
        DBUtils::defaultConnectionName);
    return result.result && result.rowsAffected == 1;
}

bool guardedWriteOfHisOrder(const QString &number)
{
    const ObjectHelper::ObjectInfo orders(QStringLiteral("function_table"), 1006);
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return false;
    if (!unit->isRefreshed())
        unit->refresh(false);
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(true)) {
        if (field.fieldMetaAlias != QStringLiteral("Номер"))
            continue;
        field.currentValue = number;
        fields.append(field);
    }
    const ObjectOperationResult updated = objectDataHelper->updateObject(unit->getDataPurpose(), 1, fields, false);
    const bool written = !fields.isEmpty() && updated.result == QLatin1String("SUCCESS");
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return written;
}

const char *organisationsAndOrders = "id_role = 2 AND nameentity IN ('dict_organizations', 'func_orders')";

} // namespace

class TestRightsChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rightsTakenAwayHoldAtTheAnnouncement();
    void anAccountThatNoLongerLetsInEndsItsSession_data();
    void anAccountThatNoLongerLetsInEndsItsSession();
    void theSessionsOwnAccountIsAskedWhileActingAsAnother();

private:
    // The storekeeper logged in (mode "app"), his rights read as at the
    // login, his session registered; the check's period long, so that only
    // an announcement acts in time (unless the test shortens it).
    void startStorekeepersSession(int checkPeriodMs = 600000);
    void restoreStorekeeper();

    zvtest::TestDatabase db{QStringLiteral("zvrights")};
    TestController *controller = nullptr;
    QStringList informations;
    // What the storekeeper's statements got while the message of the
    // session's end was shown (a modal box: the program's timers, a
    // list's refresh still run): rows of his organisations list, -1 when
    // refused; whether his meta write of his order went.
    int listedAtTheMessage = -2;
    bool wroteAtTheMessage = false;
};

void TestRightsChange::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    logLevel = 0x000f0000;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    controller = new TestController();
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    QVERIFY(controller->openDB());
    appcontroltest::startHelpers();
    securityHelper = new SecurityHelper();
    // The guarded writes, as the program installs them.
    securityHelper->init();
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text, QString, QString, QString, int, int type) {
                if (type != 1)
                    return;
                informations.append(text);
                if (text == disconnectedText) {
                    listedAtTheMessage = organisationsHeSees();
                    wroteAtTheMessage = metaWriteOfHisOrder(QStringLiteral("З-0001м"));
                }
            });
    // The storekeeper's rights as the demo gives them, put back after each
    // test; the demo's order 1 not committed, so that his writes of it are
    // judged by his record rights alone.
    QVERIFY(db.runSql(QStringLiteral("CREATE TABLE public.storekeepers_rights AS SELECT * FROM "
                                     "s_service.access_objects WHERE id_role = 2;"
                                     "UPDATE s_content.func_orders SET committed = false WHERE id = 1")));
}

void TestRightsChange::cleanupTestCase()
{
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

void TestRightsChange::init()
{
    informations.clear();
    listedAtTheMessage = -2;
    wroteAtTheMessage = false;
}

void TestRightsChange::startStorekeepersSession(int checkPeriodMs)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = storekeeperId;
    user.appName = QStringLiteral("storekeeper");
    globalProjectSettings.setUser(user);
    globalProjectSettings.setModeAuthorization(QStringLiteral("app"));
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
    objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), checkPeriodMs);
    controller->getActiveUsersCheckTimer()->setInterval(0);
    QVERIFY(controller->initFinished());
    QVERIFY(controller->getActiveUserId() != 0);
    QTRY_COMPARE(controller->getActiveUsersCheckTimer()->interval(), checkPeriodMs);
}

void TestRightsChange::restoreStorekeeper()
{
    QVERIFY(db.runSql(QStringLiteral(
        "DELETE FROM s_service.access_objects WHERE id_role = 2;"
        "INSERT INTO s_service.access_objects OVERRIDING SYSTEM VALUE SELECT * FROM public.storekeepers_rights;"
        "INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (2, 2) ON CONFLICT DO NOTHING;"
        "UPDATE s_content.dict_users SET active_till = NULL, active_from = NULL WHERE id = 2;"
        "UPDATE s_content.func_orders SET number = 'З-0001' WHERE id = 1;")));
}

// The administrator takes the storekeeper's role's rights on "Организации"
// and "Заказы" away: the decisions of his program, his list refreshed, his
// meta queries and his writes (a meta query's and the record form's
// guarded one) follow at the announcement, before the check's next round,
// and so does the right given back; his session goes on (he still holds
// his role).
void TestRightsChange::rightsTakenAwayHoldAtTheAnnouncement()
{
    startStorekeepersSession();
    const auto end = qScopeGuard([this] {
        restoreStorekeeper();
        controller->destroy();
    });
    QVERIFY(securityHelper->isAccessCurrentUserToEntity(QStringLiteral("dict_organizations"), QStringLiteral("SELECT")));
    QCOMPARE(organisationsHeSees(), 2);
    QCOMPARE(organisationsListed(), 2);
    QVERIFY(metaWriteOfHisOrder(QStringLiteral("З-0001а")));
    QVERIFY(guardedWriteOfHisOrder(QStringLiteral("З-0001б")));

    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE %1")
                          .arg(QLatin1String(organisationsAndOrders))));
    QTRY_VERIFY_WITH_TIMEOUT(
        !securityHelper->isAccessCurrentUserToEntity(QStringLiteral("dict_organizations"), QStringLiteral("SELECT")),
        10000);
    QVERIFY(organisationsHeSees() <= 0);
    QVERIFY(organisationsListed() <= 0);
    QVERIFY(!metaWriteOfHisOrder(QStringLiteral("З-0001в")));
    QVERIFY(!guardedWriteOfHisOrder(QStringLiteral("З-0001г")));
    QCOMPARE(db.query(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")).value(0),
             QStringLiteral("З-0001б"));
    QVERIFY(controller->getActiveUsersCheckTimer()->isActive());
    QVERIFY(informations.isEmpty());

    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_service.access_objects OVERRIDING SYSTEM VALUE SELECT * FROM "
                                     "public.storekeepers_rights WHERE %1")
                          .arg(QLatin1String(organisationsAndOrders))));
    QTRY_VERIFY_WITH_TIMEOUT(
        securityHelper->isAccessCurrentUserToEntity(QStringLiteral("dict_organizations"), QStringLiteral("SELECT")),
        10000);
    QCOMPARE(organisationsHeSees(), 2);
    QCOMPARE(organisationsListed(), 2);
    QVERIFY(guardedWriteOfHisOrder(QStringLiteral("З-0001д")));
}

// An account that no longer lets the storekeeper in ends his session as
// the deletion of his user does: the administrator's message, the
// program's loop ended with 0; from the moment the end is decided his
// statements are refused (the message is a modal box, under which the
// program's timers still run). Announced, it ends before the check's next
// round (a period of ten minutes); a change no notification told (the
// administrator's triggers off) ends it at the next round of the check.
void TestRightsChange::anAccountThatNoLongerLetsInEndsItsSession_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("checkPeriodMs");
    QTest::newRow("his roles taken away") << "DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2" << 600000;
    QTest::newRow("validity window closed")
        << "UPDATE s_content.dict_users SET active_till = now() - interval '1 day' WHERE id = 2" << 600000;
    QTest::newRow("validity window not yet begun")
        << "UPDATE s_content.dict_users SET active_from = now() + interval '1 day' WHERE id = 2" << 600000;
    QTest::newRow("password changed")
        << QStringLiteral("UPDATE s_content.dict_users SET password_hash = '%1' WHERE id = 2")
               .arg(zvnet::passwordDigest(QStringLiteral("new-Pass 8")))
        << 600000;
    QTest::newRow("password changed unannounced")
        << QStringLiteral("BEGIN; SET LOCAL session_replication_role = replica; "
                          "UPDATE s_content.dict_users SET password_hash = '%1' WHERE id = 2; COMMIT")
               .arg(zvnet::passwordDigest(QStringLiteral("new-Pass 9")))
        << 1000;
}

void TestRightsChange::anAccountThatNoLongerLetsInEndsItsSession()
{
    QFETCH(QString, change);
    QFETCH(int, checkPeriodMs);
    const QString formerDigest =
        db.query(QStringLiteral("SELECT password_hash FROM s_content.dict_users WHERE id = 2")).value(0);
    startStorekeepersSession(checkPeriodMs);
    const auto end = qScopeGuard([this, formerDigest] {
        restoreStorekeeper();
        db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = '%1' WHERE id = 2").arg(formerDigest));
        controller->destroy();
        objectHelper->setOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), 60000);
    });
    // Another user's row changed ends nothing.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = '%1' WHERE id = 1")
                          .arg(zvnet::passwordDigest(demoPassword))));
    // The program's own event loop: the controller ends it as a program's.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, [] { QCoreApplication::exit(7); });
    fallback.start(20000);
    QTimer::singleShot(0, this, [this, change] { QVERIFY(db.runSql(change)); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(informations, QStringList{disconnectedText});
    QVERIFY(!controller->getActiveUsersCheckTimer()->isActive());
    QVERIFY2(listedAtTheMessage <= 0, qPrintable(QString::number(listedAtTheMessage)));
    QVERIFY(!wroteAtTheMessage);
    QCOMPARE(db.query(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")).value(0),
             QStringLiteral("З-0001"));
}

// The program acts as another user for a while (the tasks procedure runs
// a task's scripts as its setting's author): a change announced meanwhile
// is judged by the account of the session's own user, not the author's,
// whose password and roles are others; the session goes on, and the
// rights read are the current user's.
void TestRightsChange::theSessionsOwnAccountIsAskedWhileActingAsAnother()
{
    startStorekeepersSession();
    const UserInfo storekeeper = globalProjectSettings.getUser();
    const auto end = qScopeGuard([this, storekeeper] {
        globalProjectSettings.setUser(storekeeper);
        restoreStorekeeper();
        controller->destroy();
    });
    UserInfo author = storekeeper;
    author.id = 1;
    author.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(author);
    securityHelper->refreshAccessInfo();
    const quint64 generation = Translator::accessGeneration();
    // A change of rights, and one of the author's own row.
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                     "'dict_stores'")));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = name WHERE id = 1")));
    QTRY_VERIFY_WITH_TIMEOUT(Translator::accessGeneration() > generation + 1 || !informations.isEmpty(), 10000);
    QVERIFY2(informations.isEmpty(), qPrintable(informations.join(QLatin1Char('|'))));
    QVERIFY(controller->getActiveUsersCheckTimer()->isActive());
    QVERIFY(securityHelper->isCurrentUserSuperUser());
}

QTEST_GUILESS_MAIN(TestRightsChange)
#include "tst_db_rightschange.moc"
