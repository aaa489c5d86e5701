// The demo's storekeeper, a limited user, with his rights loaded both into
// the security helper (guarded writes of the object data helper) and into
// the translator (access conditions of meta queries), tries what a limited
// user should not manage: writing where he only reads, moving records and
// part rows out of what he may change, and reading through queries kept
// under the administrator's rights.
#include "securityhelper.h"
#include "securitytestenv.h"

#include "objectdatahelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translator.h"
#include "usersettings.h"

#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;
using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

namespace {

const quint64 adminId = 1;
const quint64 storekeeperId = 2;
const ObjectInfo orders(QStringLiteral("function_table"), 1006);
const ObjectInfo orderLines(QStringLiteral("part_table"), 1007);

// Logs the user in: his rights go into the security helper and the
// translator, as at start-up.
void logIn(quint64 id, const QString &login)
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = login;
    globalProjectSettings.setUser(user);
    securityHelper->refreshAccessInfo();
    objectTranslator->setAccessOn();
}

QueryResult run(const QString &text, const QueryBindValueList &binds = {})
{
    return queryExecutor->execQuery(text, QueryParams(1, 1), false, binds, QueryBindValueList(), false, false,
                                    DBUtils::defaultConnectionName);
}

} // namespace

using zvsecuritytest::fieldsWith;
using zvsecuritytest::purposeOf;

class DbLimitedUserTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QString value(const QString &sql) { return m_db.query(sql).value(0); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvsecuritytest::initGlobals();
        QString error;
        QVERIFY2(zvsecuritytest::openDemoDatabase(m_db, &error), qPrintable(error));
        // The demo's order 1 is committed; here it is not, so that the
        // storekeeper's writes of it are judged by his record rights alone
        // (the commit rights: tst_db_writtenrights). A second order, of
        // the organisation the storekeeper may not see, and a line of it.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "UPDATE s_content.func_orders SET committed = false WHERE id = 1;"
                                 "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "VALUES (2, 'З-0002', DATE '2026-02-01', 2, false);"
                                 "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                 "VALUES (2, 1, 3, 1, 450.00);"
                                 "SELECT setval('s_content.func_orders_id_seq', 2);"),
                             &error),
                 qPrintable(error));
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

    // A query kept while the administrator was logged in is made again
    // once the storekeeper's rights are loaded: it no longer shows the
    // order he may not read.
    void keptQueriesFollowTheRightsLoaded()
    {
        const QString alias = QStringLiteral("ordersKept");
        const QString text = QStringLiteral("SELECT з.Номер AS Номер FROM Заказы з ORDER BY з.Номер");
        logIn(adminId, QStringLiteral("admin"));
        QCOMPARE(queryExecutor->execMetaQueryForReuse(alias, text, false, {}).toList().size(), 2);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        QCOMPARE(queryExecutor->execPreparedQuery(alias, {}).toList().size(), 1);
        QCOMPARE(queryExecutor->execMetaQueryForReuse(alias, text, false, {}).toList().size(), 1);
        logIn(adminId, QStringLiteral("admin"));
        QCOMPARE(queryExecutor->execPreparedQuery(alias, {}).toList().size(), 2);
        queryExecutor->clearPreparedMetaQuery(alias);
    }

    // The storekeeper keeps the stock of his organisation's orders: he reads
    // the register rows those orders registered, not the others (the
    // orders' own filter, read against register rows, let him see none).
    void stockOfHisOrdersIsRead()
    {
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.reg_stock (store, goods, quantity, registrar) "
                                           "VALUES (1, 1, 5, 2)")));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult rows = run(QStringLiteral("SELECT о.Количество AS Количество FROM ОстаткиТоваров о "
                                                    "ORDER BY о.Количество"));
        QVERIFY2(rows.result, qPrintable(rows.errorDetailStr));
        QStringList quantities;
        for (const QVariant &record : rows.records)
            quantities << rows.getRecordValue(0, record).toString();
        QCOMPARE(quantities, (QStringList{"2", "10"}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.reg_stock WHERE registrar = 2")));
    }

    // An INSERT meta query asks for the INSERT right as UPDATE and DELETE
    // ask for theirs: a reader of a dictionary may not add to it, and no
    // limited user adds an administrator.
    void insertsNeedTheInsertRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("goods are only read") << "INSERT INTO Номенклатура (Наименование) VALUES ('Сахар')" << false;
        QTest::newRow("users are not his") << "INSERT INTO Пользователи (Наименование, Логин, Администратор) "
                                              "VALUES ('Взломщик', 'intruder', TRUE)"
                                           << false;
        QTest::newRow("orders he may add") << "INSERT INTO Заказы (Номер, Дата, Организация) VALUES ('З-0100', "
                                              "'2026-03-01', 1)"
                                           << true;
        QTest::newRow("his own table settings") << "INSERT INTO НастройкаТаблиц (Пользователь, Таблица) VALUES (2, 'мои')"
                                                << true;
        QTest::newRow("table settings of another user") << "INSERT INTO НастройкаТаблиц (Пользователь, Таблица) "
                                                           "VALUES (1, 'чужие')"
                                                        << false;
    }

    void insertsNeedTheInsertRight()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString counts = QStringLiteral(
            "SELECT (SELECT count(*) FROM s_content.dict_goods) || '|' || (SELECT count(*) FROM s_content.dict_users) "
            "|| '|' || (SELECT count(*) FROM s_content.func_orders) || '|' || (SELECT count(*) FROM s_content.reg_table_settings)");
        const QString before = value(counts);
        const QueryResult result = run(text);
        QCOMPARE(result.result, allowed);
        if (allowed) {
            QVERIFY(value(counts) != before);
        } else {
            QVERIFY2(result.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(result.errorDetailStr));
            QCOMPARE(value(counts), before);
        }
    }

    // A link that an UPDATE only reads needs the SELECT right on the linked
    // table: the storekeeper only reads organisations, and his update
    // through one formerly changed nothing without a word.
    void linksReadInsideWritesNeedTheSelectRight()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult update =
            run(QStringLiteral("UPDATE Заказы SET Номер = 'З-0001а' WHERE Организация.ИНН = '7701000001' AND Код = 1"));
        QVERIFY2(update.result, qPrintable(update.errorDetailStr));
        QCOMPARE(update.rowsAffected, 1);
        QCOMPARE(value(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")), QStringLiteral("З-0001а"));
    }

    // Record locks are read, taken and released whatever the user's rights
    // on the lock dictionary: without any right on it the storekeeper still
    // sees the administrator's lock and cannot take it, and his renewals
    // keep one row.
    void recordLocksDoNotDependOnRights()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND "
                                           "nameentity = 'dict_open_documents'")));
        const ObjectInfo organisations(QStringLiteral("dict_table"), 1002);
        const QString record = value(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 2"));
        logIn(adminId, QStringLiteral("admin"));
        objectDataHelper->prepareCache();
        quint64 adminLock = 0;
        QVERIFY(objectDataHelper->lockTableItem(organisations, record, adminLock));

        logIn(storekeeperId, QStringLiteral("storekeeper"));
        objectDataHelper->prepareCache();
        quint64 seen = 0;
        bool sameUser = false;
        const QString message = objectDataHelper->checkLockTableItem(organisations, record, seen, sameUser);
        QVERIFY2(message.contains(QStringLiteral("Имя пользователя базы данных: admin.")), qPrintable(message));
        QCOMPARE(seen, adminLock);
        quint64 mine = 0;
        QVERIFY(!objectDataHelper->lockTableItem(organisations, record, mine));
        QVERIFY(!objectDataHelper->unlockTableItem(adminLock));

        const QString own = value(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1"));
        for (int renewal = 0; renewal < 3; ++renewal)
            QVERIFY(objectDataHelper->lockTableItem(organisations, own, mine));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents WHERE app_user = 'storekeeper'")),
                 QStringLiteral("1"));
        QVERIFY(objectDataHelper->unlockTableItem(mine));

        logIn(adminId, QStringLiteral("admin"));
        QVERIFY(objectDataHelper->unlockTableItem(adminLock));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringLiteral("0"));
    }

    // An update or delete that changes no row is a failure: here the
    // storekeeper's filter leaves the order of the other organisation out
    // of his statement.
    void writesOutsideTheFilterFail()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult update = run(QStringLiteral("UPDATE Заказы SET Номер = 'чужой' WHERE Код = 2"));
        QVERIFY2(update.result, qPrintable(update.errorDetailStr));
        QCOMPARE(update.rowsAffected, 0);
        QCOMPARE(value(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 2")), QStringLiteral("З-0002"));
        const ObjectOperationResult guarded = objectDataHelper->updateObject(
            purposeOf(orders), 2, fieldsWith(orders, {{"Номер", "чужой"}}), false);
        QCOMPARE(guarded.result, QStringLiteral("FAIL"));
        QVERIFY(!guarded.errorMessage.isEmpty());
        QCOMPARE(value(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 2")), QStringLiteral("З-0002"));
    }

    // The record filter judges the order as it will be stored as well: the
    // storekeeper may not move an order to the organisation he may not see.
    void updatesStayInsideTheFilter()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString purpose = purposeOf(orders);
        QCOMPARE(objectDataHelper->updateObject(purpose, 1, fieldsWith(orders, {{"Организация", 2}}), false).result,
                 QStringLiteral("FAIL"));
        QCOMPARE(value(QStringLiteral("SELECT organization FROM s_content.func_orders WHERE id = 1")), QStringLiteral("1"));
        // The same through a meta query: the statement fails and changes nothing.
        const QueryResult moved = run(QStringLiteral("UPDATE Заказы SET Организация = 2 WHERE Код = 1"));
        QVERIFY(!moved.result);
        QVERIFY2(moved.errorDetailStr.contains(QStringLiteral("НЕТ прав")), qPrintable(moved.errorDetailStr));
        QCOMPARE(value(QStringLiteral("SELECT organization FROM s_content.func_orders WHERE id = 1")), QStringLiteral("1"));
        QCOMPARE(objectDataHelper
                     ->updateObject(purpose, 1, fieldsWith(orders, {{"Номер", "З-0001б"}, {"Организация", 1}}), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")), QStringLiteral("З-0001б"));
    }

    // A new order follows the rule of the orders he reads and changes: one
    // of the organisation outside his filter is refused with a message and
    // nothing is stored (not stored out of his sight, so that a retry would
    // store it twice), through the guarded insert and a meta query alike;
    // his own organisation's order and its line are stored.
    void newOrdersStayInsideTheFilter()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString ordersPurpose = purposeOf(orders);
        const QString stored = QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE number = '%1'");
        quint64 orderId = 0;
        const ObjectOperationResult refused = objectDataHelper->insertObject(
            ordersPurpose, orderId,
            fieldsWith(orders, {{"Номер", "З-0400"}, {"Дата", QDate(2026, 3, 3)}, {"Организация", 2}}), false);
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QVERIFY(!refused.errorMessage.isEmpty());
        QCOMPARE(value(stored.arg(QStringLiteral("З-0400"))), QStringLiteral("0"));
        const QueryResult inserted = run(QStringLiteral(
            "INSERT INTO Заказы (Номер, Дата, Организация) VALUES ('З-0401', '2026-03-03', 2)"));
        QVERIFY(!inserted.result);
        QCOMPARE(value(stored.arg(QStringLiteral("З-0401"))), QStringLiteral("0"));

        const ObjectOperationResult own = objectDataHelper->insertObject(
            ordersPurpose, orderId,
            fieldsWith(orders, {{"Номер", "З-0402"}, {"Дата", QDate(2026, 3, 3)}, {"Организация", 1}}), false);
        QCOMPARE(own.result, QStringLiteral("SUCCESS"));
        quint64 lineId = 0;
        QCOMPARE(objectDataHelper
                     ->insertObject(purposeOf(orderLines), lineId,
                                    fieldsWith(orderLines, {{"Ссылка", orderId}, {"Номенклатура", 2},
                                                            {"ПорядковыйНомер", 1}, {"Количество", 1}}),
                                    false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = %1").arg(orderId)),
                 QStringLiteral("1"));
    }

    // A row of an order moved to another order changes that order too: the
    // storekeeper may not move a row into the order he may not update.
    void partRowsMoveOnlyToOwnersTheUserMayChange()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString linesPurpose = purposeOf(orderLines);
        const QString line = value(QStringLiteral("SELECT min(id) FROM s_content.part_order_lines WHERE link = 1"));
        QCOMPARE(objectDataHelper->updateObject(linesPurpose, line.toULongLong(), fieldsWith(orderLines, {{"Ссылка", 2}}),
                                                false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(value(QStringLiteral("SELECT link FROM s_content.part_order_lines WHERE id = ") + line), QStringLiteral("1"));
        QCOMPARE(objectDataHelper->updateObject(linesPurpose, line.toULongLong(), fieldsWith(orderLines, {{"Количество", 12}}),
                                                false)
                     .result,
                 QStringLiteral("SUCCESS"));
    }

    // With the INSERT right on orders but no UPDATE right, the storekeeper
    // adds rows to an order he has just added, and to no other order.
    void insertRightCoversOnlyNewOwners()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_objects o USING s_service.access_actions a "
                                           "WHERE o.id_action = a.id AND o.id_role = 2 AND o.nameentity = 'func_orders' "
                                           "AND a.abbreviation = 'UPDATE'")));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QString ordersPurpose = purposeOf(orders);
        const QString linesPurpose = purposeOf(orderLines);
        const auto lineFields = [](quint64 order) {
            return fieldsWith(orderLines, {{"Ссылка", order}, {"Номенклатура", 2}, {"ПорядковыйНомер", 7}, {"Количество", 1}});
        };
        quint64 lineId = 0;
        QCOMPARE(objectDataHelper->insertObject(linesPurpose, lineId, lineFields(1), false).result, QStringLiteral("FAIL"));
        QCOMPARE(objectDataHelper->insertObject(linesPurpose, lineId, lineFields(2), false).result, QStringLiteral("FAIL"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE serialNumber = 7")),
                 QStringLiteral("0"));

        quint64 orderId = 0;
        const ObjectOperationResult added = objectDataHelper->insertObject(
            ordersPurpose, orderId,
            fieldsWith(orders, {{"Номер", "З-0300"}, {"Дата", QDate(2026, 3, 2)}, {"Организация", 1}}), false);
        QCOMPARE(added.result, QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->insertObject(linesPurpose, lineId, lineFields(orderId), false).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(value(QStringLiteral("SELECT link FROM s_content.part_order_lines WHERE serialNumber = 7")),
                 QString::number(orderId));

        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_objects (id_role, id_action, id_filter, nameentity, access) "
                                           "SELECT 2, a.id, 1, 'func_orders', true FROM s_service.access_actions a "
                                           "WHERE a.abbreviation = 'UPDATE'")));
    }
    // Each user's own rows are his alone: the storekeeper reads, renames
    // and removes none of the administrator's report parameter sets nor
    // their values, and reads none of his notifications, table settings
    // (their column filters) or option values, where every one was read
    // and the sets changed; his own rows he reads, and the option values
    // of no user (the system's) as well.
    void othersRowsStayTheirs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("report sets") << "SELECT н.Наименование AS н FROM НастройкиОтчетовСистемный н ORDER BY н.Наименование"
                                     << QStringList{"набор кладовщика"};
        QTest::newRow("report set values") << "SELECT п.Значение AS п FROM ОбязательныеПараметры п ORDER BY п.Значение"
                                           << QStringList{"значение кладовщика"};
        QTest::newRow("notifications") << "SELECT у.Наименование AS у FROM Уведомления у WHERE у.Получатель IN (1, 2) "
                                          "ORDER BY у.Наименование"
                                       << QStringList{"кладовщику"};
        QTest::newRow("table settings") << "SELECT н.Таблица AS н FROM НастройкаТаблиц н WHERE н.Таблица LIKE 'чьи-%' "
                                           "ORDER BY н.Таблица"
                                        << QStringList{"чьи-кладовщика"};
        QTest::newRow("option values") << "SELECT з.Пользователь AS з FROM ЗначенияПараметровОкружения з "
                                          "ORDER BY з.Пользователь"
                                       << QStringList{"2", "0"};
    }
    void othersRowsStayTheirs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, seen);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_report_settings; DELETE FROM s_content.reg_environment_values; "
            "INSERT INTO s_content.dict_report_settings (id, name, report_name, user_id) VALUES "
            "(9101, 'набор администратора', 'ОтчетОстатки', '1'), (9102, 'набор кладовщика', 'ОтчетОстатки', '2'); "
            "INSERT INTO s_content.part_report_setting_params (link, name, param_value) VALUES "
            "(9101, 'Склад', 'значение администратора'), (9102, 'Склад', 'значение кладовщика'); "
            "INSERT INTO s_content.dict_notifications (name, recipient, is_read) VALUES "
            "('администратору', 1, false), ('кладовщику', 2, false); "
            "INSERT INTO s_content.reg_table_settings (user_id, table_name, column_filters) VALUES "
            "(1, 'чьи-администратора', 'Организация = 1'), (2, 'чьи-кладовщика', ''); "
            "INSERT INTO s_content.reg_environment_values (user_id, is_style, serialized_values) VALUES "
            "(NULL, false, '{}'), (1, false, '{}'), (2, false, '{}')")));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult rows = run(text);
        QStringList values;
        for (const QVariant &record : rows.records)
            values << rows.getRecordValue(0, record).toString();
        // The administrator's set is neither renamed nor removed.
        const QueryResult renamed = run(QStringLiteral("UPDATE НастройкиОтчетовСистемный SET Наименование = 'чужой' "
                                                       "WHERE Пользователь = '1'"));
        const QueryResult removed = run(QStringLiteral("DELETE FROM НастройкиОтчетовСистемный WHERE Пользователь = '1'"));
        const QueryResult valueRemoved = run(QStringLiteral("DELETE FROM ОбязательныеПараметры WHERE Ссылка = 9101"));
        const QString administrators = value(QStringLiteral(
            "SELECT s.name || '|' || count(p.id) FROM s_content.dict_report_settings s LEFT JOIN "
            "s_content.part_report_setting_params p ON p.link = s.id WHERE s.id = 9101 GROUP BY s.name"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_report_settings; DELETE FROM s_content.reg_environment_values; "
            "DELETE FROM s_content.dict_notifications WHERE name IN ('администратору', 'кладовщику'); "
            "DELETE FROM s_content.reg_table_settings WHERE table_name LIKE 'чьи-%'")));
        QVERIFY2(rows.result, qPrintable(rows.errorDetailStr));
        QCOMPARE(values, seen);
        Q_UNUSED(renamed);
        Q_UNUSED(removed);
        Q_UNUSED(valueRemoved);
        QCOMPARE(administrators, QStringLiteral("набор администратора|1"));
    }

    // What he may not read of another user's he still writes where the
    // platform writes for others: a notification for the administrator
    // (an event's recipients) is added by his guarded insert, though he
    // reads only his own.
    void notificationsForOthersAreStillAdded()
    {
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const ObjectInfo notifications(QStringLiteral("dict_table"), 1807);
        quint64 id = 0;
        const ObjectOperationResult added = objectDataHelper->insertObject(
            purposeOf(notifications), id,
            fieldsWith(notifications, {{"Наименование", "для администратора"}, {"Получатель", 1}, {"Прочитано", false}}),
            false);
        const QString stored = value(QStringLiteral("SELECT recipient FROM s_content.dict_notifications "
                                                    "WHERE name = 'для администратора'"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_notifications WHERE name = 'для администратора'")));
        QCOMPARE(added.result, QStringLiteral("SUCCESS"));
        QCOMPARE(stored, QStringLiteral("1"));
    }
    // Under the rights that keep each user's table settings his own, the
    // program still keeps the storekeeper's: a column width stored, changed
    // (the row read again by its code) and read back by a fresh cache, none
    // of the administrator's row in his answers.
    void ownTableSettingsStillWork()
    {
        const QString table = QStringLiteral("s_content.zvtest_goods");
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.reg_table_settings (user_id, table_name, column_widths) "
                                           "VALUES (1, 's_content.zvtest_goods', '999')")));
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        const QString before = globalUserSettings.getSettingValue(table, 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("100;200"), 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("120;200"), 0);
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        const QString after = globalUserSettings.getSettingValue(table, 0);
        const QStringList stored = m_db.query(QStringLiteral(
            "SELECT user_id || '|' || column_widths FROM s_content.reg_table_settings "
            "WHERE table_name = 's_content.zvtest_goods' ORDER BY user_id"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.reg_table_settings "
                                           "WHERE table_name = 's_content.zvtest_goods'")));
        globalUserSettings.clearCache();
        QCOMPARE(before, QString());
        QCOMPARE(after, QStringLiteral("120;200"));
        QCOMPARE(stored, (QStringList{QStringLiteral("1|999"), QStringLiteral("2|120;200")}));
    }

    // And he still marks his own notification read, as the notification
    // window does (its record read by its code, then updated); the
    // administrator's stays unread.
    void ownNotificationsAreStillMarkedRead()
    {
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_notifications (name, recipient, is_read) VALUES "
            "('прочесть кладовщику', 2, false), ('прочесть администратору', 1, false)")));
        const quint64 own = value(QStringLiteral("SELECT id FROM s_content.dict_notifications "
                                                 "WHERE name = 'прочесть кладовщику'")).toULongLong();
        const quint64 others = value(QStringLiteral("SELECT id FROM s_content.dict_notifications "
                                                    "WHERE name = 'прочесть администратору'")).toULongLong();
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const ObjectInfo notifications(QStringLiteral("dict_table"), 1807);
        const QString purpose = purposeOf(notifications);
        const ObjectOperationResult mine =
            objectDataHelper->updateObject(purpose, own, fieldsWith(notifications, {{"Прочитано", true}}), false);
        const ObjectOperationResult theirs =
            objectDataHelper->updateObject(purpose, others, fieldsWith(notifications, {{"Прочитано", true}}), false);
        const QStringList read = m_db.query(QStringLiteral(
            "SELECT name || '|' || is_read FROM s_content.dict_notifications WHERE name LIKE 'прочесть %' ORDER BY name"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_notifications WHERE name LIKE 'прочесть %'")));
        QVERIFY2(mine.result == QStringLiteral("SUCCESS"), qPrintable(mine.errorMessage));
        QCOMPARE(theirs.result, QStringLiteral("FAIL"));
        QCOMPARE(read, (QStringList{QStringLiteral("прочесть администратору|false"),
                                    QStringLiteral("прочесть кладовщику|true")}));
    }

    // Nor does he write into another user's sets: a set planted for the
    // administrator (loaded by default into his report), a value added to
    // the administrator's set, his own set or value moved there, are
    // refused and change nothing; his own set he adds.
    void othersSetsAreNotWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a set planted") << "INSERT INTO НастройкиОтчетовСистемный (Наименование, Отчет, Пользователь, "
                                          "ЗагружатьПоУмолчанию) VALUES ('подброшенный', 'ОтчетОстатки', '1', TRUE)"
                                       << false;
        QTest::newRow("a value planted") << "INSERT INTO ОбязательныеПараметры (Ссылка, Параметр, Значение) "
                                            "VALUES (9101, 'Склад', 'подброшенное')"
                                         << false;
        QTest::newRow("his set moved") << "UPDATE НастройкиОтчетовСистемный SET Пользователь = '1' WHERE Код = 9102"
                                       << false;
        QTest::newRow("his value moved") << "UPDATE ОбязательныеПараметры SET Ссылка = 9101 WHERE Ссылка = 9102" << false;
        QTest::newRow("a set of his own") << "INSERT INTO НастройкиОтчетовСистемный (Наименование, Отчет, Пользователь) "
                                             "VALUES ('свой', 'ОтчетОстатки', '2')"
                                          << true;
    }
    void othersSetsAreNotWritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_report_settings; "
            "INSERT INTO s_content.dict_report_settings (id, name, report_name, user_id) VALUES "
            "(9101, 'набор администратора', 'ОтчетОстатки', '1'), (9102, 'набор кладовщика', 'ОтчетОстатки', '2'); "
            "INSERT INTO s_content.part_report_setting_params (link, name, param_value) VALUES "
            "(9101, 'Склад', 'значение администратора'), (9102, 'Склад', 'значение кладовщика')")));
        const QString administrators = QStringLiteral(
            "SELECT string_agg(s.id || '|' || s.name || '|' || coalesce(s.load_by_default::text, '') || '|' "
            "|| coalesce(p.param_value, ''), ',' ORDER BY s.id, p.id) FROM s_content.dict_report_settings s "
            "LEFT JOIN s_content.part_report_setting_params p ON p.link = s.id WHERE s.user_id = '1'");
        const QString before = value(administrators);
        logIn(storekeeperId, QStringLiteral("storekeeper"));
        const QueryResult result = run(text);
        const QString after = value(administrators);
        const QString own = value(QStringLiteral("SELECT count(*) FROM s_content.dict_report_settings WHERE user_id = '2'"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_report_settings")));
        QCOMPARE(result.result, allowed);
        QCOMPARE(after, before);
        QCOMPARE(own, allowed ? QStringLiteral("2") : QStringLiteral("1"));
    }

};

QTEST_GUILESS_MAIN(DbLimitedUserTest)
#include "tst_db_limiteduser.moc"
