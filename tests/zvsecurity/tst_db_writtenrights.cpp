// Rights asked where the data is written: the demo's storekeeper, with his
// rights loaded into the security helper and the translator, writes through
// every road that is not the record form (meta queries, the guarded writers
// that imports and scripts use) and must meet the same rights there.
#include "securityhelper.h"
#include "securitytestenv.h"

#include "objectdatahelper.h"
#include "passworddigest.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translator.h"
#include "usersettings.h"

#include <QScopeGuard>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;
using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;
const ObjectInfo orders(QStringLiteral("function_table"), 1006);
const ObjectInfo orderLines(QStringLiteral("part_table"), 1007);
const ObjectInfo goods(QStringLiteral("dict_table"), 1003);
const ObjectInfo openDocuments(QStringLiteral("dict_table"), 103);
const ObjectInfo uploads(QStringLiteral("dict_table"), 104);
const ObjectInfo userLog(QStringLiteral("dict_table"), 1808);
const ObjectInfo userRoles(QStringLiteral("part_table"), 7401);
const ObjectInfo users(QStringLiteral("dict_table"), 1001);

void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

QueryResult run(const QString &text)
{
    return queryExecutor->execQuery(text, QueryParams(1, 1), false, QueryBindValueList(), QueryBindValueList(), false,
                                    false, DBUtils::defaultConnectionName);
}

} // namespace

using zvsecuritytest::fieldsWith;
using zvsecuritytest::purposeOf;

class DbWrittenRightsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QString value(const QString &sql) { return m_db.query(sql).value(0); }

    // A user's name, password and salt as stored, as the SET list that
    // puts them back.
    QString storedUserRow(quint64 id)
    {
        return value(QStringLiteral(
                         "SELECT 'name = ' || quote_literal(name) || ', password_hash = ' || quote_nullable(password_hash) "
                         "|| ', salt = ' || quote_nullable(salt) FROM s_content.dict_users WHERE id = %1")
                         .arg(id));
    }

    // The statement that lets the storekeepers' role read, add and change
    // users (but not delete them).
    static QString storekeepersWriteUsers()
    {
        return QStringLiteral("INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) "
                              "SELECT 2, a.id, 'dict_users', true FROM s_service.access_actions a "
                              "WHERE a.abbreviation IN ('SELECT', 'INSERT', 'UPDATE', 'VIEW', 'ADD', 'EDIT')");
    }

    // The storekeeper's commit rights on the orders become exactly those
    // listed (his DELETE right, with his organisation's filter, stays).
    void grantCommitRights(const QString &rights)
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "DELETE FROM s_service.access_objects o USING s_service.access_actions a "
                                 "WHERE o.id_action = a.id AND o.id_role = 2 AND o.nameentity = 'func_orders' "
                                 "AND a.abbreviation IN ('COMMIT', 'CANCELCOMMIT', 'EDITCOMMIT', 'DELETE');"
                                 "INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access) "
                                 "SELECT 2, a.id, CASE WHEN a.abbreviation = 'DELETE' THEN 1 END, 'func_orders', true "
                                 "FROM s_service.access_actions a WHERE a.abbreviation = ANY (string_to_array('%1', ','))")
                                 .arg(rights + QStringLiteral(",DELETE")),
                             &error),
                 qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvsecuritytest::initGlobals();
        QString error;
        QVERIFY2(zvsecuritytest::openDemoDatabase(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        securityHelper = new SecurityHelper();
        securityHelper->init();
    }

    void cleanupTestCase()
    {
        if (objectTranslator && securityHelper)
            logIn(adminId, QStringLiteral("admin"));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // COMMIT, CANCELCOMMIT and EDITCOMMIT are asked of every write of the
    // commit flag or of a committed record, on every road: a meta query
    // (UPDATE, INSERT, DELETE) and the guarded writers. Order 3 of his
    // organisation is stored committed or not before each case; a refused
    // write changes no order.
    void commitRightsOnEveryRoad_data()
    {
        QTest::addColumn<QString>("metaQuery"); // empty: the guarded writer of "operation"
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("storedCommitted");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("refusedFor"); // empty: the write passes

        const QVariantMap cancel{{"Зафиксирован", false}};
        const QVariantMap commit{{"Зафиксирован", true}};
        const QVariantMap edit{{"Номер", "изменён проведённый"}};
        const QVariantMap newCommitted{
            {"Номер", "З-0300"}, {"Дата", QDate(2026, 3, 1)}, {"Организация", 1}, {"Зафиксирован", true}};
        const QString cancelText = QStringLiteral("UPDATE Заказы SET Зафиксирован = FALSE WHERE Код = 3");
        const QString commitText = QStringLiteral("UPDATE Заказы SET Зафиксирован = TRUE WHERE Код = 3");
        const QString editText = QStringLiteral("UPDATE Заказы SET Номер = 'изменён проведённый' WHERE Код = 3");
        const QString insertText = QStringLiteral("INSERT INTO Заказы (Номер, Дата, Организация, Зафиксирован) "
                                                  "VALUES ('З-0300', '2026-03-01', 1, TRUE)");
        const QString deleteText = QStringLiteral("DELETE FROM Заказы WHERE Код = 3");

        for (const QString &road : {QStringLiteral("meta query"), QStringLiteral("guarded")}) {
            const bool meta = road == QLatin1String("meta query");
            auto row = [&](const char *name, const QString &text, const QString &operation, const QVariantMap &fields,
                           bool stored, const QString &rights, const QString &refused) {
                QTest::newRow(qPrintable(road + QStringLiteral(": ") + QLatin1String(name)))
                    << (meta ? text : QString()) << operation << fields << stored << rights << refused;
            };
            row("cancel without CANCELCOMMIT", cancelText, "update", cancel, true, "COMMIT", "CANCELCOMMIT");
            row("cancel with CANCELCOMMIT", cancelText, "update", cancel, true, "COMMIT,CANCELCOMMIT", "");
            row("edit committed without EDITCOMMIT", editText, "update", edit, true, "COMMIT,CANCELCOMMIT",
                "EDITCOMMIT");
            row("edit committed with EDITCOMMIT", editText, "update", edit, true, "EDITCOMMIT", "");
            row("edit uncommitted", editText, "update", edit, false, "", "");
            row("commit without COMMIT", commitText, "update", commit, false, "CANCELCOMMIT,EDITCOMMIT", "COMMIT");
            row("commit with COMMIT", commitText, "update", commit, false, "COMMIT", "");
            row("insert committed without COMMIT", insertText, "insert", newCommitted, false, "EDITCOMMIT", "COMMIT");
            row("insert committed with COMMIT", insertText, "insert", newCommitted, false, "COMMIT", "");
            row("delete committed without CANCELCOMMIT", deleteText, "delete", {}, true, "COMMIT,EDITCOMMIT",
                "CANCELCOMMIT");
            row("delete committed with CANCELCOMMIT", deleteText, "delete", {}, true, "CANCELCOMMIT", "");
            row("delete uncommitted", deleteText, "delete", {}, false, "", "");
        }
        // One statement over several orders, one of them committed (order
        // 1 of the demo): refused whole, order 3 unchanged as well.
        QTest::newRow("meta query: several rows, one committed")
            << QStringLiteral("UPDATE Заказы SET Номер = 'общий' WHERE Организация = 1") << "update"
            << QVariantMap() << false << "COMMIT,CANCELCOMMIT" << "EDITCOMMIT";
    }

    void commitRightsOnEveryRoad()
    {
        QFETCH(QString, metaQuery);
        QFETCH(QString, operation);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, storedCommitted);
        QFETCH(QString, rights);
        QFETCH(QString, refusedFor);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id <> 1;"
                                            "INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                            "committed) VALUES (3, 'З-0003', DATE '2026-02-03', 1, %1);"
                                            "SELECT setval('s_content.func_orders_id_seq', 10)")
                                 .arg(storedCommitted ? "true" : "false"),
                             &error),
                 qPrintable(error));
        grantCommitRights(rights);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString ordersDigest = QStringLiteral(
            "SELECT string_agg(id || ':' || number || ':' || committed, ',' ORDER BY id) FROM s_content.func_orders");
        const QString before = value(ordersDigest);

        bool written = false;
        QString message;
        if (!metaQuery.isEmpty()) {
            const QueryResult result = run(metaQuery);
            written = result.result && result.rowsAffected > 0;
            message = result.errorDetailStr + result.errorStr;
        } else {
            const QString purpose = purposeOf(orders);
            ObjectOperationResult result;
            if (operation == QLatin1String("update")) {
                result = objectDataHelper->updateObject(purpose, 3, fieldsWith(orders, fields), false);
            } else if (operation == QLatin1String("insert")) {
                quint64 id = 0;
                result = objectDataHelper->insertObject(purpose, id, fieldsWith(orders, fields), false);
            } else {
                result = objectDataHelper->deleteObject(purpose, 3, false);
            }
            written = result.result == QLatin1String("SUCCESS");
            message = result.errorMessage;
        }
        logIn(adminId, QStringLiteral("admin"));
        if (refusedFor.isEmpty()) {
            QVERIFY2(written, qPrintable(message));
            QVERIFY(value(ordersDigest) != before);
        } else {
            QVERIFY2(!written, qPrintable(value(ordersDigest)));
            QVERIFY2(message.contains(refusedFor), qPrintable(message));
            QCOMPARE(value(ordersDigest), before);
        }
    }

    // A line of a committed order is a part of a committed record: a
    // meta query or a guarded writer that changes, adds or deletes it asks
    // the order's EDITCOMMIT (a line moved out of a committed order too).
    // Order 3 of his organisation holds line 30, stored committed or not.
    void partRowsOfACommittedRecord_data()
    {
        QTest::addColumn<QString>("metaQuery"); // empty: the guarded writer of "operation"
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("storedCommitted");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("refused");

        const QString updateText = QStringLiteral("UPDATE СтрокиЗаказа SET Цена = 999 WHERE Код = 30");
        const QString insertText = QStringLiteral("INSERT INTO СтрокиЗаказа (Ссылка, ПорядковыйНомер, Номенклатура, "
                                                  "Количество, Цена) VALUES (3, 2, 2, 1, 5)");
        const QString deleteText = QStringLiteral("DELETE FROM СтрокиЗаказа WHERE Код = 30");
        for (const QString &road : {QStringLiteral("meta query"), QStringLiteral("guarded")}) {
            const bool meta = road == QLatin1String("meta query");
            for (const auto &op : {qMakePair(QStringLiteral("update"), updateText),
                                   qMakePair(QStringLiteral("insert"), insertText),
                                   qMakePair(QStringLiteral("delete"), deleteText)}) {
                auto row = [&](const char *name, bool stored, const QString &rights, bool refused) {
                    QTest::newRow(qPrintable(road + QStringLiteral(": ") + op.first + QStringLiteral(", ")
                                             + QLatin1String(name)))
                        << (meta ? op.second : QString()) << op.first << stored << rights << refused;
                };
                row("committed without EDITCOMMIT", true, "COMMIT,CANCELCOMMIT", true);
                row("committed with EDITCOMMIT", true, "EDITCOMMIT", false);
                row("uncommitted", false, "COMMIT", false);
            }
        }
        // A line of the committed order 1 moved into order 3.
        QTest::newRow("meta query: a line moved out of a committed order")
            << QStringLiteral("UPDATE СтрокиЗаказа SET Ссылка = 3 WHERE Ссылка = 1") << "update" << false
            << "COMMIT,CANCELCOMMIT" << true;
    }

    void partRowsOfACommittedRecord()
    {
        QFETCH(QString, metaQuery);
        QFETCH(QString, operation);
        QFETCH(bool, storedCommitted);
        QFETCH(QString, rights);
        QFETCH(bool, refused);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id <> 1;"
                                            "INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                            "committed) VALUES (3, 'З-0003', DATE '2026-02-03', 1, %1);"
                                            "INSERT INTO s_content.part_order_lines (id, link, serialNumber, goods, "
                                            "quantity, price) VALUES (30, 3, 1, 2, 1, 10);"
                                            "SELECT setval('s_content.func_orders_id_seq', 10);"
                                            "SELECT setval('s_content.part_order_lines_id_seq', 40)")
                                 .arg(storedCommitted ? "true" : "false"),
                             &error),
                 qPrintable(error));
        grantCommitRights(rights);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString linesDigest = QStringLiteral(
            "SELECT string_agg(id || ':' || link || ':' || price, ',' ORDER BY id) FROM s_content.part_order_lines");
        const QString before = value(linesDigest);
        bool written = false;
        QString message;
        if (!metaQuery.isEmpty()) {
            const QueryResult result = run(metaQuery);
            written = result.result && result.rowsAffected > 0;
            message = result.errorDetailStr + result.errorStr;
        } else {
            const QString purpose = purposeOf(orderLines);
            ObjectOperationResult result;
            if (operation == QLatin1String("update")) {
                result = objectDataHelper->updateObject(purpose, 30, fieldsWith(orderLines, {{"Цена", 999}}), false);
            } else if (operation == QLatin1String("insert")) {
                quint64 id = 0;
                result = objectDataHelper->insertObject(
                    purpose, id,
                    fieldsWith(orderLines, {{"Ссылка", 3}, {"ПорядковыйНомер", 2}, {"Номенклатура", 2},
                                            {"Количество", 1}, {"Цена", 5}}),
                    false);
            } else {
                result = objectDataHelper->deleteObject(purpose, 30, false);
            }
            written = result.result == QLatin1String("SUCCESS");
            message = result.errorMessage;
        }
        logIn(adminId, QStringLiteral("admin"));
        if (!refused) {
            QVERIFY2(written, qPrintable(message));
            QVERIFY(value(linesDigest) != before);
        } else {
            QVERIFY2(!written, qPrintable(value(linesDigest)));
            QVERIFY2(message.contains(QStringLiteral("EDITCOMMIT")), qPrintable(message));
            QCOMPARE(value(linesDigest), before);
        }
    }

    // The commit's own save: the record road writes the order committed
    // (asking COMMIT) and then its changed lines, in one transaction; the
    // lines pass without EDITCOMMIT. The next transaction's line write is
    // refused again.
    void theCommitsOwnSaveWritesItsLines()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id <> 1;"
                                            "INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                            "committed) VALUES (3, 'З-0003', DATE '2026-02-03', 1, false);"
                                            "INSERT INTO s_content.part_order_lines (id, link, serialNumber, goods, "
                                            "quantity, price) VALUES (30, 3, 1, 2, 1, 10);"
                                            "SELECT setval('s_content.part_order_lines_id_seq', 40)"),
                             &error),
                 qPrintable(error));
        grantCommitRights(QStringLiteral("COMMIT"));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString linesPurpose = purposeOf(orderLines);
        QVERIFY(dbUtils->startTransaction(DBUtils::defaultConnectionName));
        ObjectOperationResult saved =
            objectDataHelper->updateObject(purposeOf(orders), 3, fieldsWith(orders, {{"Зафиксирован", true}}), false);
        if (saved.result == QLatin1String("SUCCESS"))
            saved = objectDataHelper->updateObject(linesPurpose, 30, fieldsWith(orderLines, {{"Цена", 11}}), false);
        QueryResult meta;
        if (saved.result == QLatin1String("SUCCESS"))
            meta = run(QStringLiteral("UPDATE СтрокиЗаказа SET Количество = 4 WHERE Код = 30"));
        QVERIFY(dbUtils->commitTransaction(DBUtils::defaultConnectionName));
        QCOMPARE(saved.result, QStringLiteral("SUCCESS"));
        QVERIFY2(meta.result && meta.rowsAffected == 1, qPrintable(meta.errorDetailStr));
        const QueryResult later = run(QStringLiteral("UPDATE СтрокиЗаказа SET Количество = 5 WHERE Код = 30"));
        const ObjectOperationResult laterGuarded =
            objectDataHelper->updateObject(linesPurpose, 30, fieldsWith(orderLines, {{"Цена", 12}}), false);
        logIn(adminId, QStringLiteral("admin"));
        QVERIFY(!later.result || later.rowsAffected == 0);
        QCOMPARE(laterGuarded.result, QStringLiteral("FAIL"));
        QCOMPARE(value(QStringLiteral("SELECT committed || ':' || price || ':' || quantity FROM s_content.func_orders o "
                                      "JOIN s_content.part_order_lines l ON l.link = o.id WHERE l.id = 30")),
                 QStringLiteral("true:11.00:4"));
    }

    // The user log and the record locks are the platform's rows: no user
    // writes them by a meta query or a guarded writer, also with a right
    // given on them (a grant of INSERT on the log let any user plant login
    // failures that locked a machine out, a lock dated 2099 kept a record
    // closed for good, and a deleted lock let a second editor in). The
    // platform's own writes go whatever his rights.
    void platformTablesAreWrittenByThePlatformAlone_data()
    {
        QTest::addColumn<bool>("granted"); // every right on both tables given to his role
        QTest::newRow("as the demo grants") << false;
        QTest::newRow("with every right given") << true;
    }

    void platformTablesAreWrittenByThePlatformAlone()
    {
        QFETCH(bool, granted);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log; DELETE FROM s_content.dict_open_documents;"
                                            "INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, "
                                            "os_user, app_user, access_time) VALUES ('Номенклатура', 'u-1', 'admin-host', "
                                            "'admin', 'admin', now())"),
                             &error),
                 qPrintable(error));
        if (granted)
            QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) "
                                                "SELECT 2, a.id, e.entity, true FROM s_service.access_actions a CROSS JOIN "
                                                "(VALUES ('dict_user_log'), ('dict_open_documents')) e(entity) "
                                                "WHERE a.abbreviation IN ('INSERT', 'UPDATE', 'DELETE')"),
                                 &error),
                     qPrintable(error));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString digest = QStringLiteral(
            "SELECT (SELECT count(*) FROM s_content.dict_user_log) || '|' || (SELECT string_agg(host_name || ':' || "
            "access_time::text, ',') FROM s_content.dict_open_documents)");
        const QString before = value(digest);
        const QStringList metaQueries{
            QStringLiteral("INSERT INTO ЖурналДействийПользователей (ДатаИВремя, Действие, ИмяУзла) VALUES "
                           "('2099-01-01 00:00:00', 'Ошибка входа в систему', 'admin-host')"),
            QStringLiteral("UPDATE ЖурналДействийПользователей SET ИмяУзла = 'admin-host' WHERE Код > 0"),
            QStringLiteral("DELETE FROM ЖурналДействийПользователей WHERE Код > 0"),
            QStringLiteral("INSERT INTO ОткрытыеДокументы (ПсевдонимТаблицы, УуидЗаписиТаблицы, ИмяУзла, ВремяДоступа) "
                           "VALUES ('Номенклатура', 'u-2', 'storekeeper-host', '2099-01-01 00:00:00')"),
            QStringLiteral("UPDATE ОткрытыеДокументы SET ВремяДоступа = '2099-01-01 00:00:00' WHERE Код > 0"),
            QStringLiteral("DELETE FROM ОткрытыеДокументы WHERE Код > 0")};
        for (const QString &text : metaQueries) {
            const QueryResult result = run(text);
            QVERIFY2(!result.result, qPrintable(text));
            QVERIFY2(result.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(result.errorDetailStr));
        }
        const QString logPurpose = purposeOf(userLog);
        const QString locksPurpose = purposeOf(openDocuments);
        quint64 id = 0;
        QCOMPARE(objectDataHelper
                     ->insertObject(logPurpose, id,
                                    fieldsWith(userLog, {{"Действие", "Ошибка входа в систему"}, {"ИмяУзла", "admin-host"}}),
                                    false)
                     .result,
                 QStringLiteral("FAIL"));
        const quint64 lock = value(QStringLiteral("SELECT id FROM s_content.dict_open_documents")).toULongLong();
        QCOMPARE(objectDataHelper->updateObject(locksPurpose, lock, fieldsWith(openDocuments, {{"ИмяУзла", "чужой"}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObject(locksPurpose, lock, false).result, QStringLiteral("FAIL"));
        QCOMPARE(value(digest), before);

        // The platform writes its log for him.
        globalUserSettings.writeToUserLog(QStringLiteral("Открытие записи"), QStringLiteral("Номенклатура"), QString(),
                                          QStringLiteral("Чай чёрный"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE user_id = 2")),
                 QStringLiteral("1"));
        logIn(adminId, QStringLiteral("admin"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity IN "
                                           "('dict_user_log', 'dict_open_documents') AND id_action IN (SELECT id FROM "
                                           "s_service.access_actions WHERE abbreviation IN ('INSERT', 'UPDATE', 'DELETE'))")));
    }

    // A user's roles and passwords are given by an administrator alone:
    // with every right on "Пользователи" (the role lines are judged by the
    // user record that owns them), the storekeeper gave himself the super
    // role by a meta query of either part or a guarded writer, and set a
    // user's password and salt (the administrator's, or an ordinary user's,
    // 6400, to log in as him); the administrator still gives both, and the
    // storekeeper's other changes of an ordinary user pass.
    // A user's role lines read by one with rights on the users and none on
    // the roles name their roles (the view read under his rights on "Роли"
    // was empty, and his own record showed bare ids); the roles themselves
    // stay his to read only by his rights, and so does a role reached by
    // another road (a right's role).
    void roleLinesNameTheirRoles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown"); // the rows' views, ","-joined
        QTest::newRow("his role lines") << QStringLiteral(
            "SELECT Роль FROM ТабличнаяЧасть.РолиПользователя WHERE Ссылка = 2 ORDER BY Код")
                                        << "Роль" << "Кладовщик";
        QTest::newRow("the line's role by its field") << QStringLiteral(
            "SELECT Роль.Наименование AS Имя FROM ТабличнаяЧасть.РолиПользователя WHERE Ссылка = 1 ORDER BY Код")
                                                      << "Имя" << "Администратор";
        QTest::newRow("the roles") << QStringLiteral("SELECT Наименование FROM Роли ORDER BY Код") << "Наименование"
                                   << "";
        QTest::newRow("a right's role") << QStringLiteral(
            "SELECT Роль FROM ДоступКОбъектам WHERE ИмяОбъекта = 'dict_users'")
                                        << "Роль" << "";
    }

    void roleLinesNameTheirRoles()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QString error;
        QVERIFY2(m_db.runSql(storekeepersWriteUsers(), &error), qPrintable(error));
        const auto revoke = qScopeGuard([this] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                       "'dict_users'"));
        });
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult result =
            queryExecutor->execQuery(text, QueryParams(3, QStringList{field}), false, QueryBindValueList(),
                                     QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        QStringList views;
        for (const QVariant &row : result.records) {
            const QString view = result.getRecordView(field, row).toString();
            if (!view.isEmpty() && view != QLatin1String("NoRightsFieldView"))
                views << view;
        }
        QCOMPARE(views.join(QLatin1Char(',')), shown);
    }

    void rolesAreGivenByAnAdministratorAlone()
    {
        // The administrator's and the ordinary user's rows as stored, each
        // given a password.
        const QString storedRows = value(QStringLiteral(
            "SELECT string_agg('UPDATE s_content.dict_users SET name = ' || quote_literal(name) || ', password_hash = ' "
            "|| quote_nullable(password_hash) || ', salt = ' || quote_nullable(salt) || ' WHERE id = ' || id, '; ') "
            "FROM s_content.dict_users WHERE id IN (1, 6400)"));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = 'stored-digest', salt = "
                                           "'stored-salt' WHERE id IN (1, 6400)")));
        QString error;
        QVERIFY2(m_db.runSql(storekeepersWriteUsers(),
                             &error),
                 qPrintable(error));
        const auto revoke = qScopeGuard([this, storedRows] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                       "'dict_users'; DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2 "
                                       "AND id_role = 1"));
            m_db.runSql(storedRows);
        });
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString roles = QStringLiteral(
            "SELECT string_agg(id_user || ':' || id_role, ',' ORDER BY id) || '|' || (SELECT is_admin::text FROM "
            "s_content.dict_users WHERE id = 2) FROM s_service.access_roles_user_rel");
        const QString before = value(roles);
        QVERIFY2(before.endsWith(QStringLiteral("|false")), qPrintable(before));
        const QStringList metaQueries{
            QStringLiteral("INSERT INTO ТабличнаяЧасть.РолиПользователя (Ссылка, Роль) VALUES (2, 1)"),
            QStringLiteral("INSERT INTO ТабличнаяЧасть.ПользователиРоли (Ссылка, Пользователь) VALUES (1, 2)"),
            QStringLiteral("UPDATE ТабличнаяЧасть.РолиПользователя SET Роль = 1 WHERE Ссылка = 2"),
            QStringLiteral("DELETE FROM ТабличнаяЧасть.РолиПользователя WHERE Ссылка = 1")};
        for (const QString &text : metaQueries) {
            const QueryResult result = run(text);
            QVERIFY2(!result.result, qPrintable(text));
            QVERIFY2(result.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(result.errorDetailStr));
        }
        quint64 id = 0;
        QCOMPARE(objectDataHelper
                     ->insertObject(purposeOf(userRoles), id, fieldsWith(userRoles, {{"Ссылка", 2}, {"Роль", 1}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(value(roles), before);

        const QString secrets = QStringLiteral(
            "SELECT string_agg(id || ':' || coalesce(password_hash, '') || ':' || coalesce(salt, '') || ':' || name, "
            "',' ORDER BY id) FROM s_content.dict_users");
        const QString secretsBefore = value(secrets);
        for (const QString &text : {QStringLiteral("UPDATE Пользователи SET Пароль = 'digest', Соль = 'salt' WHERE Код = 1"),
                                    QStringLiteral("UPDATE Пользователи SET Пароль = 'digest', Соль = 'salt' WHERE Код = 6400"),
                                    QStringLiteral("UPDATE Пользователи SET Соль = 'salt' WHERE Код > 0")}) {
            const QueryResult result = run(text);
            QVERIFY2(!result.result, qPrintable(text));
            QVERIFY2(result.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(result.errorDetailStr));
        }
        const QString storedDigest = QStringLiteral("stored-digest");
        // The refusal names its cause (it said "У Вас нет прав на выполнение
        // данной операции!" to a user with every right on the users).
        for (const quint64 user : {adminId, quint64(6400)}) {
            const ObjectOperationResult refused =
                objectDataHelper->updateObject(purposeOf(users), user, fieldsWith(users, {{"Пароль", "digest"}}), false);
            QCOMPARE(refused.result, QStringLiteral("FAIL"));
            if (user != adminId)
                QCOMPARE(refused.errorMessage, QStringLiteral("Пароль пользователя задает только администратор!"));
        }
        QCOMPARE(value(secrets), secretsBefore);
        // His change of another field of an ordinary user passes, the stored
        // digest written as it is.
        QCOMPARE(objectDataHelper
                     ->updateObject(purposeOf(users), 6400,
                                    fieldsWith(users, {{"Наименование", "Иванов П. П."}, {"Пароль", storedDigest}}), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 6400")),
                 QStringLiteral("Иванов П. П."));

        // The administrator sets a salt (he reads none: the value is the
        // stored one, written as a literal).
        logIn(adminId, QStringLiteral("admin"));
        const QueryResult reset = run(QStringLiteral("UPDATE Пользователи SET Соль = %1 WHERE Код = 2")
                                          .arg(value(QStringLiteral("SELECT quote_literal(coalesce(salt, '')) FROM "
                                                                    "s_content.dict_users WHERE id = 2"))));
        QVERIFY2(reset.result, qPrintable(reset.errorDetailStr));
        const QueryResult given = run(QStringLiteral("INSERT INTO ТабличнаяЧасть.РолиПользователя (Ссылка, Роль) VALUES (2, 1)"));
        QVERIFY2(given.result, qPrintable(given.errorDetailStr));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2 AND id_role = 1")),
                 QStringLiteral("1"));
    }

    // A user's password digest and salt reach no reader, the administrator
    // (the super role) included, and a storekeeper whatever rights he holds
    // on "Пользователи": in a select list (a sub-query's too) and a data
    // unit they read as nothing; a condition, a sort, a grouping, a star
    // over the table or a value written from them fails the statement, a
    // privileged query's too. Only the login check reads them.
    void usersSecretsReachNoReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<quint64>("reader");
        QTest::addColumn<bool>("privileged");
        const struct
        {
            const char *name;
            const char *text;
            bool runs;
        } cases[] = {
            {"select list",
             "SELECT Пользователи.Код AS Код, Пользователи.Пароль AS Пароль, Пользователи.Соль AS Соль FROM "
             "Пользователи AS Пользователи WHERE Пользователи.Код = 6400",
             true},
            {"sub-query's select list",
             "SELECT x.p AS Пароль, x.s AS Соль, x.k AS Код FROM (SELECT п.Пароль AS p, п.Соль AS s, п.Код AS k FROM "
             "Пользователи п) x WHERE x.k = 6400",
             true},
            {"condition", "SELECT п.Код AS Код FROM Пользователи п WHERE п.Пароль = 'stored-digest'", false},
            {"condition in a sub-query",
             "SELECT г.Код AS Код FROM Номенклатура г WHERE г.Код IN (SELECT п.Код FROM Пользователи п WHERE п.Соль "
             "LIKE 's%')",
             false},
            {"sort", "SELECT п.Код AS Код FROM Пользователи п ORDER BY п.Соль", false},
            {"grouping", "SELECT п.Код AS Код FROM Пользователи п GROUP BY п.Код, п.Пароль", false},
            {"star", "SELECT * FROM Пользователи п", false},
            {"value written", "UPDATE Пользователи SET Наименование = Пароль WHERE Код = 6400", false},
        };
        for (const auto &c : cases) {
            QTest::addRow("%s, storekeeper", c.name) << QString::fromUtf8(c.text) << c.runs << storekeeperId << false;
            QTest::addRow("%s, administrator", c.name) << QString::fromUtf8(c.text) << c.runs << adminId << false;
        }
        // Privilege mode (program code, a trusted script's query) is no
        // way round it.
        for (const auto &c : cases)
            if (!c.runs || QByteArray(c.name) == "select list")
                QTest::addRow("%s, privileged", c.name) << QString::fromUtf8(c.text) << c.runs << storekeeperId << true;
    }

    void usersSecretsReachNoReader()
    {
        QFETCH(QString, text);
        QFETCH(bool, runs);
        QFETCH(quint64, reader);
        QFETCH(bool, privileged);
        const QString stored = storedUserRow(6400);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = 'stored-digest', salt = "
                                           "'stored-salt' WHERE id = 6400")));
        QVERIFY(m_db.runSql(storekeepersWriteUsers()));
        const auto restore = qScopeGuard([this, stored] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                       "'dict_users'; UPDATE s_content.dict_users SET %1 WHERE id = 6400")
                            .arg(stored));
        });
        const QString name = value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 6400"));
        logIn(reader, reader == adminId ? QStringLiteral("admin") : QStringLiteral("storekeeper"));
        QCOMPARE(Translator::hasFullAccess(), reader == adminId);
        const QueryResult limited =
            queryExecutor->execQuery(text, QueryParams(3, QStringList{"Код", "Пароль", "Соль"}), privileged,
                                     QueryBindValueList(), QueryBindValueList(), false, false,
                                     DBUtils::defaultConnectionName);
        QCOMPARE(limited.result, runs);
        if (runs) {
            QCOMPARE(limited.records.size(), 1);
            const QVariant row = limited.records.first();
            QCOMPARE(limited.getRecordValue(QStringLiteral("Код"), row).toULongLong(), quint64(6400));
            QCOMPARE(limited.getRecordValue(QStringLiteral("Пароль"), row).toString(), QString());
            QCOMPARE(limited.getRecordValue(QStringLiteral("Соль"), row).toString(), QString());
        } else {
            QVERIFY2(limited.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(limited.errorDetailStr));
            // The refusal names the field.
            QVERIFY2(limited.errorDetailStr.contains(QStringLiteral("Пользователи (Пароль)"))
                         || limited.errorDetailStr.contains(QStringLiteral("Пользователи (Соль)")),
                     qPrintable(limited.errorDetailStr));
        }
        QCOMPARE(value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 6400")), name);
        if (privileged)
            return;

        // The data unit of the users' dictionary reads them as nothing; a
        // change of the name through it keeps them as stored.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(users, ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        unit->refresh({QStringLiteral("Пользователи.Код = 6400")}, QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(unit->getDataItemsCount(), 1);
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Пароль"), 0).toString(), QString());
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Соль"), 0).toString(), QString());
        QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
        for (FieldInfo &field : fields)
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                field.currentValue = QStringLiteral("Иванов Т. Т.");
        QCOMPARE(objectDataHelper->updateObject(purposeOf(users), 6400, fields, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT name || '|' || password_hash || '|' || salt FROM s_content.dict_users "
                                      "WHERE id = 6400")),
                 QStringLiteral("Иванов Т. Т.|stored-digest|stored-salt"));
    }

    // The administrator's user form reads no password: written back empty,
    // the stored digest and salt stay; a new password he types is written
    // as a PBKDF2 digest of its own salt (the old salt cleared), and that
    // user logs in with it. Through the data unit and the guarded writer
    // the form saves with.
    void administratorSetsAPasswordHeCannotRead()
    {
        const QString stored = storedUserRow(6400);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = 'stored-digest', salt = "
                                           "'stored-salt' WHERE id = 6400")));
        const auto restore = qScopeGuard([this, stored] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET %1 WHERE id = 6400").arg(stored));
        });
        logIn(adminId, QStringLiteral("admin"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(users, ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        unit->refresh({QStringLiteral("Пользователи.Код = 6400")}, QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(unit->getDataItemsCount(), 1);
        QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
        bool withSecrets = false;
        for (const FieldInfo &field : fields)
            withSecrets = withSecrets || field.fieldMetaAlias == QStringLiteral("Соль");
        QVERIFY(withSecrets);
        QCOMPARE(objectDataHelper->updateObject(purposeOf(users), 6400, fields, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT password_hash || '|' || salt FROM s_content.dict_users WHERE id = 6400")),
                 QStringLiteral("stored-digest|stored-salt"));

        const QString typed = zvnet::passwordDigest(QStringLiteral("Новый-пароль-1"));
        for (FieldInfo &field : fields)
            if (field.fieldMetaAlias == QStringLiteral("Пароль"))
                field.currentValue = typed;
        QCOMPARE(objectDataHelper->updateObject(purposeOf(users), 6400, fields, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT password_hash || '|' || coalesce(salt, '') FROM s_content.dict_users "
                                      "WHERE id = 6400")),
                 typed + QLatin1Char('|'));
        QVERIFY(zvnet::matchesPasswordDigest(QStringLiteral("Новый-пароль-1"),
                                             value(QStringLiteral("SELECT password_hash FROM s_content.dict_users "
                                                                  "WHERE id = 6400"))));
    }

    // The change history keeps that a user's password was set, changed or
    // dropped with him, never the digest or the salt: a reader of the
    // history (or of a user record's history window) would read them there,
    // the old salted SHA-1 replaced at a login among them.
    void theChangeHistoryHoldsNoDigest_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("operation");
        QTest::newRow("added") << QString() << "INSERT";
        QTest::newRow("password changed")
            << "UPDATE s_content.dict_users SET password_hash = 'other-digest-7', salt = 'other-salt-7' WHERE id = 6471"
            << "UPDATE";
        QTest::newRow("deleted") << "DELETE FROM s_content.dict_users WHERE id = 6471" << "DELETE";
    }

    void theChangeHistoryHoldsNoDigest()
    {
        QFETCH(QString, change);
        QFETCH(QString, operation);
        const QString forget = QStringLiteral("DELETE FROM s_content.dict_users WHERE id = 6471; DELETE FROM "
                                              "s_content.dict_change_history WHERE alias = 'Пользователи' AND "
                                              "id_record = 6471");
        QVERIFY(m_db.runSql(forget));
        const auto restore = qScopeGuard([this, forget] { m_db.runSql(forget); });
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_users (id, name, login, password_hash, salt) "
                                           "VALUES (6471, 'Учетчик', 'accountant', 'first-digest-7', 'first-salt-7')")));
        if (!change.isEmpty())
            QVERIFY(m_db.runSql(change));
        const QString history = QStringLiteral(
            "SELECT %1 FROM s_content.dict_change_history WHERE alias = 'Пользователи' AND id_record = 6471 "
            "AND operation = '%2'");
        QCOMPARE(value(history.arg(QStringLiteral("count(*)"), operation)), QStringLiteral("1"));
        const QString changed = value(history.arg(QStringLiteral("changed_data::text"), operation));
        for (const char *secret : {"first-digest-7", "first-salt-7", "other-digest-7", "other-salt-7"})
            QVERIFY2(!changed.contains(QLatin1String(secret)), qPrintable(changed));
        // That they changed is kept.
        QCOMPARE(value(history.arg(QStringLiteral("(changed_data -> 's_content.dict_users' ? 'password_hash' AND "
                                                  "changed_data -> 's_content.dict_users' ? 'salt')::text"),
                                   operation)),
                 QStringLiteral("true"));
    }

    // No statement form sets a stored user's "Пароль", "Соль" or "Код" for
    // one who is no administrator, whatever rights he holds on
    // "Пользователи": an INSERT whose conflict updates the stored row, an
    // UPDATE that takes the value from another table, the guarded writer.
    // A user's id is what his role lines hang on: a row moved to another id
    // left its roles to whoever was added under the old one, with a
    // password of his choosing. The user written is an ordinary one (6400):
    // an administrator's row he may not change at all (below). Each is
    // refused and changes nothing; a change of another field is taken.
    void usersSecretsStayOnEveryStatement_data()
    {
        QTest::addColumn<QString>("text"); // empty: the guarded writer with "fields"
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<bool>("taken");
        QTest::newRow("insert, conflict on the id updates")
            << "INSERT INTO Пользователи (Код, Наименование, Логин, Пароль, Соль) VALUES (6400, 'А', 'ivanov', 'digest', "
               "'salt') ON CONFLICT (Код) DO UPDATE SET Пароль = 'digest', Соль = 'salt'"
            << QVariantMap() << false;
        QTest::newRow("insert, conflict updates the salt alone")
            << "INSERT INTO Пользователи (Код, Наименование, Логин) VALUES (6400, 'А', 'ivanov') ON CONFLICT (Код) DO "
               "UPDATE SET Соль = 'salt'"
            << QVariantMap() << false;
        QTest::newRow("update from another table")
            << "UPDATE Пользователи u SET Пароль = g.Наименование, Соль = g.Наименование FROM Номенклатура g WHERE "
               "u.Код = 6400 AND g.Код = 1"
            << QVariantMap() << false;
        QTest::newRow("update of the id") << "UPDATE Пользователи SET Код = 999 WHERE Код = 6400" << QVariantMap() << false;
        QTest::newRow("insert, conflict updates the id")
            << "INSERT INTO Пользователи (Код, Наименование, Логин) VALUES (6400, 'А', 'ivanov') ON CONFLICT (Код) DO "
               "UPDATE SET Код = 999"
            << QVariantMap() << false;
        QTest::newRow("guarded writer, the id") << QString() << QVariantMap{{"Код", 999}} << false;
        QTest::newRow("guarded writer, the salt") << QString() << QVariantMap{{"Соль", "salt"}} << false;
        QTest::newRow("insert, conflict updates the name only")
            << "INSERT INTO Пользователи (Код, Наименование, Логин) VALUES (6400, 'Главный', 'ivanov') ON CONFLICT (Код) "
               "DO UPDATE SET Наименование = 'Главный'"
            << QVariantMap() << true;
        QTest::newRow("guarded writer, the name with the stored id")
            << QString() << QVariantMap{{"Наименование", "Главный"}, {"Код", 6400}, {"Пароль", "stored-digest"}} << true;
    }

    void usersSecretsStayOnEveryStatement()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, fields);
        QFETCH(bool, taken);
        const QString userRow = storedUserRow(6400);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "UPDATE s_content.dict_users SET password_hash = 'stored-digest', salt = 'stored-salt' "
                                 "WHERE id = 6400; UPDATE s_content.dict_users SET password_hash = 'other-digest', salt = "
                                 "'other-salt' WHERE id = 2; ")
                                 + storekeepersWriteUsers(),
                             &error),
                 qPrintable(error));
        const auto revoke = qScopeGuard([this, userRow] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                       "'dict_users'; UPDATE s_content.dict_users SET id = 6400 WHERE id = 999"));
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET %1 WHERE id = 6400").arg(userRow));
        });
        const QString secrets = QStringLiteral(
            "SELECT string_agg(id || ':' || coalesce(password_hash, '') || ':' || coalesce(salt, ''), ',' ORDER BY id) "
            "FROM s_content.dict_users");
        const QString before = value(secrets);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        bool written = false;
        QString refusal;
        if (text.isEmpty()) {
            const ObjectOperationResult result =
                objectDataHelper->updateObject(purposeOf(users), 6400, fieldsWith(users, fields), false);
            written = result.result == QLatin1String("SUCCESS");
            refusal = result.errorMessage;
        } else {
            const QueryResult result = run(text);
            written = result.result;
            refusal = result.errorDetailStr;
        }
        logIn(adminId, QStringLiteral("admin"));
        QCOMPARE(value(secrets), before);
        if (taken) {
            QVERIFY2(written, qPrintable(refusal));
            QCOMPARE(value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 6400")), QStringLiteral("Главный"));
        } else {
            QVERIFY2(!written, qPrintable(text));
            if (!text.isEmpty())
                QVERIFY2(refusal.contains(QStringLiteral("НЕТ прав")), qPrintable(refusal));
        }
    }

    // A user who holds the super role is changed by an administrator alone:
    // one who is none, with every right on "Пользователи", locked an
    // administrator out by changing his "Логин" or "АктивенПо" or by
    // deleting his record, by a meta query or the guarded writer. The role
    // counts, not the first id: a second administrator is kept alike. Such
    // a write is refused whole with its reason and changes no user; the
    // same writes of an ordinary user ("spare", 6501) are taken.
    void anAdministratorIsChangedByAnAdministratorAlone_data()
    {
        QTest::addColumn<QString>("metaQuery"); // empty: the guarded writer
        QTest::addColumn<QString>("operation"); // of the guarded writer: update, delete, delete all
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("spare"); // the ordinary user's login after it, "" once deleted
        QTest::addColumn<bool>("taken");
        const QVariantMap login{{"Логин", "locked"}};
        QTest::newRow("meta: the administrator's login")
            << "UPDATE Пользователи SET Логин = 'locked' WHERE Код = 1" << QString() << QString() << QVariantMap()
            << "spare" << false;
        QTest::newRow("meta: a second administrator's period")
            << "UPDATE Пользователи SET АктивенПо = '2000-01-01' WHERE Код = 6502" << QString() << QString()
            << QVariantMap() << "spare" << false;
        QTest::newRow("meta: every user's name, an administrator among them")
            << "UPDATE Пользователи SET Наименование = 'Все' WHERE Код > 0" << QString() << QString() << QVariantMap()
            << "spare" << false;
        QTest::newRow("meta: delete the administrator")
            << "DELETE FROM Пользователи WHERE Код = 1" << QString() << QString() << QVariantMap() << "spare" << false;
        QTest::newRow("meta: delete an ordinary user and a second administrator")
            << "DELETE FROM Пользователи WHERE Код IN (6501, 6502)" << QString() << QString() << QVariantMap()
            << "spare" << false;
        QTest::newRow("meta: insert, conflict updates the administrator's login")
            << "INSERT INTO Пользователи (Код, Наименование, Логин) VALUES (1, 'А', 'locked') ON CONFLICT (Код) DO "
               "UPDATE SET Логин = 'locked'"
            << QString() << QString() << QVariantMap() << "spare" << false;
        QTest::newRow("guarded: the administrator's login")
            << QString() << "update" << "1" << login << "spare" << false;
        QTest::newRow("guarded: a second administrator's period")
            << QString() << "update" << "6502" << QVariantMap{{"АктивенПо", QDate(2000, 1, 1)}} << "spare" << false;
        QTest::newRow("guarded: delete the administrator") << QString() << "delete" << "1" << QVariantMap() << "spare"
                                                           << false;
        QTest::newRow("guarded: delete an ordinary user and the administrator")
            << QString() << "delete all" << "6501,1" << QVariantMap() << "spare" << false;

        QTest::newRow("meta: an ordinary user's login")
            << "UPDATE Пользователи SET Логин = 'spare2' WHERE Код = 6501" << QString() << QString() << QVariantMap()
            << "spare2" << true;
        QTest::newRow("meta: insert, conflict updates an ordinary user's login")
            << "INSERT INTO Пользователи (Код, Наименование, Логин) VALUES (6501, 'З', 'spare') ON CONFLICT (Код) DO "
               "UPDATE SET Логин = 'spare2'"
            << QString() << QString() << QVariantMap() << "spare2" << true;
        QTest::newRow("meta: delete an ordinary user")
            << "DELETE FROM Пользователи WHERE Код = 6501" << QString() << QString() << QVariantMap() << "" << true;
        QTest::newRow("guarded: an ordinary user's login")
            << QString() << "update" << "6501" << QVariantMap{{"Логин", "spare2"}} << "spare2" << true;
        QTest::newRow("guarded: delete an ordinary user") << QString() << "delete" << "6501" << QVariantMap() << ""
                                                          << true;
        QTest::newRow("guarded: delete all, an ordinary user") << QString() << "delete all" << "6501" << QVariantMap()
                                                               << "" << true;
    }

    void anAdministratorIsChangedByAnAdministratorAlone()
    {
        QFETCH(QString, metaQuery);
        QFETCH(QString, operation);
        QFETCH(QString, ids);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, spare);
        QFETCH(bool, taken);
        // The stored users and role lines, put back whatever the case did.
        const QString restore = value(QStringLiteral(
            "SELECT string_agg(format('INSERT INTO s_content.dict_users (id, uuid, name, login, active_from, "
            "active_till, password_hash, salt) VALUES (%s, %L, %L, %L, %L, %L, %L, %L) ON CONFLICT (id) DO UPDATE SET "
            "name = EXCLUDED.name, login = EXCLUDED.login, active_from = EXCLUDED.active_from, active_till = "
            "EXCLUDED.active_till, password_hash = EXCLUDED.password_hash, salt = EXCLUDED.salt', id, uuid, name, "
            "login, active_from, active_till, password_hash, salt), '; ') || '; INSERT INTO "
            "s_service.access_roles_user_rel "
            "(id_user, id_role) VALUES ' || (SELECT string_agg(format('(%s, %s)', id_user, id_role), ', ') FROM "
            "s_service.access_roles_user_rel) || ' ON CONFLICT DO NOTHING' FROM s_content.dict_users"));
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_users (id, name, login) VALUES (6501, 'Запасной', 'spare'), "
                                 "(6502, 'Второй администратор', 'second-admin'); "
                                 "INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (6502, 1); "
                                 "INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) "
                                 "SELECT 2, a.id, 'dict_users', true FROM s_service.access_actions a WHERE "
                                 "a.abbreviation IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'VIEW', 'ADD', 'EDIT')"),
                             &error),
                 qPrintable(error));
        const auto revoke = qScopeGuard([this, restore] {
            logIn(adminId, QStringLiteral("admin"));
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                       "'dict_users'; DELETE FROM s_content.dict_users WHERE id IN (6501, 6502); ")
                        + restore);
        });
        // Every user but the ordinary one, his rights' user and role lines.
        const QString others = QStringLiteral(
            "SELECT (SELECT string_agg(u::text, ',' ORDER BY u.id) FROM s_content.dict_users u WHERE u.id <> 6501) || "
            "'|' || (SELECT string_agg(a::text, ',' ORDER BY a.id) FROM s_service.access_users a WHERE a.id <> 6501) "
            "|| '|' || (SELECT string_agg(id_user || ':' || id_role, ',' ORDER BY id) FROM "
            "s_service.access_roles_user_rel)");
        const QString before = value(others);
        QVERIFY2(value(QStringLiteral("SELECT is_admin FROM s_content.dict_users WHERE id = 6502")) == "t",
                 qPrintable(before));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        bool written = false;
        QString refusal;
        if (metaQuery.isEmpty()) {
            QList<quint64> rows;
            for (const QString &id : ids.split(QLatin1Char(',')))
                rows << id.toULongLong();
            ObjectOperationResult result;
            if (operation == QLatin1String("update"))
                result = objectDataHelper->updateObject(purposeOf(users), rows.first(), fieldsWith(users, fields), false);
            else if (operation == QLatin1String("delete"))
                result = objectDataHelper->deleteObject(purposeOf(users), rows.first(), false);
            else
                result = objectDataHelper->deleteObjects(purposeOf(users), rows, false);
            written = result.result == QLatin1String("SUCCESS");
            refusal = result.errorMessage;
        } else {
            const QueryResult result = run(metaQuery);
            written = result.result;
            refusal = result.errorDetailStr;
        }
        logIn(adminId, QStringLiteral("admin"));
        QCOMPARE(value(others), before);
        QCOMPARE(value(QStringLiteral("SELECT login FROM s_content.dict_users WHERE id = 6501")), spare);
        if (taken) {
            QVERIFY2(written, qPrintable(refusal));
        } else {
            QVERIFY(!written);
            if (metaQuery.isEmpty())
                QCOMPARE(refusal, QStringLiteral("Пользователя с ролью администратора изменяет и удаляет только "
                                                 "администратор!"));
            else
                QVERIFY2(refusal.contains(QStringLiteral("НЕТ прав для работы с объектом Пользователи (администратор)")),
                         qPrintable(refusal));
        }
    }

    // The user log shows the storekeeper his own rows: the others' name
    // records he may not read (the administrator's opening of an order of
    // the other organisation).
    void theUserLogShowsHisOwnRows()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log;"
                                            "INSERT INTO s_content.dict_user_log (action_time, action, user_id, "
                                            "object_alias, object_view) VALUES (now(), 'Открытие записи', 1, 'Заказы', "
                                            "'З-0002'), (now(), 'Открытие записи', 2, 'Заказы', 'З-0001')"),
                             &error),
                 qPrintable(error));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult rows = run(QStringLiteral("SELECT ж.ПолеПредставленияОбъекта AS Представление FROM "
                                                    "ЖурналДействийПользователей ж"));
        logIn(adminId, QStringLiteral("admin"));
        QVERIFY2(rows.result, qPrintable(rows.errorDetailStr));
        QStringList views;
        for (const QVariant &row : rows.records)
            views << rows.getRecordValue(0, row).toString();
        QCOMPARE(views, QStringList{QStringLiteral("З-0001")});
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log")));
    }

    // A lock lapses by the database clock, whatever time its row holds: a
    // row renewed more than the live time ago, dated after the clock, or
    // without a time (no client writes such rows) neither keeps a record
    // closed nor stops another client from taking it; the clearing at
    // start-up removes the rows dated ahead or without a time as well.
    void aLockLapsesByTheDatabaseClock_data()
    {
        QTest::addColumn<QString>("accessTime");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("renewed now") << "now()" << true << false;
        QTest::newRow("renewed a minute ago") << "now() - interval '60 seconds'" << true << false;
        QTest::newRow("renewed long ago") << "now() - interval '95 seconds'" << false << false;
        QTest::newRow("dated 2099") << "TIMESTAMP '2099-01-01 00:00:00'" << false << true;
        QTest::newRow("dated an hour ahead") << "now() + interval '1 hour'" << false << true;
        QTest::newRow("without a time") << "NULL" << false << true;
    }

    void aLockLapsesByTheDatabaseClock()
    {
        QFETCH(QString, accessTime);
        QFETCH(bool, live);
        QFETCH(bool, cleared);
        const QString record = value(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 1"));
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents;"
                                            "INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, "
                                            "os_user, app_user, access_time) VALUES ('Номенклатура', '%1', 'storekeeper-host', "
                                            "'storekeeper', 'storekeeper', %2)")
                                 .arg(record, accessTime),
                             &error),
                 qPrintable(error));
        logIn(adminId, QStringLiteral("admin"));
        quint64 seen = 0;
        bool sameUser = false;
        const QString message = objectDataHelper->checkLockTableItem(goods, record, seen, sameUser);
        QCOMPARE(!message.isEmpty(), live);
        QCOMPARE(objectDataHelper->liveLockHolders(QStringLiteral("Номенклатура")).size(), live ? 1 : 0);
        objectDataHelper->unlockOldTableItems();
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")),
                 cleared ? QStringLiteral("0") : QStringLiteral("1"));
        quint64 mine = 0;
        QCOMPARE(objectDataHelper->lockTableItem(goods, record, mine), !live);
        QCOMPARE(value(QStringLiteral("SELECT app_user FROM s_content.dict_open_documents")),
                 live ? QStringLiteral("storekeeper") : QStringLiteral("admin"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents")));
    }

    // An upload is changed and removed only by the user who uploaded it:
    // the print templates and the other uploads of the platform are the
    // administrator's (the orders' invoice template was pointed at the
    // storekeeper's file). Every user reads them all, and a print notes
    // its read of a template whoever prints.
    void uploadsAreChangedByTheirOwner()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString purpose = purposeOf(uploads);
        const QString invoice = QStringLiteral("8801");
        const QString invoiceRow = QStringLiteral("SELECT name || ':' || file_oid FROM s_content.dict_uploads WHERE id = 8801");
        const QString stored = value(invoiceRow);
        QVERIFY(!stored.isEmpty());

        // His own upload: added, changed, removed.
        const quint32 own = objectDataHelper->addFileToUploads(4242, QStringLiteral("/tmp/накладная.docx"));
        QVERIFY(own != 0);
        QCOMPARE(value(QStringLiteral("SELECT uploaded_by FROM s_content.dict_uploads WHERE id = %1").arg(own)),
                 QStringLiteral("2"));
        QueryResult mine = run(QStringLiteral("UPDATE ЗагрузкиСистемный SET Наименование = 'моя' WHERE Код = %1").arg(own));
        QVERIFY2(mine.result && mine.rowsAffected == 1, qPrintable(mine.errorDetailStr));
        QCOMPARE(objectDataHelper->updateObject(purpose, own, fieldsWith(uploads, {{"Наименование", "моя, снова"}}), false)
                     .result,
                 QStringLiteral("SUCCESS"));

        // The administrator's template: read, not changed.
        const QueryResult read =
            run(QStringLiteral("SELECT з.Наименование AS Наименование FROM ЗагрузкиСистемный з WHERE з.Код = 8801"));
        QVERIFY2(read.result && read.records.size() == 1, qPrintable(read.errorDetailStr));
        const QueryResult swapped =
            run(QStringLiteral("UPDATE ЗагрузкиСистемный SET ПутьКФайлу = 4242 WHERE Код = %1").arg(invoice));
        QVERIFY(!swapped.result || swapped.rowsAffected == 0);
        QCOMPARE(objectDataHelper->updateObject(purpose, 8801, fieldsWith(uploads, {{"ПутьКФайлу", 4242}}), false).result,
                 QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->deleteObject(purpose, 8801, false).result, QStringLiteral("FAIL"));
        // Nor taken over: he may not name himself its uploader, nor add an
        // upload in another user's name.
        QCOMPARE(objectDataHelper->updateObject(purpose, 8801, fieldsWith(uploads, {{"ЗагруженоПользователем", 2}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        quint64 foreign = 0;
        QCOMPARE(objectDataHelper
                     ->insertObject(purpose, foreign,
                                    fieldsWith(uploads, {{"Наименование", "чужая"}, {"ЗагруженоПользователем", 1}}), false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(value(invoiceRow), stored);

        objectDataHelper->updateFileLastUsageTime(8801);
        QCOMPARE(value(QStringLiteral("SELECT last_access IS NOT NULL FROM s_content.dict_uploads WHERE id = 8801")),
                 QStringLiteral("t"));
        QCOMPARE(objectDataHelper->deleteObject(purpose, own, false).result, QStringLiteral("SUCCESS"));
        logIn(adminId, QStringLiteral("admin"));
    }
};

QTEST_GUILESS_MAIN(DbWrittenRightsTest)
#include "tst_db_writtenrights.moc"
