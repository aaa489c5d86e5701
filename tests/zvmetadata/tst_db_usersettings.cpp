// User settings on the demo database: table settings, user filters and
// free-form settings stored per user and read back after a fresh cache,
// deletions, unsaved names, and the user connection with the user log.
#include "tst_objectdatafixture.h"

#include "dbsession.h"
#include "heldchange.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QProcess>
#include <QtTest>

using objectdatatest::setCurrentUser;

class DbUserSettingsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QStringList rows(const QString &sql) { return m_db.query(sql); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error), qPrintable(error));
        setCurrentUser(1, QStringLiteral("admin"));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void tableSettingsShareOneRecordAndPersist()
    {
        const QString table = QStringLiteral("s_content.dict_goods");
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QString());
        globalUserSettings.setSettingValue(table, QStringLiteral("100;200 'x'"), 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("Наименование ASC"), 3);
        globalUserSettings.setSettingValue(table, QStringLiteral("120;200 'x'"), 0);
        QCOMPARE(rows(QStringLiteral("SELECT user_id || '|' || column_widths || '|' || column_sorting || '|' || "
                                     "platform_kind || '|' || (moment IS NOT NULL) FROM s_content.reg_table_settings")),
                 QStringList{QStringLiteral("1|120;200 'x'|Наименование ASC|qt|true")});

        // A fresh cache reads them back.
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QStringLiteral("120;200 'x'"));
        QCOMPARE(globalUserSettings.getSettingValue(table, 3), QStringLiteral("Наименование ASC"));

        // Another user sees none of them.
        setCurrentUser(2, QStringLiteral("storekeeper"));
        globalUserSettings.clearCache();
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QString());
        setCurrentUser(1, QStringLiteral("admin"));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();

        // Deleting visibility clears the layout but keeps sorting and filtering.
        globalUserSettings.setSettingValue(table, QStringLiteral("1,1,0"), 2);
        globalUserSettings.deleteSettingValue(table, 2);
        QCOMPARE(rows(QStringLiteral("SELECT COALESCE(NULLIF(column_widths, ''), '-') || '|' || COALESCE(NULLIF(column_visibility, ''), '-') || "
                                     "'|' || column_sorting FROM s_content.reg_table_settings")),
                 QStringList{QStringLiteral("-|-|Наименование ASC")});
        QCOMPARE(globalUserSettings.getSettingValue(table, 3), QStringLiteral("Наименование ASC"));
    }

    // Another instance of the program changes another setting of the same
    // table (the table's settings share one record) and has not committed
    // yet when this one writes or clears one: this one waits for it and
    // keeps it (it wrote every field of the record as read a moment
    // before, the other's setting lost).
    void anotherInstancesSettingOfTheSameTableIsKept_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("a setting written") << false;
        QTest::newRow("the layout cleared") << true;
    }

    void anotherInstancesSettingOfTheSameTableIsKept()
    {
        QFETCH(bool, clear);
        const auto cleanup = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.reg_table_settings"));
            globalUserSettings.clearCache();
            globalUserSettings.prepareCache();
        });
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.reg_table_settings")));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        const QString table = QStringLiteral("s_content.dict_goods");
        globalUserSettings.setSettingValue(table, QStringLiteral("10;20"), 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("Наименование ASC"), 3);
        {
            zvtest::HeldChange other(m_db, {QStringLiteral("UPDATE s_content.reg_table_settings SET column_sorting = "
                                                           "'Цена DESC' WHERE user_id = 1")});
            QVERIFY2(other.start(), qPrintable(other.error()));
            if (clear)
                globalUserSettings.deleteSettingValue(table, 0);
            else
                globalUserSettings.setSettingValue(table, QStringLiteral("30;40"), 0);
            QVERIFY2(other.finish(), qPrintable(other.error()));
        }
        QCOMPARE(rows(QStringLiteral("SELECT COALESCE(NULLIF(column_widths, ''), '-') || '|' || column_sorting "
                                     "FROM s_content.reg_table_settings")),
                 QStringList{clear ? QStringLiteral("-|Цена DESC") : QStringLiteral("30;40|Цена DESC")});
    }

    // The cache asks the three tables at once whether they hold any of the
    // user's rows and reads only those that do, each in one statement.
    void cacheReadsOnlyTheTablesWithRows()
    {
        for (const char *table : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(table))));
        const QString table = QStringLiteral("s_content.dict_goods");
        globalUserSettings.clearCache();
        quint64 sent = zvdb::statementsSent();
        globalUserSettings.prepareCache();
        QCOMPARE(zvdb::statementsSent() - sent, quint64(1));
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QString());

        globalUserSettings.setSettingValue(table, QStringLiteral("10;20"), 0);
        globalUserSettings.setSettingValue(QStringLiteral("форма.вид"), QStringLiteral("{}"), 99);
        // Another user's row counts for nothing.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_user_filters (name, filter_settings, user_id) "
                                           "VALUES ('Чужой', 'Цена > 1', 2)")));
        globalUserSettings.clearCache();
        sent = zvdb::statementsSent();
        globalUserSettings.prepareCache();
        QCOMPARE(zvdb::statementsSent() - sent, quint64(3));
        // Both read back from the cache, no statement more.
        sent = zvdb::statementsSent();
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QStringLiteral("10;20"));
        QCOMPARE(globalUserSettings.getSettingValue(QStringLiteral("форма.вид"), 99), QStringLiteral("{}"));
        QCOMPARE(zvdb::statementsSent() - sent, quint64(0));
        for (const char *table : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(table))));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
    }

    void userSettingsAndFilters()
    {
        globalUserSettings.setSettingValue(QStringLiteral("форма.режим"), QStringLiteral("{\"edit\": true}"), 99);
        globalUserSettings.setSettingValue(QStringLiteral("Мой фильтр"), QStringLiteral("Цена > 100"), 6,
                                           QStringLiteral("s_content.dict_goods"));
        const QStringList filter = rows(QStringLiteral("SELECT id || '|' || filter_settings || '|' || table_name || '|' "
                                                       "|| platform_kind FROM s_content.dict_user_filters"));
        QCOMPARE(filter.size(), 1);
        QVERIFY(filter.first().endsWith(QStringLiteral("|Цена > 100|s_content.dict_goods|qt")));
        const quint64 filterId = filter.first().section(QLatin1Char('|'), 0, 0).toULongLong();

        globalUserSettings.clearCache();
        QCOMPARE(globalUserSettings.getSettingValue(QStringLiteral("форма.режим"), 99), QStringLiteral("{\"edit\": true}"));
        QCOMPARE(globalUserSettings.getSettingName(filterId, 6), QStringLiteral("Мой фильтр"));
        QCOMPARE(globalUserSettings.getSettingsValues(6, QStringList(), QueryBindValueList(), QStringList()),
                 QStringList{QStringLiteral("Цена > 100")});

        globalUserSettings.deleteSettingValue(QStringLiteral("форма.режим"), 99);
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_user_settings")), QStringList{"0"});
    }

    // The caller's conditions of a many-values read stay inside the current
    // user's rows, an OR in one of them included.
    void manyValuesKeepToTheUser()
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_filters")));
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_user_filters (name, filter_settings, user_id) "
                                           "VALUES ('Мой', 'Цена > 1', 1), ('Чужой', 'Цена > 2', 2)")));
        QCOMPARE(globalUserSettings.getSettingsValues(
                     6, QStringList{QStringLiteral("Наименование = 'Чужой' OR Наименование = 'Мой'")},
                     QueryBindValueList(), QStringList()),
                 QStringList{QStringLiteral("Цена > 1")});
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_filters")));
    }

    // A setting whose record went away under the cache (another instance of
    // the program deleted it, the table was emptied) is written as a new
    // record: an update by the old id would change no row and the value
    // would live on only in the cache, lost at the next start.
    void aSettingRemovedElsewhereIsWrittenAgain()
    {
        for (const char *table : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(table))));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        const QString table = QStringLiteral("s_content.dict_goods");
        globalUserSettings.setSettingValue(table, QStringLiteral("10;20"), 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("Цена DESC"), 3);
        globalUserSettings.setSettingValue(QStringLiteral("форма.вид"), QStringLiteral("{}"), 99);
        globalUserSettings.setSettingValue(QStringLiteral("Дорогие"), QStringLiteral("Цена > 1"), 6, table);
        for (const char *table : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(table))));

        globalUserSettings.setSettingValue(table, QStringLiteral("30;40"), 0);
        globalUserSettings.setSettingValue(table, QStringLiteral("Наименование ASC"), 3);
        globalUserSettings.setSettingValue(QStringLiteral("форма.вид"), QStringLiteral("{\"edit\": true}"), 99);
        globalUserSettings.setSettingValue(QStringLiteral("Дорогие"), QStringLiteral("Цена > 2"), 6, table);
        QCOMPARE(rows(QStringLiteral("SELECT user_id || '|' || table_name || '|' || column_widths || '|' || "
                                     "column_sorting FROM s_content.reg_table_settings")),
                 QStringList{QStringLiteral("1|s_content.dict_goods|30;40|Наименование ASC")});
        QCOMPARE(rows(QStringLiteral("SELECT user_id || '|' || name || '|' || setting_data FROM s_content.dict_user_settings")),
                 QStringList{QStringLiteral("1|форма.вид|{\"edit\": true}")});
        QCOMPARE(rows(QStringLiteral("SELECT user_id || '|' || name || '|' || filter_settings || '|' || table_name "
                                     "FROM s_content.dict_user_filters")),
                 QStringList{QStringLiteral("1|Дорогие|Цена > 2|s_content.dict_goods")});

        // Read back from a fresh cache, as the next start does.
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        QCOMPARE(globalUserSettings.getSettingValue(table, 0), QStringLiteral("30;40"));
        QCOMPARE(globalUserSettings.getSettingValue(QStringLiteral("форма.вид"), 99), QStringLiteral("{\"edit\": true}"));
        for (const char *table : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(table))));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
    }

    // Another instance of the program writes a new setting of the user at
    // the same moment (its row inserted, its transaction still open): the
    // same setting, or another setting of the same table (the table's
    // settings share one record). This one waits for it and writes into
    // that row, where each would have inserted a row of its own and the
    // next start, reading the first row, would have lost what this one
    // wrote.
    void aNewSettingWrittenByTwoInstancesAtOnceIsStoredOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("nameColumn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("otherColumn");
        QTest::addColumn<int>("otherKind");
        QTest::addColumn<QString>("ownColumn");
        QTest::addColumn<int>("ownKind");
        QTest::newRow("user setting") << "s_content.dict_user_settings" << "name" << QStringLiteral("форма.вид")
                                      << "setting_data" << 99 << "setting_data" << 99;
        QTest::newRow("user filter") << "s_content.dict_user_filters" << "name" << QStringLiteral("Дорогие")
                                     << "filter_settings" << 6 << "filter_settings" << 6;
        QTest::newRow("widths beside sorting") << "s_content.reg_table_settings" << "table_name"
                                               << QStringLiteral("s_content.dict_goods") << "column_widths" << 0
                                               << "column_sorting" << 3;
    }

    void aNewSettingWrittenByTwoInstancesAtOnceIsStoredOnce()
    {
        QFETCH(QString, table);
        QFETCH(QString, nameColumn);
        QFETCH(QString, name);
        QFETCH(QString, otherColumn);
        QFETCH(int, otherKind);
        QFETCH(QString, ownColumn);
        QFETCH(int, ownKind);
        for (const char *each : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(each))));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        QProcess other;
        other.setProcessEnvironment(m_db.server().clientEnvironment(m_db.name()));
        other.start(QStringLiteral("psql"),
                    {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-qtAc"),
                     QStringLiteral("BEGIN; INSERT INTO %1 (%2, %3, user_id) VALUES ('%4', 'другое', 1); "
                                    "SELECT pg_sleep(3); COMMIT;")
                         .arg(table, nameColumn, otherColumn, name)});
        QVERIFY(other.waitForStarted(10000));
        // The other instance's row is written, its transaction open.
        QTRY_COMPARE_WITH_TIMEOUT(
            rows(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
                                "a.datname = current_database() AND a.query LIKE 'BEGIN; INSERT INTO %1 %' AND "
                                "l.mode = 'RowExclusiveLock' AND l.relation = '%1'::regclass")
                     .arg(table))
                    .value(0)
                    .toInt()
                > 0,
            true, 10000);
        globalUserSettings.setSettingValue(name, QStringLiteral("своё"), ownKind, QStringLiteral("s_content.dict_goods"));
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        // Read back as the next start reads it.
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
        QCOMPARE(globalUserSettings.getSettingValue(name, ownKind), QStringLiteral("своё"));
        if (otherKind != ownKind)
            QCOMPARE(globalUserSettings.getSettingValue(name, otherKind), QStringLiteral("другое"));
        // One record.
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM %1 WHERE user_id = 1 AND %2 = '%3'").arg(table, nameColumn, name)),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(rows(QStringLiteral("SELECT %1 FROM %2 WHERE user_id = 1").arg(ownColumn, table)),
                 QStringList{QStringLiteral("своё")});
        for (const char *each : {"dict_user_settings", "dict_user_filters", "reg_table_settings"})
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.%1").arg(QLatin1String(each))));
        globalUserSettings.clearCache();
        globalUserSettings.prepareCache();
    }

    // The name under which a table's settings are kept: the table, then the
    // virtual part it is shown as, then the record it is a part of (a
    // record not saved yet carries the marker of names never stored).
    void settingNamesOfTables_data()
    {
        using ObjectInfo = ObjectHelper::ObjectInfo;
        QTest::addColumn<ObjectInfo>("object");
        QTest::addColumn<ObjectInfo>("virtualPart");
        QTest::addColumn<ObjectInfo>("parent");
        QTest::addColumn<QString>("name");
        const ObjectInfo lines(QStringLiteral("part_table"), 1007);
        QTest::newRow("dictionary") << ObjectInfo(QStringLiteral("dict_table"), 1003) << ObjectInfo() << ObjectInfo()
                                    << QStringLiteral("s_content.dict_goods");
        QTest::newRow("part of a record") << lines << ObjectInfo() << ObjectInfo(QStringLiteral("function_item"), 5)
                                          << QStringLiteral("s_content.part_order_lines_of_5");
        QTest::newRow("part of a new record") << lines << ObjectInfo() << ObjectInfo(QStringLiteral("function_item"), 0)
                                              << QStringLiteral("s_content.part_order_lines_of_0_#sws#");
        QTest::newRow("part shown alone") << lines << ObjectInfo() << ObjectInfo(QStringLiteral("function_table"), 1006)
                                          << QStringLiteral("s_content.part_order_lines");
        QTest::newRow("virtual part of a record")
            << ObjectInfo(QStringLiteral("dict_table"), 1003) << ObjectInfo(QStringLiteral("virtual_part_table"), 1093)
            << ObjectInfo(QStringLiteral("dict_item"), 7)
            << QStringLiteral("s_content.dict_goods_vpt_virtual_part_table_id_1093_of_7");
    }

    void settingNamesOfTables()
    {
        QFETCH(ObjectHelper::ObjectInfo, object);
        QFETCH(ObjectHelper::ObjectInfo, virtualPart);
        QFETCH(ObjectHelper::ObjectInfo, parent);
        QFETCH(QString, name);
        QCOMPARE(UserSettings::getSettingName(object, virtualPart, parent), name);
    }

    void unsavedRecordNamesAreNeverStored()
    {
        globalUserSettings.setSettingValue(QStringLiteral("s_content.part_order_lines_of_0_#sws#"), QStringLiteral("1"), 0);
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.reg_table_settings WHERE table_name LIKE '%#sws#%'")),
                 QStringList{"0"});
    }

    // The log's new row is made once and written again: each write stores
    // its own values (an empty one included), and a row loaded into the
    // log's unit meanwhile is never written over nor copied.
    void eachLogWriteStoresItsOwnRow()
    {
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log"));
        const auto write = [](const QString &action, const QString &alias, const QString &uuid, const QString &view) {
            globalUserSettings.writeToUserLog(action, alias, uuid, view);
        };
        const QString logRows = QStringLiteral(
            "SELECT action || '|' || COALESCE(object_alias, '') || '|' || COALESCE(object_uuid, '') || '|' || "
            "COALESCE(object_view, '') || '|' || (action_time IS NOT NULL) FROM s_content.dict_user_log ORDER BY id");
        write(QStringLiteral("Первая"), QStringLiteral("Номенклатура"), QStringLiteral("u-1"), QStringLiteral("Чай"));
        write(QStringLiteral("Вторая"), QString(), QString(), QString());
        write(QStringLiteral("Третья"), QStringLiteral("Поставщики"), QStringLiteral("u-3"), QStringLiteral("Кофе"));
        QCOMPARE(rows(logRows), (QStringList{QStringLiteral("Первая|Номенклатура|u-1|Чай|true"),
                                             QStringLiteral("Вторая||||true"),
                                             QStringLiteral("Третья|Поставщики|u-3|Кофе|true")}));

        // The unit now holds the stored first row (as a list of the log
        // would): the next write adds a row of its own.
        QPointer<ObjectDataUnit> unit = globalUserSettings.getUserSettingsObjectDataUnit(
            QStringLiteral("ЖурналДействийПользователей"));
        QVERIFY(unit);
        const QString firstId = rows(QStringLiteral("SELECT min(id) FROM s_content.dict_user_log")).value(0);
        unit->refresh(QStringList{QStringLiteral("Код = :first")},
                      QueryBindValueList{QueryBindValue(QStringLiteral("first"), firstId.toULongLong())});
        QCOMPARE(unit->getDataItemsCount(), 1);
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Код"), 0).toString(), firstId);
        write(QStringLiteral("Четвёртая"), QString(), QStringLiteral("u-4"), QString());
        write(QStringLiteral("Пятая"), QStringLiteral("Склады"), QString(), QString());
        QCOMPARE(rows(logRows), (QStringList{QStringLiteral("Первая|Номенклатура|u-1|Чай|true"),
                                             QStringLiteral("Вторая||||true"),
                                             QStringLiteral("Третья|Поставщики|u-3|Кофе|true"),
                                             QStringLiteral("Четвёртая||u-4||true"),
                                             QStringLiteral("Пятая|Склады|||true")}));
        QCOMPARE(rows(QStringLiteral("SELECT count(DISTINCT id) FROM s_content.dict_user_log")), QStringList{"5"});
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log"));
    }

    // A text longer than its log column takes (a login typed at length on a
    // failed login, a long host or system user name) is kept cut, its last
    // character "…": the database refused the whole row, the action went
    // unrecorded and the login window showed a database error with the
    // statement.
    void longTextsOfTheUserLogAreKeptCut_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("asHost");
        QTest::newRow("login on a failed login") << "object_uuid" << false;
        QTest::newRow("object alias") << "object_alias" << false;
        QTest::newRow("host name") << "host_name" << true;
        QTest::newRow("system user") << "os_user" << true;
    }

    void longTextsOfTheUserLogAreKeptCut()
    {
        QFETCH(QString, column);
        QFETCH(bool, asHost);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log")));
        // Past the column's 150 characters, a pair of UTF-16 units at the cut.
        const QString text = QString(148, QChar(0x0416)) + QStringLiteral("\U0001F600") + QString(60, QLatin1Char('x'));
        const HostInfo saved = globalProjectSettings.getHost();
        HostInfo host = saved;
        if (column == QLatin1String("host_name"))
            host.hostName = text;
        if (column == QLatin1String("os_user"))
            host.userName = text;
        globalProjectSettings.setHost(host);
        QStringList shown;
        const QMetaObject::Connection boxes = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&shown](QString message) { shown << message; }, Qt::DirectConnection);
        const QString alias = column == QLatin1String("object_alias") ? text : QStringLiteral("Пользователи");
        const QString login = column == QLatin1String("object_uuid") ? text : QStringLiteral("ivanov");
        globalUserSettings.writeToUserLog(QStringLiteral("Неудачная попытка входа"), alias, login,
                                          QStringLiteral("Не найден"), asHost ? QString() : QStringLiteral("10.0.0.1"));
        disconnect(boxes);
        globalProjectSettings.setHost(saved);
        QCOMPARE(shown, QStringList());
        const QString kept = QString(148, QChar(0x0416)) + QChar(0x2026);
        QCOMPARE(rows(QStringLiteral("SELECT action || '|' || %1 FROM s_content.dict_user_log").arg(column)),
                 QStringList{QStringLiteral("Неудачная попытка входа|") + kept});
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log")));
    }

    void connectionWritesTheUserLog()
    {
        UserInfo user;
        user.id = 2;
        user.appName = QStringLiteral("o'neil; --");
        user.isDefaultUser = true;
        QVERIFY(globalUserSettings.connectUser(user, QStringLiteral("Vorn"), QStringLiteral("demo-test")));
        QVERIFY(!globalProjectSettings.getUser().isDefaultUser);
        QCOMPARE(globalProjectSettings.getUser().appName, user.appName);
        const QueryExecutor::QueryResult setting = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT current_setting('pt.pu')"), QueryExecutor::QueryParams(1, 1), true);
        QCOMPARE(setting.getRecordValue(0).toString(), user.appName);

        globalUserSettings.writeToUserLog(QStringLiteral("Открытие"), QStringLiteral("Номенклатура"),
                                          QStringLiteral("uuid-2"), QStringLiteral("Чай"));
        globalUserSettings.disconnectUser();
        QCOMPARE(rows(QStringLiteral("SELECT action || '|' || user_id || '|' || COALESCE(object_alias, '') || '|' || "
                                     "(action_time IS NOT NULL) FROM s_content.dict_user_log ORDER BY id")),
                 (QStringList{QStringLiteral("Вход в систему|2||true"), QStringLiteral("Открытие|2|Номенклатура|true"),
                              QStringLiteral("Выход из системы|2||true")}));

        // The option that switches the log off.
        ObjectHelper::OptionCache option;
        option.name = QStringLiteral("ВестиЗаписьВЖурналДействийПользователей");
        option.value = false;
        objectHelper->addOption(option);
        globalUserSettings.writeToUserLog(QStringLiteral("Скрыто"), QString(), QString(), QString());
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log")), QStringList{"3"});
        // Nor is a row made to go with a record's insert.
        ObjectDataHelper::CompanionRow hidden;
        QVERIFY(!globalUserSettings.prepareUserLogRow(QStringLiteral("Скрыто"), QString(), QString(), hidden));
        QVERIFY(!hidden.isValid());
        objectHelper->setOptionValue(option.name, true);
    }

    // The log's row of a new record written by the record's own INSERT: the
    // row writeToUserLog would write (its uuid the new record's), only with
    // the first insert of the scope, rolled back with the record, and
    // amended when the record's identity came out otherwise.
    void aLogRowGoesWithARecordsInsert()
    {
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_user_log"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(objectdatatest::dictionary(QStringLiteral("Организации")),
                                                                    ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        const QString purpose = unit->getDataPurpose();
        int serial = 0;
        auto fields = [unit, &serial](const QString &name) {
            QList<FieldInfo> result;
            for (FieldInfo field : unit->getObjectFields(false)) {
                if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                    field.currentValue = name;
                else if (field.fieldMetaAlias == QStringLiteral("ИНН"))
                    field.currentValue = QStringLiteral("77110%1").arg(++serial);
                else
                    continue;
                result.append(field);
            }
            return result;
        };
        const QString alias = QStringLiteral("Организации");
        // What a log row holds apart from its id, own uuid and time.
        const QString content = QStringLiteral("SELECT (to_jsonb(l) - 'id' - 'uuid' - 'action_time')::text FROM "
                                               "s_content.dict_user_log l ORDER BY id");

        ObjectDataHelper::CompanionRow row;
        QVERIFY(globalUserSettings.prepareUserLogRow(QStringLiteral("Добавление записи"), alias,
                                                     QStringLiteral("ООО «С журналом»"), row));
        QVERIFY(row.isValid());
        quint64 id = 0;
        quint64 second = 0;
        QVERIFY(dbUtils->startTransaction());
        {
            ObjectDataHelper::CompanionScope scope(&row);
            QCOMPARE(objectDataHelper->insertObject(purpose, id, fields(QStringLiteral("ООО «С журналом»")), false).result,
                     QStringLiteral("SUCCESS"));
            QCOMPARE(objectDataHelper->insertObject(purpose, second, fields(QStringLiteral("ООО «Без журнала»")), false)
                         .result,
                     QStringLiteral("SUCCESS"));
        }
        QVERIFY(dbUtils->commitTransaction());
        QVERIFY(row.written);
        const QString uuid =
            rows(QStringLiteral("SELECT uuid::text FROM s_content.dict_organizations WHERE id = %1").arg(id)).value(0);
        QCOMPARE(row.recordUuid, uuid);
        QCOMPARE(rows(QStringLiteral("SELECT id || '|' || object_uuid FROM s_content.dict_user_log")),
                 QStringList{QStringLiteral("%1|%2").arg(row.id).arg(uuid)});
        // The same row as the write after the record gives.
        globalUserSettings.writeToUserLog(QStringLiteral("Добавление записи"), alias, uuid,
                                          QStringLiteral("ООО «С журналом»"));
        const QStringList written = rows(content);
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0), written.at(1));

        // Amended: the object fields as the record came out.
        globalUserSettings.amendUserLogRow(row, alias, uuid, QStringLiteral("ООО «Переименована»"));
        QCOMPARE(rows(QStringLiteral("SELECT object_view FROM s_content.dict_user_log WHERE id = %1").arg(row.id)),
                 QStringList{QStringLiteral("ООО «Переименована»")});
        globalUserSettings.amendUserLogRow(row, alias, uuid, QStringLiteral("ООО «С журналом»"));
        QCOMPARE(rows(content), written);

        // Rolled back with the record.
        ObjectDataHelper::CompanionRow undone;
        QVERIFY(globalUserSettings.prepareUserLogRow(QStringLiteral("Добавление записи"), alias,
                                                     QStringLiteral("ООО «Откат»"), undone));
        QVERIFY(dbUtils->startTransaction());
        {
            ObjectDataHelper::CompanionScope scope(&undone);
            QCOMPARE(objectDataHelper->insertObject(purpose, id, fields(QStringLiteral("ООО «Откат»")), false).result,
                     QStringLiteral("SUCCESS"));
        }
        QVERIFY(undone.written);
        QVERIFY(dbUtils->rollbackTransaction());
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log")), QStringList{"2"});
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE name = 'ООО «Откат»'")),
                 QStringList{"0"});
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }

};

QTEST_GUILESS_MAIN(DbUserSettingsTest)
#include "tst_db_usersettings.moc"
