// The task scheduler on the demo database: the task statuses, settings
// and their reload, task creation by schedule, once and by script, task
// execution with its three scripts, the database's date style, and the
// daemon's timers and shutdown. The scheduler runs on a fixed clock; its
// slots are called as its timers would call them.

#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbutils.h"
#include "heldchange.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "taskdaemon.h"
#include "testdatabase.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usersettings.h"
#include "zoneswap.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <ctime>

namespace {

// 10 June 2030, a Monday, 10:07:30.
const QDateTime fixedNow(QDate(2030, 6, 10), QTime(10, 7, 30));

QString at(const QDateTime &t)
{
    return QStringLiteral("to_timestamp(%1)").arg(t.toSecsSinceEpoch());
}

} // namespace

class TestTaskDaemon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void statusesAndTimers();
    void periodicSettingCreatesItsTasksOnce();
    void aClockWithMillisecondsMakesEachSlotOnce();
    void onceSetting();
    void creationScripts_data();
    void creationScripts();
    void changedObjectRunsItsCreationScripts();
    void settingsReloadOnNotification();
    void aLostSessionReadsTheSettingsAgain();
    void execution_data();
    void execution();
    void executionMessages();
    void theEndTimeIsTakenAfterTheScripts();
    void theOutcomeKeepsAnotherSessionsChange();
    void aTaskTakenMeanwhileIsNotRunAgain();
    void statusesMissingFromTheModel_data();
    void statusesMissingFromTheModel();
    void aSettingRunsAsItsAuthor();
    void anAuthorWhoLosesTheRightRunsNothingMore();
    void dateStyleDoesNotMoveDates();
    void tasksKeepTheirInstantsInAnyZone_data();
    void tasksKeepTheirInstantsInAnyZone();
    void destroyStopsEverything();
    void logLinesSayTheStep();

private:
    quint64 addSetting(const QString &method, const QString &extraColumns = QString(),
                       const QString &extraValues = QString());
    quint64 addTask(quint64 setting, const QDateTime &planned, const QString &extraColumns = QString(),
                    const QString &extraValues = QString());
    void call(const char *slot);
    QStringList column(const QString &sql) { return db.query(sql); }
    QString one(const QString &sql) { return db.query(sql).value(0); }

    zvtest::TestDatabase db{QStringLiteral("zvtask")};
    zvtest::DbServer server;
    BaseAppController *controller = nullptr;
    TaskDaemon *daemon = nullptr;
};

void TestTaskDaemon::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    server = zvtest::DbServer::fromEnvironment();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    logLevel = 0x00030000;
    controller = new BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                                       QStringLiteral("zvtasktest"), QStringLiteral("s_content_meta"));
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    zvtest::installLogCapture();
    QVERIFY(controller->openDB());
    appcontroltest::startHelpers();
}

void TestTaskDaemon::cleanupTestCase()
{
    delete daemon;
    daemon = nullptr;
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

// Every test starts with an empty scheduler on the fixed clock.
void TestTaskDaemon::init()
{
    delete daemon;
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_tasks; DELETE FROM s_content.dict_task_settings")));
    daemon = new TaskDaemon(controller);
    daemon->setClock([] { return fixedNow; });
    daemon->init();
    zvtest::takeLogLines();
}

quint64 TestTaskDaemon::addSetting(const QString &method, const QString &extraColumns, const QString &extraValues)
{
    // An active setting of the method, automatic, started a day ago, every
    // minute, the default maximum; the extra columns add to it, and the
    // schedule's minute and the maximum are taken from them when they name
    // them.
    const QString sql =
        QStringLiteral("INSERT INTO s_content.dict_task_settings (name, is_active, is_group, creation_method, "
                       "execution_method, author, start_time, sched_month, sched_day, sched_weekday, sched_hour%1) "
                       "SELECT 'Настройка %2', true, false, m.id, 1, 1, %3, '*', '*', '*', '*'%4 FROM "
                       "s_content.dict_task_creation_methods m WHERE m.abbreviation = '%2' RETURNING id")
            .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns, method,
                 at(fixedNow.addDays(-1)), extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues);
    const quint64 id = db.query(sql).value(0).toULongLong();
    db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET sched_minute = coalesce(sched_minute, '*'), "
                             "max_tasks = coalesce(max_tasks, 0) WHERE id = %1")
                  .arg(id));
    return id;
}

quint64 TestTaskDaemon::addTask(quint64 setting, const QDateTime &planned, const QString &extraColumns,
                                const QString &extraValues)
{
    return db
        .query(QStringLiteral("INSERT INTO s_content.dict_tasks (name, setting, status, planned_time, hash%1) VALUES "
                              "('Задача', %2, 4501, %3, 'h'%4) RETURNING id")
                   .arg(extraColumns.isEmpty() ? QString() : QStringLiteral(", ") + extraColumns)
                   .arg(setting)
                   .arg(at(planned))
                   .arg(extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues))
        .value(0)
        .toULongLong();
}

void TestTaskDaemon::call(const char *slot)
{
    QVERIFY(QMetaObject::invokeMethod(daemon, slot, Qt::DirectConnection));
}

void TestTaskDaemon::statusesAndTimers()
{
    QCOMPARE(daemon->getStatusNewId(), DBSerial(4501));
    QCOMPARE(daemon->getStatusRunningId(), DBSerial(4502));
    QCOMPARE(daemon->getStatusDoneId(), DBSerial(4503));
    QCOMPARE(daemon->getStatusErrorId(), DBSerial(4504));
    QCOMPARE(daemon->getSchedulerPeriodDays(), 5);
    QVERIFY(daemon->getCreateTasksTimer()->isActive());
    QCOMPARE(daemon->getExecuteTasksTimer()->interval(), 60000);
    // No script setting: no creation timer runs.
    QVERIFY(!daemon->getDayCreationTimer()->isActive());
    QVERIFY(!daemon->getHourCreationTimer()->isActive());
    QVERIFY(!daemon->getMinuteCreationTimer()->isActive());

    addSetting(QStringLiteral("С"), QStringLiteral("script_period"), QStringLiteral("'2'"));
    addSetting(QStringLiteral("С"), QStringLiteral("script_period"), QStringLiteral("'7'"));
    call("checkSettingTasks");
    QMetaObject::invokeMethod(daemon, "notificationHandler", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("taskSettingsChanged")),
                              Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                              Q_ARG(QVariantMap, QVariantMap()));
    QVERIFY(!daemon->getMinuteCreationTimer()->isActive());  // the name differs in case only
    QMetaObject::invokeMethod(daemon, "notificationHandler", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("TaskSettingsChanged")),
                              Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                              Q_ARG(QVariantMap, QVariantMap()));
    QVERIFY(daemon->getMinuteCreationTimer()->isActive());
    QCOMPARE(daemon->getMinuteCreationTimer()->interval(), 20000);
    QVERIFY(!daemon->getDayCreationTimer()->isActive());
}

void TestTaskDaemon::periodicSettingCreatesItsTasksOnce()
{
    const quint64 id = addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"),
                                  QStringLiteral("'*/15', 3"));
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_task_setting_parameters (link, name, is_required, "
                                     "us_value_value, us_view_value) VALUES (%1, 'Склад', true, 'Строка#Главный', "
                                     "'Главный склад')")
                          .arg(id)));
    call("checkSettingTasks");
    QCOMPARE(daemon->getSettings().size(), 1);
    QCOMPARE(daemon->getSettings().first()->parameterList.size(), 1);
    call("createTasks");
    const QString tasks = QStringLiteral("SELECT hash FROM s_content.dict_tasks WHERE setting = %1 ORDER BY planned_time")
                              .arg(id);
    QCOMPARE(column(tasks), (QStringList{QStringLiteral("10.06.2030 10:15:00"), QStringLiteral("10.06.2030 10:30:00"),
                                         QStringLiteral("10.06.2030 10:45:00")}));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks WHERE setting = %1 AND status = 4501 AND "
                                "name = 'Настройка П' AND author = 1 AND comment LIKE 'Создана автоматически %%'")
                     .arg(id)),
             QStringLiteral("3"));
    // Each task carries the setting's parameter, typed by the indicator.
    QCOMPARE(column(QStringLiteral("SELECT p.name || '|' || p.us_value_value || '|' || p.us_view_value || '|' || "
                                   "i.alias FROM s_content.dict_task_parameters p JOIN s_content.dict_tasks t ON "
                                   "t.id = p.link JOIN s_content.dict_resource_indicators i ON i.id = "
                                   "p.us_setting_value WHERE t.setting = %1")
                        .arg(id)),
             QStringList(QVector<QString>(3, QStringLiteral("Склад|Строка#Главный|Главный склад|ПроизвольныйТипБезРедактирования"))
                             .toList()));

    // The three new tasks fill the setting's maximum: a second run adds none.
    call("createTasks");
    QCOMPARE(column(tasks).size(), 3);
    // A task done keeps its minute from being filled again and frees a place.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET status = 4503 WHERE hash = '10.06.2030 10:15:00'")));
    call("createTasks");
    QCOMPARE(column(tasks), (QStringList{QStringLiteral("10.06.2030 10:15:00"), QStringLiteral("10.06.2030 10:30:00"),
                                         QStringLiteral("10.06.2030 10:45:00"), QStringLiteral("10.06.2030 11:00:00")}));
}

// The system clock has milliseconds: each run's minute is the whole
// minute, so a run later in the same minute finds the slot's task (stored
// on the whole minute) and makes none again, nor runs it twice.
void TestTaskDaemon::aClockWithMillisecondsMakesEachSlotOnce()
{
    QDateTime now(QDate(2030, 6, 10), QTime(10, 15, 0, 61));
    daemon->setClock([&now] { return now; });
    const auto restore = qScopeGuard([this] { daemon->setClock([] { return fixedNow; }); });
    const quint64 id = addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"),
                                  QStringLiteral("'*/15', 3"));
    call("checkSettingTasks");
    call("createTasks");
    const QString tasks =
        QStringLiteral("SELECT hash || '|' || to_char(planned_time AT TIME ZONE 'UTC', 'HH24:MI:SS.MS') FROM "
                       "s_content.dict_tasks WHERE setting = %1 ORDER BY planned_time, id")
            .arg(id);
    const auto utc = [](int hour, int minute) {
        return QDateTime(QDate(2030, 6, 10), QTime(hour, minute)).toUTC().toString(QStringLiteral("hh:mm:ss.zzz"));
    };
    const QStringList stored{QStringLiteral("10.06.2030 10:15:00|") + utc(10, 15),
                             QStringLiteral("10.06.2030 10:30:00|") + utc(10, 30),
                             QStringLiteral("10.06.2030 10:45:00|") + utc(10, 45)};
    QCOMPARE(column(tasks), stored);
    now = QDateTime(QDate(2030, 6, 10), QTime(10, 15, 0, 500));
    call("createTasks");
    QCOMPARE(column(tasks), stored);
    now = QDateTime(QDate(2030, 6, 10), QTime(10, 15, 59, 999));
    call("createTasks");
    QCOMPARE(column(tasks), stored);
    // The slot's task is due within its own minute and runs once.
    call("executeTasks");
    QCOMPARE(one(QStringLiteral("SELECT string_agg(hash, ',' ORDER BY hash) FROM s_content.dict_tasks WHERE setting = "
                                "%1 AND status = 4503")
                     .arg(id)),
             QStringLiteral("10.06.2030 10:15:00"));
}

void TestTaskDaemon::onceSetting()
{
    // One task at the start, even when that lies in the past; then none.
    const quint64 id = addSetting(QStringLiteral("Р"));
    call("checkSettingTasks");
    call("createTasks");
    call("createTasks");
    QCOMPARE(column(QStringLiteral("SELECT hash FROM s_content.dict_tasks WHERE setting = %1").arg(id)),
             QStringList{fixedNow.addDays(-1).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))});
}

void TestTaskDaemon::creationScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("created");  // hash|parameter name=stored value
    QTest::newRow("two entries, own parameters")
        << "return [{hash: 'a', dateTime: new Date(2030, 5, 11, 9, 0), parameters: [{name: 'x', value: '1'}, "
           "{name: 'y', type: 'Число', value: '2', view: 'два'}, {value: 'без имени'}]}, "
           "{hash: 'b', parameters: [{name: 'z', typeValue: 'Дата#2030'}]}];"
        << QStringList{QStringLiteral("a|x=Строка#1"), QStringLiteral("a|y=Число#2"), QStringLiteral("b|z=Дата#2030")};
    QTest::newRow("no hash: today's date; the setting's parameters")
        << "return [{}];" << QStringList{QStringLiteral("10.06.2030|п=Строка#с")};
    QTest::newRow("a script that throws creates nothing")
        << "try { throw new Error('x'); } catch (e) {} return [{hash: 'c'}];" << QStringList();
    QTest::newRow("not an array") << "return 5;" << QStringList();
    QTest::newRow("syntax error") << "return [{hash: 'd'}" << QStringList();
}

void TestTaskDaemon::creationScripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, created);
    const quint64 id = addSetting(QStringLiteral("С"), QStringLiteral("script_period, creation_script"),
                                  QStringLiteral("'2', $s$%1$s$").arg(script));
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_task_setting_parameters (link, name, us_value_value, "
                                     "us_view_value) VALUES (%1, 'п', 'Строка#с', 'с')")
                          .arg(id)));
    call("checkSettingTasks");
    call("executeCreationScriptsMin");
    call("executeCreationScriptsMin");  // the same hashes again: nothing new
    QCOMPARE(column(QStringLiteral("SELECT t.hash || '|' || p.name || '=' || p.us_value_value FROM "
                                   "s_content.dict_tasks t JOIN s_content.dict_task_parameters p ON p.link = t.id "
                                   "WHERE t.setting = %1 ORDER BY t.hash, p.name")
                        .arg(id)),
             created);
    if (!created.isEmpty() && created.first().startsWith(QLatin1String("a|")))
        QCOMPARE(one(QStringLiteral("SELECT extract(epoch FROM planned_time)::bigint FROM s_content.dict_tasks WHERE "
                                    "hash = 'a'")),
                 QString::number(QDateTime(QDate(2030, 6, 11), QTime(9, 0)).toSecsSinceEpoch()));
}

void TestTaskDaemon::changedObjectRunsItsCreationScripts()
{
    // Two settings watch "Номенклатура", one of another method names it too.
    const QString columns = QStringLiteral("object_alias, creation_script");
    const quint64 first = addSetting(QStringLiteral("И"), columns, QStringLiteral("'Номенклатура', 'return [{hash: \"1\"}];'"));
    const quint64 second = addSetting(QStringLiteral("И"), columns, QStringLiteral("'Номенклатура', 'return [{hash: \"2\"}];'"));
    addSetting(QStringLiteral("С"), QStringLiteral("object_alias, creation_script, script_period"),
               QStringLiteral("'Номенклатура', 'return [{hash: \"3\"}];', '5'"));
    call("checkSettingTasks");
    QCOMPARE(daemon->getWatchedAliases(), (QStringList{QStringLiteral("Номенклатура"), QStringLiteral("Номенклатура")}));
    auto notify = [this](const QVariantMap &payload) {
        QMetaObject::invokeMethod(daemon, "notificationHandler", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("HistoryChanged")),
                                  Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                                  Q_ARG(QVariantMap, payload));
    };
    notify(QVariantMap{{QStringLiteral("alias"), QStringLiteral("Склады")}});
    notify(QVariantMap{{QStringLiteral("operation"), QStringLiteral("UPDATE")}});
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks")), QStringLiteral("0"));
    notify(QVariantMap{{QStringLiteral("alias"), QStringLiteral("Номенклатура")}});
    QCOMPARE(column(QStringLiteral("SELECT setting || ':' || hash FROM s_content.dict_tasks ORDER BY hash")),
             (QStringList{QStringLiteral("%1:1").arg(first), QStringLiteral("%1:2").arg(second)}));

    // The real notification: a change of a goods record.
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_tasks")));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET name = name || ' !' WHERE id = 1")));
    QTRY_COMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks")), QStringLiteral("2"));
}

void TestTaskDaemon::settingsReloadOnNotification()
{
    // A change of the settings dictionary reaches the daemon by itself.
    const quint64 id = addSetting(QStringLiteral("Р"));
    QTRY_COMPARE(daemon->getSettings().size(), 1);
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET name = 'Новое имя' WHERE id = %1").arg(id)));
    QTRY_VERIFY(!daemon->getSettings().isEmpty() && daemon->getSettings().first()->name == QStringLiteral("Новое имя"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET is_active = false WHERE id = %1").arg(id)));
    QTRY_VERIFY(daemon->getSettings().isEmpty());
}

// The notifications of a session that was lost (the server restarted, the
// connection dropped) never come: the daemon reads its settings again once
// a statement has found the session lost and opened a new one, so a
// setting written meanwhile is loaded and makes its tasks. It used to stay
// unknown until some later change of the settings or a restart.
void TestTaskDaemon::aLostSessionReadsTheSettingsAgain()
{
    QVERIFY(db.runSql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND pid <> pg_backend_pid()")));
    const quint64 id = addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"),
                                  QStringLiteral("'*/15', 2"));
    QTest::qWait(500);
    QVERIFY(daemon->getSettings().isEmpty());
    // The next execution tick's statement finds the session gone and opens
    // another.
    call("executeTasks");
    QTRY_COMPARE(daemon->getSettings().size(), 1);
    call("createTasks");
    QCOMPARE(column(QStringLiteral("SELECT hash FROM s_content.dict_tasks WHERE setting = %1 ORDER BY planned_time")
                        .arg(id)),
             (QStringList{QStringLiteral("10.06.2030 10:15:00"), QStringLiteral("10.06.2030 10:30:00")}));
    // And the new session hears the changes again.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET is_active = false WHERE id = %1").arg(id)));
    QTRY_VERIFY(daemon->getSettings().isEmpty());
}

void TestTaskDaemon::execution_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("comment");
    const QString setsText = QStringLiteral("objectTask.resultExecuteText = 'ok ' + objectTask.getParam('п');");
    QTest::newRow("no scripts") << "" << "" << "" << "Выполнена" << "Задача выполнена успешно";
    QTest::newRow("the task sets its text") << "" << setsText << "" << "Выполнена" << "ok 42";
    QTest::newRow("a throwing before-script skips the task script")
        << "throw new Error('no');" << "objectTask.resultExecuteText = 'ran';" << "" << "Ошибка"
        << "Ошибка выполнения скрипта \"Перед выполнением\"";
    QTest::newRow("a task script with a syntax error")
        << "" << "return (;" << "var after = 1;" << "Ошибка"
        << "Синтаксическая ошибка основного скрипта задачи";
    QTest::newRow("a task script that clears the flag")
        << "" << "objectTask.resultExecuteSuccessful = false;" << "" << "Ошибка"
        << "Ошибка выполнения основного скрипта задачи";
    QTest::newRow("an exception caught by the script itself")
        << "" << "try { null.x(); } catch (e) {}" << "" << "Ошибка" << "Ошибка выполнения основного скрипта задачи";
    QTest::newRow("a failing after-script")
        << "" << setsText << "throw 1;" << "Ошибка" << "Ошибка выполнения скрипта \"После выполнения\"";
    // After an earlier failure the first failure's text stands, the
    // after-script's own failure does not write over it.
    QTest::newRow("a failing after-script after a failing before-script")
        << "throw new Error('no');" << "" << "throw 1;" << "Ошибка"
        << "Ошибка выполнения скрипта \"Перед выполнением\"";
    // The after-script runs whatever came before, and sees how it went:
    // the flag stays cleared for it, and what it leaves decides the status.
    QTest::newRow("the after-script sees the earlier failure")
        << "throw new Error('no');" << "" << "objectTask.resultExecuteText = 'после: ' + objectTask.resultExecuteSuccessful;"
        << "Ошибка" << "после: false";
    QTest::newRow("the after-script sees the success")
        << "" << "" << "objectTask.resultExecuteText = 'после: ' + objectTask.resultExecuteSuccessful;"
        << "Выполнена" << "после: true";
    QTest::newRow("an after-script that makes good an earlier failure")
        << "" << "objectTask.resultExecuteSuccessful = false;"
        << "objectTask.resultExecuteSuccessful = true; objectTask.resultExecuteText = 'исправлено';"
        << "Выполнена" << "исправлено";
}

void TestTaskDaemon::execution()
{
    QFETCH(QString, before);
    QFETCH(QString, task);
    QFETCH(QString, after);
    QFETCH(QString, status);
    QFETCH(QString, comment);
    const quint64 setting =
        addSetting(QStringLiteral("Р"), QStringLiteral("script_before, script_task, script_after"),
                   QStringLiteral("$s$%1$s$, $s$%2$s$, $s$%3$s$").arg(before, task, after));
    const quint64 id = addTask(setting, fixedNow.addSecs(-3600));
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_task_parameters (link, name, us_value_value, "
                                     "us_view_value) VALUES (%1, 'п', 'Число#42', 'сорок два')")
                          .arg(id)));
    // Not yet due, of another execution method, or no longer new: not run.
    const quint64 later = addTask(setting, fixedNow.addSecs(3600));
    const quint64 taken = addTask(setting, fixedNow.addSecs(-60));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET status = 4502 WHERE id = %1").arg(taken)));
    const quint64 manual = addSetting(QStringLiteral("Р"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET execution_method = 2 WHERE id = %1").arg(manual)));
    const quint64 manualTask = addTask(manual, fixedNow.addSecs(-60));

    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT s.name || '|' || t.execution_comment || '|' || (t.actual_time IS NOT NULL) "
                                   "FROM s_content.dict_tasks t JOIN s_content.dict_statuses s ON s.id = t.status "
                                   "WHERE t.id = %1")
                        .arg(id)),
             QStringList{status + QLatin1Char('|') + comment + QStringLiteral("|true")});
    QCOMPARE(column(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id IN (%1, %2, %3) ORDER BY id")
                        .arg(later)
                        .arg(taken)
                        .arg(manualTask)),
             (QStringList{QStringLiteral("4501"), QStringLiteral("4502"), QStringLiteral("4501")}));
    // An urgent task runs although it is planned later.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET is_urgent = true WHERE id = %1").arg(later)));
    call("executeTasks");
    QVERIFY(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(later)) != QLatin1String("4501"));
}

// A setting runs as its author. The storekeeper, who holds no right to run
// code, changes the administrator's setting through the program and claims
// the administrator as its author: its history names him, the scheduler
// takes nothing of it, and a task of it already waiting fails with the
// reason, its script unrun. The administrator's setting runs as him (his
// login is the current user inside the script), and the daemon is itself
// again afterwards.
void TestTaskDaemon::aSettingRunsAsItsAuthor()
{
    const QString probe = QStringLiteral("scriptHelper.setGlobalVariable('ranAs', "
                                         "scriptHelper.getCurrentUserInfo().appName + '/' + "
                                         "scriptHelper.getScriptLevel(0));");
    const quint64 own = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"), QStringLiteral("$s$%1$s$").arg(probe));
    const quint64 taken = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"), QStringLiteral("$s$%1$s$").arg(probe));
    const UserInfo daemonUser = globalProjectSettings.getUser();
    UserInfo storekeeper = daemonUser;
    storekeeper.id = 2;
    storekeeper.appName = QStringLiteral("storekeeper");
    globalProjectSettings.setUser(storekeeper);
    const QueryExecutor::QueryResult changed = queryExecutor->execQuery(
        QStringLiteral("UPDATE НастройкиФормированияЗадач SET Автор = 1, СкриптЗадачи = :script WHERE Код = :id"),
        QueryExecutor::QueryParams(0), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("script"), probe + QStringLiteral(" // his")),
                           QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(taken))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    globalProjectSettings.setUser(daemonUser);
    QVERIFY2(changed.result, qPrintable(changed.errorDetailStr));
    // The row claims the administrator; its history names the writer.
    QCOMPARE(one(QStringLiteral("SELECT author FROM s_content.dict_task_settings WHERE id = %1").arg(taken)),
             QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("SELECT user_name FROM s_content.dict_change_history WHERE alias = "
                                "'НастройкиФормированияЗадач' AND id_record = %1 ORDER BY id DESC LIMIT 1")
                     .arg(taken)),
             QStringLiteral("storekeeper"));

    call("checkSettingTasks");
    QCOMPARE(daemon->getSettings().size(), 1);
    QCOMPARE(daemon->getSettings().first()->id, own);
    call("createTasks");
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks WHERE setting = %1").arg(taken)),
             QStringLiteral("0"));

    const quint64 waiting = addTask(taken, fixedNow.addSecs(-60));
    const quint64 allowed = addTask(own, fixedNow.addSecs(-60));
    systemUtils->setGlobalVariable(QStringLiteral("ranAs"), QVariant());
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT status || '|' || execution_comment FROM s_content.dict_tasks WHERE id = %1")
                        .arg(waiting)),
             QStringList{QStringLiteral("4504|Настройку задачи записал пользователь без права выполнять скрипты: "
                                        "задача не выполняется")});
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(allowed)),
             QStringLiteral("4503"));
    QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("ranAs")).toString(), QStringLiteral("admin/100"));
    QCOMPARE(globalProjectSettings.getUser().id, daemonUser.id);
    QCOMPARE(globalProjectSettings.getUser().appName, daemonUser.appName);
}

// The administrator right of a setting's author is taken away while the
// daemon runs (his super role): the announcement reaches the daemon, which
// takes the setting no more and runs none of its scripts, neither a task
// waiting nor one the setting would make; given back, the setting runs
// again.
void TestTaskDaemon::anAuthorWhoLosesTheRightRunsNothingMore()
{
    const QString probe = QStringLiteral("scriptHelper.setGlobalVariable('ranAs', "
                                         "scriptHelper.getCurrentUserInfo().appName + '/' + "
                                         "scriptHelper.getScriptLevel(0));");
    const quint64 setting =
        addSetting(QStringLiteral("Р"), QStringLiteral("script_task"), QStringLiteral("$s$%1$s$").arg(probe));
    QTRY_COMPARE(daemon->getSettings().size(), 1);
    const auto restore = qScopeGuard([this] {
        db.runSql(QStringLiteral("INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (1, 1) "
                                 "ON CONFLICT DO NOTHING"));
    });
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 1 AND id_role = 1")));
    QTRY_VERIFY_WITH_TIMEOUT(daemon->getSettings().isEmpty(), 10000);
    const quint64 waiting = addTask(setting, fixedNow.addSecs(-60));
    systemUtils->setGlobalVariable(QStringLiteral("ranAs"), QVariant());
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT status || '|' || execution_comment FROM s_content.dict_tasks WHERE id = %1")
                        .arg(waiting)),
             QStringList{QStringLiteral("4504|Настройку задачи записал пользователь без права выполнять скрипты: "
                                        "задача не выполняется")});
    QVERIFY(!systemUtils->getGlobalVariable(QStringLiteral("ranAs")).isValid());

    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (1, 1)")));
    QTRY_COMPARE_WITH_TIMEOUT(daemon->getSettings().size(), 1, 10000);
    const quint64 next = addTask(setting, fixedNow.addSecs(-60));
    call("executeTasks");
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(next)),
             QStringLiteral("4503"));
    QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("ranAs")).toString(), QStringLiteral("admin/100"));
}

void TestTaskDaemon::executionMessages()
{
    // With an executor: one message for him; with the notification flag:
    // one message for everybody; neither: none. An unnamed task is
    // announced as the task manager.
    const quint64 plain = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"),
                                     QStringLiteral("'objectTask.resultExecuteText = \"готово\";'"));
    const quint64 notifying = addSetting(QStringLiteral("Р"), QStringLiteral("notify"), QStringLiteral("true"));
    addTask(plain, fixedNow.addSecs(-120), QStringLiteral("executor"), QStringLiteral("5"));
    const quint64 unnamed = addTask(notifying, fixedNow.addSecs(-60));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET name = '' WHERE id = %1").arg(unnamed)));
    addTask(plain, fixedNow.addSecs(-30));
    const int eventsBefore = one(QStringLiteral("SELECT count(*) FROM s_content.dict_events")).toInt();
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || coalesce(message, '') || '|' || coalesce(attributes, '') "
                                   "FROM s_content.dict_events ORDER BY id OFFSET %1")
                        .arg(eventsBefore)),
             (QStringList{QStringLiteral("Задача|готово|{\"users\":[5]}"),
                          QStringLiteral("Менеджер задач|Задача выполнена успешно|{}")}));
}

void TestTaskDaemon::theEndTimeIsTakenAfterTheScripts()
{
    // The actual time is when the task ended: on the system clock, a task
    // script that works for two seconds leaves a time at least a second
    // past the moment the run began (the column keeps whole seconds).
    daemon->setClock([] { return QDateTime::currentDateTime(); });
    const quint64 setting = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"),
                                       QStringLiteral("'var t0 = Date.now(); while (Date.now() - t0 < 2000) {}'"));
    const QDateTime began = QDateTime::currentDateTime();
    const quint64 id = addTask(setting, began.addSecs(-60));
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT status || '|' || (actual_time >= %1) FROM s_content.dict_tasks WHERE id = %2")
                        .arg(at(began.addSecs(1)))
                        .arg(id)),
             QStringList{QStringLiteral("4503|true")});
}

void TestTaskDaemon::theOutcomeKeepsAnotherSessionsChange()
{
    // Another user renames the task and has not committed yet when the run
    // writes the task's outcome (the run reads the end time just before):
    // the outcome waits for the rename and keeps it, where it wrote every
    // field of the row as read a moment before.
    const quint64 setting = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"), QStringLiteral("'var x = 1;'"));
    const quint64 id = addTask(setting, fixedNow.addSecs(-60));
    std::unique_ptr<zvtest::HeldChange> other;
    QString otherError;
    daemon->setClock([&] {
        const QString running = QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(id);
        if (!other && db.query(running).value(0) == QLatin1String("4502")) {
            other.reset(new zvtest::HeldChange(
                db, {QStringLiteral("SET LOCAL lock_timeout = '5s'"),
                     QStringLiteral("UPDATE s_content.dict_tasks SET name = 'Переименована другим' WHERE id = %1").arg(id)}));
            if (!other->start())
                otherError = other->error();
        }
        return fixedNow;
    });
    const auto restore = qScopeGuard([this] { daemon->setClock([] { return fixedNow; }); });
    call("executeTasks");
    QVERIFY2(other, "the run read no end time while the task was running");
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QVERIFY2(other->finish(), qPrintable(other->error()));
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || status || '|' || execution_comment FROM s_content.dict_tasks "
                                   "WHERE id = %1")
                        .arg(id)),
             QStringList{QStringLiteral("Переименована другим|4503|Задача выполнена успешно")});
}

void TestTaskDaemon::aTaskTakenMeanwhileIsNotRunAgain()
{
    // While this run works on its first task, another daemon takes the
    // second one (the first task's script plays the other daemon): this run
    // leaves it alone, since only one of them can move it out of "new".
    const quint64 other = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"),
                                     QStringLiteral("'objectTask.resultExecuteText = \"ran twice\";'"));
    const quint64 second = addTask(other, fixedNow.addSecs(-60));
    const quint64 first = addSetting(
        QStringLiteral("Р"), QStringLiteral("script_task"),
        QStringLiteral("$s$objectDataHelper.execMetaQuery(\"UPDATE Задачи SET Статус = 4502 WHERE Код = %1\");$s$").arg(second));
    const quint64 firstTask = addTask(first, fixedNow.addSecs(-120));
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT id || '|' || status || '|' || coalesce(execution_comment, '-') FROM "
                                   "s_content.dict_tasks WHERE id IN (%1, %2) ORDER BY id")
                        .arg(firstTask)
                        .arg(second)),
             (QStringList{QStringLiteral("%1|4502|-").arg(second),
                          QStringLiteral("%1|4503|Задача выполнена успешно").arg(firstTask)}));
}

// The statuses are found by their codes: a status renamed with its code
// kept still records the outcome. A status the model lacks (renamed and
// recoded) stops every run: no task is taken, its row stays new, so no
// task ends without a status or stays running for want of one. The daemon
// reads the statuses when it starts.
void TestTaskDaemon::statusesMissingFromTheModel_data()
{
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("row");
    const QString away = QStringLiteral("name = 'Другая', code = 'Д'");
    const QString renamed = QStringLiteral("name = 'Готово'");
    QTest::newRow("done status renamed, a task that succeeds") << "4503" << renamed << "" << "4503|Задача выполнена успешно";
    QTest::newRow("error status renamed, a task that fails")
        << "4504" << renamed << "throw 1;" << "4504|Ошибка выполнения основного скрипта задачи";
    QTest::newRow("running status renamed") << "4502" << renamed << "" << "4503|Задача выполнена успешно";
    QTest::newRow("new status renamed") << "4501" << renamed << "" << "4503|Задача выполнена успешно";
    QTest::newRow("no done status, a task that succeeds") << "4503" << away << "" << "4501|-";
    QTest::newRow("no done status, a task that fails") << "4503" << away << "throw 1;" << "4501|-";
    QTest::newRow("no error status, a task that fails") << "4504" << away << "throw 1;" << "4501|-";
    QTest::newRow("no running status") << "4502" << away << "" << "4501|-";
}

void TestTaskDaemon::statusesMissingFromTheModel()
{
    QFETCH(QString, renamed);
    QFETCH(QString, change);
    QFETCH(QString, script);
    QFETCH(QString, row);
    const auto restore = qScopeGuard([this] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_statuses SET name = CASE id WHEN 4501 THEN 'Новая' WHEN 4502 "
                                 "THEN 'Выполняется' WHEN 4503 THEN 'Выполнена' ELSE 'Ошибка' END, code = CASE id WHEN "
                                 "4501 THEN 'Н' WHEN 4502 THEN 'В' WHEN 4503 THEN 'З' ELSE 'О' END WHERE id BETWEEN "
                                 "4501 AND 4504"));
    });
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_statuses SET %1 WHERE id = %2").arg(change, renamed)));
    delete daemon;
    daemon = new TaskDaemon(controller);
    daemon->setClock([] { return fixedNow; });
    daemon->init();
    const quint64 setting = addSetting(QStringLiteral("Р"), QStringLiteral("script_task"),
                                       QStringLiteral("$s$%1$s$").arg(script));
    const quint64 id = addTask(setting, fixedNow.addSecs(-60));
    call("executeTasks");
    QCOMPARE(one(QStringLiteral("SELECT coalesce(status, 0) || '|' || coalesce(execution_comment, '-') FROM "
                                "s_content.dict_tasks WHERE id = %1")
                     .arg(id)),
             row);
}

// The daemon runs in another zone than the server (UTC): a periodic
// setting's tasks are stored at the instants of their wall-clock times
// there, a second run finds them (and makes none again), only the task due
// runs, and the outcome written into its row leaves its planned time where
// it was.
void TestTaskDaemon::tasksKeepTheirInstantsInAnyZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("east of the server") << QByteArray("Europe/Moscow");
    QTest::newRow("west of the server") << QByteArray("America/New_York");
    QTest::newRow("the server's") << QByteArray("Etc/UTC");
}

void TestTaskDaemon::tasksKeepTheirInstantsInAnyZone()
{
    QFETCH(QByteArray, zone);
    QString error;
    // Runs after the zone swap has put the former zone back: the
    // connection is made again there.
    const auto restore = qScopeGuard([this] {
        daemon->setClock([] { return fixedNow; });
        dbUtils->closeDB(DBUtils::defaultConnectionName);
        QString reopenError;
        zvtest::openConnection(db.name(), DBUtils::defaultConnectionName, &reopenError);
    });
    const ZoneSwap zoneSwap(zone);
    // The daemon started in that zone: its connection made there.
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    QVERIFY2(zvtest::openConnection(db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    const auto local = [](int hour, int minute) { return QDateTime(QDate(2030, 6, 10), QTime(hour, minute)); };
    QDateTime now = local(10, 7);
    daemon->setClock([&now] { return now; });

    const quint64 id = addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"),
                                  QStringLiteral("'*/15', 3"));
    call("checkSettingTasks");
    call("createTasks");
    const QString planned = QStringLiteral("SELECT extract(epoch FROM planned_time)::bigint || '|' || status FROM "
                                           "s_content.dict_tasks WHERE setting = %1 ORDER BY planned_time")
                                .arg(id);
    const auto row = [&](const QDateTime &t, int status) {
        return QStringLiteral("%1|%2").arg(t.toSecsSinceEpoch()).arg(status);
    };
    const QStringList stored{row(local(10, 15), 4501), row(local(10, 30), 4501), row(local(10, 45), 4501)};
    QCOMPARE(column(planned), stored);
    call("createTasks");
    QCOMPARE(column(planned), stored);

    now = local(10, 16);
    call("executeTasks");
    QCOMPARE(column(planned),
             (QStringList{row(local(10, 15), 4503), row(local(10, 30), 4501), row(local(10, 45), 4501)}));
}

void TestTaskDaemon::dateStyleDoesNotMoveDates()
{
    // Under a month-first date style, "05.03.2030" would read as 3 May:
    // the scheduler's times travel typed, so on 5 March a task planned for
    // 3 May is not due while one of 4 March is.
    QVERIFY(db.runSql(QStringLiteral("ALTER DATABASE %1 SET DateStyle = 'ISO, MDY'").arg(db.name())));
    QString error;
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    QVERIFY2(zvtest::openConnection(db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    QSqlQuery style(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(style.exec(QStringLiteral("SHOW DateStyle")) && style.next());
    QCOMPARE(style.value(0).toString(), QStringLiteral("ISO, MDY"));
    style.clear();

    const QDateTime fifthOfMarch(QDate(2030, 3, 5), QTime(10, 0));
    daemon->setClock([fifthOfMarch] { return fifthOfMarch; });
    const quint64 setting = addSetting(QStringLiteral("Р"));
    const quint64 may = addTask(setting, QDateTime(QDate(2030, 5, 3), QTime(9, 0)));
    const quint64 march = addTask(setting, QDateTime(QDate(2030, 3, 4), QTime(9, 0)));
    call("executeTasks");
    QCOMPARE(column(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id IN (%1, %2) ORDER BY id").arg(may).arg(march)),
             (QStringList{QStringLiteral("4501"), QStringLiteral("4503")}));

    // The creation window is bound the same way: a periodic setting on
    // 5 March fills 5 March, not 3 May.
    const quint64 periodic = addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"),
                                        QStringLiteral("'0', 1"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET start_time = %1 WHERE id = %2")
                          .arg(at(fifthOfMarch.addDays(-1)))
                          .arg(periodic)));
    call("checkSettingTasks");
    call("createTasks");
    QCOMPARE(column(QStringLiteral("SELECT hash FROM s_content.dict_tasks WHERE setting = %1").arg(periodic)),
             QStringList{QStringLiteral("05.03.2030 10:00:00")});
    call("createTasks");
    QCOMPARE(column(QStringLiteral("SELECT hash FROM s_content.dict_tasks WHERE setting = %1").arg(periodic)).size(), 1);

    QVERIFY(db.runSql(QStringLiteral("ALTER DATABASE %1 RESET DateStyle").arg(db.name())));
    dbUtils->closeDB(DBUtils::defaultConnectionName);
    QVERIFY2(zvtest::openConnection(db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
}

void TestTaskDaemon::destroyStopsEverything()
{
    addSetting(QStringLiteral("С"), QStringLiteral("script_period"), QStringLiteral("'0'"));
    call("checkSettingTasks");
    QMetaObject::invokeMethod(daemon, "notificationHandler", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("TaskSettingsChanged")),
                              Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                              Q_ARG(QVariantMap, QVariantMap()));
    QVERIFY(daemon->getDayCreationTimer()->isActive());
    QVERIFY(daemon->destroy());
    QVERIFY(!daemon->getCreateTasksTimer() && !daemon->getDayCreationTimer());
    QVERIFY(daemon->getSettings().isEmpty());
    // A notification after the end touches nothing.
    QMetaObject::invokeMethod(daemon, "notificationHandler", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("TaskSettingsChanged")),
                              Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                              Q_ARG(QVariantMap, QVariantMap()));
    QVERIFY(daemon->getSettings().isEmpty());
    QVERIFY(daemon->destroy());
}

void TestTaskDaemon::logLinesSayTheStep()
{
    // The scheduler's log lines begin with the step they come from, as its
    // log readers search for them: creation by schedule (new and existing
    // hashes), by a script that fails, the run of a due task, the reload
    // on a notification.
    const int level = logLevel;
    logLevel = level | Log::Messages;
    const quint64 periodic =
        addSetting(QStringLiteral("П"), QStringLiteral("sched_minute, max_tasks"), QStringLiteral("'*/15', 2"));
    addSetting(QStringLiteral("С"), QStringLiteral("script_period, creation_script"), QStringLiteral("'2', 'throw 1;'"));
    call("checkSettingTasks");
    call("createTasks");
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET status = 4503")));
    call("createTasks");
    call("executeCreationScriptsMin");
    addTask(periodic, fixedNow.addSecs(-60));
    call("executeTasks");
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET name = 'Новое имя'")));
    QTRY_VERIFY(zvtest::logLines().join(QLatin1Char('\n')).contains(QLatin1String("Received notification")));
    logLevel = level;
    // A captured line: "<time> [<level>]" <text>.
    QStringList said;
    for (const QString &line : zvtest::takeLogLines()) {
        const int open = line.indexOf(QLatin1Char('['));
        const int end = line.indexOf(QLatin1String("]\" "), open);
        if (open >= 0 && end > open)
            said << line.mid(open, end - open + 1) + QLatin1Char(' ') + line.mid(end + 3);
    }
    const QStringList expected{
        QStringLiteral("[AppMessages] checkSettingTasks:begin"),
        QStringLiteral("[AppMessages] checkSettingTasks: tasksetting.size="),
        QStringLiteral("[AppMessages] createTasks: begin"),
        QStringLiteral("[AppMessages] createTasks: tasksIDs"),
        QStringLiteral("[AppMessages] createTasks: new task hash="),
        QStringLiteral("[AppMessages] createTasks: task exists with hash="),
        QStringLiteral("[AppMessages] createTask: begin, setting="),
        QStringLiteral("[AppMessages] executeCreationScriptTask:begin"),
        QStringLiteral("[ErrorMessages] Error exucete script creation taskSetting"),
        QStringLiteral("[AppMessages] executeTasks:begin"),
        QStringLiteral("[AppMessages] executeTasks: will be started "),
        QStringLiteral("[AppMessages] executeTasks: start task "),
        QStringLiteral("[AppMessages] executeTasks: update task "),
        QStringLiteral("[Messages] ObjectsWidget::Received notification"),
        QStringLiteral("[AppMessages] startTimersCreation:begin"),
    };
    QStringList missing;
    for (const QString &text : expected) {
        const bool found = std::any_of(said.cbegin(), said.cend(), [&text](const QString &line) {
            return line.startsWith(text);
        });
        if (!found)
            missing << text;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestTaskDaemon)
#include "tst_db_taskdaemon.moc"
