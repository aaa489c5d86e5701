// The procedure "Tasks" on the demo database: a task made from a setting
// (with its parameter rows, in one transaction) and run at once, an
// existing task run by its id or from the list, the outcomes its three
// scripts give, the information message, a task taken twice at once, and
// a connection lost while the task is being written.

#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "platformtestenv.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QPluginLoader>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// One message as the program asked to show it. The field order matters, because Messages::shown
// fills the struct by position.
struct Box
{
    // Kind of message; 1 is an information message, the one kind that Messages::texts reports.
    int type;
    QString text;
    // Holds the whole text when the message had to be shortened, otherwise empty; see
    // longResultTexts.
    QString detailedText;
    QString title;
    int autoClose;
};

// The information and error messages shown while it lives.
class Messages : public QObject
{
    Q_OBJECT

public:
    // Grows in the order the messages were raised, so tests can compare sequences as well as
    // contents.
    QList<Box> boxes;
    // The direct connection runs shown inside the emitting call, with no event loop needed, so a
    // message raised during run is already in boxes when run returns. The connection ends with
    // this object: a test must create it after its set-up and before the run it wants to watch.
    Messages() { connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Messages::shown, Qt::DirectConnection); }
    // The information messages (a script that throws also brings the
    // script helper's own error message).
    QStringList texts() const
    {
        // Each entry is the type, a colon and the text: a box of type 1 with the text "Своё"
        // becomes "1:Своё". Other types stay in boxes but are left out here.
        QStringList list;
        for (const Box &box : boxes)
            if (box.type == 1)
                list << QStringLiteral("%1:%2").arg(box.type).arg(box.text);
        return list;
    }

public slots:
    // The signature follows the signal's; the unnamed second argument is dropped.
    void shown(QString text, QString, QString detailedText, QString title, int autoClose, int type)
    {
        // The signal gives the type last and the struct takes it first, so the arguments are
        // reordered here. The two neighbouring QString fields would swap without a compile error
        // if this order were wrong.
        boxes << Box{type, text, detailedText, title, autoClose};
    }
};

} // namespace

// A module the task scripts reach: it starts the procedure again on the
// task that is running, as a second click or a second program would.
class Rerun : public QObject
{
    Q_OBJECT

public:
    // Not owned. It has to be set before a script calls exec, which dereferences it unchecked;
    // initTestCase does this before it registers the module.
    BaseBusinessLogicCreator *creator = nullptr;

public slots:
    // Being a slot makes it callable from a script. The id comes as a double, the number type of
    // scripts, and is turned back into the quint64 that the procedure gets from the tests; whole
    // numbers up to 2^53 survive this exactly.
    void exec(double taskId)
    {
        // A new logic object for each start, just as run makes one, so the nested start shares no
        // object state with the outer one and the two can meet only in the database.
        std::unique_ptr<BaseBusinessLogic> logic(creator->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                                                 ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        ObjectPropertyList properties;
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("operationTaskType"), "exec"))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(
                          QStringLiteral("taskId"), QVariant::fromValue<quint64>(quint64(taskId))));
        // Returns only when the nested start is over, while the outer script is still waiting in
        // its call. Messages of the nested start therefore come before the final message of the
        // outer one.
        logic->executeOperation(QStringLiteral("GET"), properties);
    }
};

// QtTest calls the private slots in the order they are declared: initTestCase once, init before
// each test function and each data row, cleanupTestCase at the end. A typical test adds a setting
// and a task by SQL, starts the procedure through run, then compares the task row, the journal
// written by the scripts and the messages shown. The plain functions in the private section below
// are helpers and are not run as tests.
class TestTaskRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void createdBySettingRunsItsThreeScripts();
    void callerValuesReplaceTheSettingsValues();
    void outcomes_data();
    void outcomes();
    void propertiesThatDoNothing_data();
    void propertiesThatDoNothing();
    void theListCommandRunsTheCurrentTask();
    void longResultTexts();
    void startedTwiceAtOnceRunsOnce();
    void aTaskTakenElsewhereIsNotRun();
    void aClaimThatWaitsForAnotherSessionsClaimRunsNothing();
    void statusesMissingFromTheModel_data();
    void statusesMissingFromTheModel();
    void anOutcomeNotWrittenIsNoSuccess();
    // Last: it ends the connection of the test once.
    void aLostConnectionLeavesNoTask();

private:
    void run(const QVariantMap &values);
    quint64 addSetting(const QString &before, const QString &task, const QString &after, quint64 author = 1);
    quint64 addTask(quint64 setting);
    QStringList column(const QString &sql) { return db.query(sql); }
    // First value of the first row, or an empty string when the query gives no row, so a missing
    // row fails the comparison instead of crashing the test.
    QString one(const QString &sql) { return db.query(sql).value(0); }
    // Builds a script statement that writes one journal row: the stage as its name and the id of
    // the task's setting as its value. Stage "b" of a setting with id 12 leaves "b|12". The
    // closing semicolon lets callers append more code, such as a throw.
    static QString journalLine(const QString &stage)
    {
        return QStringLiteral("objectDataHelper.execMetaQuery(\"INSERT INTO Справочник.ЖурналДемонстрационнойЗадачи("
                              "Наименование,Значение) VALUES (:name,:value)\", {name: \"%1\", value: "
                              "objectTask.getParam(\"idSetting\")});")
            .arg(stage);
    }

    zvtest::TestDatabase db{QStringLiteral("zvservicetools")};
    zvtest::DbServer server;
    // Stays null if initTestCase ends early, which is why cleanupTestCase tests it.
    BaseAppController *controller = nullptr;
    QPluginLoader loader;
    // The plugin's root object, owned by the plugin and not by this class, so it must not be
    // deleted here. It is usable only while the library stays loaded.
    BaseBusinessLogicCreator *creator = nullptr;
    // Registered with the script helper by address, so it is a member and lives through the whole
    // run of tests.
    Rerun rerun;
};

// Builds the environment once for the whole class. The order matters: the database must exist
// before the connection settings point at it, and both come before openDB; the plugin is loaded
// last, when the helpers are running.
void TestTaskRunner::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    server = zvtest::DbServer::fromEnvironment();
    // Filled by the set-up call and shown as the failure text of the check below.
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    logLevel = 0x00030000;
    controller = new BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                                       QStringLiteral("zvservicetoolstest"), QStringLiteral("s_content_meta"));
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    zvtest::installLogCapture();
    QVERIFY(controller->openDB());
    appcontroltest::startHelpers();

    loader.setFileName(systemUtils->getDataDir(0) +
                       QStringLiteral("/plugins/business/libtaskrunnerprocedurebusinesslogic.so"));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    // Gives null when the root object of the plugin is not such a creator; the next check then
    // stops the set-up, and no test function runs.
    creator = qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
    QVERIFY(creator);
    // The alias and purpose together show that the right plugin was loaded: the procedure "Tasks",
    // and not another kind of object with the same alias.
    QCOMPARE(creator->getDestinationAlias(), QStringLiteral("Tasks"));
    QCOMPARE(creator->getDestinationPurpose(), objectHelper->getObjectTypeAlias(QStringLiteral("procedure")));
    // Set before the module is registered, so that no script can reach a Rerun without a creator.
    rerun.creator = creator;
    scriptHelper->registerModule(QStringLiteral("testRerun"), &rerun, 0);
}

// QtTest calls this also after a failed initTestCase, so there may be no controller to shut down.
void TestTaskRunner::cleanupTestCase()
{
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

void TestTaskRunner::init()
{
    // Each test starts with an empty journal, the demo task 6801 as the only task, in status 4501
    // (new), and the four statuses with their own names and codes, which
    // statusesMissingFromTheModel changes. Settings made by addSetting are not removed, so tests
    // find their rows by the returned ids and do not count settings.
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_demo_task_journal; DELETE FROM s_content.dict_tasks "
                                     "WHERE id <> 6801; UPDATE s_content.dict_tasks SET status = 4501 WHERE id = 6801; "
                                     "UPDATE s_content.dict_statuses SET name = CASE id WHEN 4501 THEN 'Новая' WHEN "
                                     "4502 THEN 'Выполняется' WHEN 4503 THEN 'Выполнена' ELSE 'Ошибка' END, code = "
                                     "CASE id WHEN 4501 THEN 'Н' WHEN 4502 THEN 'В' WHEN 4503 THEN 'З' ELSE 'О' END "
                                     "WHERE id BETWEEN 4501 AND 4504")));
}

// Starts the procedure once with the given properties and returns when it is over, so callers read
// the database straight afterwards. A failed check in here leaves only this function: the test is
// marked as failed, but the caller goes on to its next line.
void TestTaskRunner::run(const QVariantMap &values)
{
    std::unique_ptr<BaseBusinessLogic> logic(creator->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                                             ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
    QVERIFY(logic);
    QCOMPARE(logic->objectName(), QStringLiteral("ScheduleProcedureBusinessLogic"));
    ObjectPropertyList properties;
    // A QVariantMap is walked in key order, so the properties reach the procedure sorted by name
    // and not as the test wrote them: "operationTaskType" comes before "settingTaskId" and
    // "taskParameters".
    for (auto it = values.begin(); it != values.end(); ++it)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(it.key(), it.value()));
    logic->executeOperation(QStringLiteral("GET"), properties);
}

// Adds a setting with the three given scripts and returns its id, or 0 if no row came back. Author
// 1 may run code; author 2 may not, which one row of outcomes_data relies on.
quint64 TestTaskRunner::addSetting(const QString &before, const QString &task, const QString &after, quint64 author)
{
    // PostgreSQL dollar quoting: quotes, backslashes and line breaks in a script need no escaping.
    // The one thing a script must not contain is the closing mark $s$ itself.
    const auto quoted = [](const QString &text) { return QStringLiteral("$s$%1$s$").arg(text); };
    // The three scripts go into one arg call, which replaces %2 to %4 in a single pass. With
    // chained calls, a percent sign followed by a digit inside one script would be taken for the
    // place of the next.
    return db
        .query(QStringLiteral("INSERT INTO s_content.dict_task_settings (name, is_active, is_group, creation_method, "
                              "execution_method, author, script_before, script_task, script_after) VALUES ('Проверка', "
                              "false, false, 2, 2, %1, %2, %3, %4) RETURNING id")
                   .arg(author)
                   .arg(quoted(before), quoted(task), quoted(after)))
        .value(0)
        .toULongLong();
}

// Adds a task in status 4501, the state from which the procedure takes a task, and returns its id.
// It gets no parameter rows, so the test scripts rely on "idSetting" alone.
quint64 TestTaskRunner::addTask(quint64 setting)
{
    return db
        .query(QStringLiteral("INSERT INTO s_content.dict_tasks (name, setting, status, planned_time, hash) VALUES "
                              "('Задача', %1, 4501, now(), 'h') RETURNING id")
                   .arg(setting))
        .value(0)
        .toULongLong();
}

// The demo setting: one new task row of it, its parameter row pointing at
// it, the three scripts' lines in the journal, the task done with its time
// and comments; the message says so.
void TestTaskRunner::createdBySettingRunsItsThreeScripts()
{
    Messages messages;
    // One second of slack on both sides, because the stored time is read back in whole seconds.
    // With a start at 12:00:05.9 and a stored time of 12:00:05, the task would seem to have run
    // before it was started.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    run({{"operationTaskType", "cre_and_exec_by_setting"}, {"settingTaskId", 6801}});
    // The number 6801 is used twice: as the id of the demo setting and as the id of the demo task
    // made from it. The second condition leaves that task out, so only new rows are found.
    const QStringList created = column(QStringLiteral("SELECT id FROM s_content.dict_tasks WHERE setting = 6801 AND id <> 6801"));
    // Must hold before first() is used, which needs a list that is not empty.
    QCOMPARE(created.size(), 1);
    const QString id = created.first();
    // In SQL, joining with NULL gives NULL, so one unset column turns the whole line into an empty
    // value and the comparison fails.
    QCOMPARE(one(QStringLiteral("SELECT name || '|' || status || '|' || author || '|' || execution_comment FROM "
                                "s_content.dict_tasks WHERE id = %1").arg(id)),
             QStringLiteral("Демонстрационная задача|4503|1|Задача выполнена успешно"));
    const QDateTime actual = QDateTime::fromSecsSinceEpoch(
        one(QStringLiteral("SELECT extract(epoch FROM actual_time)::bigint FROM s_content.dict_tasks WHERE id = %1").arg(id))
            .toLongLong());
    QVERIFY2(actual >= before && actual <= QDateTime::currentDateTime().addSecs(1), qPrintable(actual.toString()));
    // The expected comment repeats the planned time, so it is taken from the row itself rather
    // than from the clock, which may have moved on by a second.
    const QString planned = one(QStringLiteral("SELECT to_char(planned_time, 'DD.MM.YYYY HH24:MI:SS') FROM "
                                               "s_content.dict_tasks WHERE id = %1").arg(id));
    QCOMPARE(one(QStringLiteral("SELECT comment FROM s_content.dict_tasks WHERE id = %1").arg(id)),
             QStringLiteral("Создана автоматически ") + planned);
    // The stored value carries the prefix "Строка#", while the view value is the bare text. The
    // link column holds the id of the task, so this also proves that the row belongs to the new
    // task.
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || is_required || '|' || us_value_value || '|' || us_view_value "
                                   "|| '|' || us_setting_value FROM s_content.dict_task_parameters WHERE link = %1").arg(id)),
             QStringList{QStringLiteral("Склад|true|Строка#Основной склад|Основной склад|1")});
    // Sorting by id gives the order in which the scripts wrote: before, task, after.
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || value FROM s_content.dict_demo_task_journal ORDER BY id")),
             (QStringList{QStringLiteral("Перед выполнением|Основной склад"), QStringLiteral("Задача|Основной склад"),
                          QStringLiteral("После выполнения|Основной склад")}));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Задача выполнена успешно")});
    QCOMPARE(messages.boxes.first().title, QStringLiteral("Информация"));
    QCOMPARE(messages.boxes.first().autoClose, 60);
    // The demo's own waiting task is untouched.
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = 6801")), QStringLiteral("4501"));
}

// "taskParameters" gives a parameter of the setting another value for this
// task; a name the setting does not declare is left out.
void TestTaskRunner::callerValuesReplaceTheSettingsValues()
{
    // The map names one parameter the setting has ("Склад") and one it lacks ("Лишний"), so a
    // single run covers both the replacing and the leaving out.
    run({{"operationTaskType", "cre_and_exec_by_setting"},
         {"settingTaskId", 6801},
         {"taskParameters", QVariantMap{{"Склад", "Склад №2"}, {"Лишний", "x"}}}});
    // Exactly one row is expected: a second one would mean that "Лишний" was stored too. The
    // condition on t.id keeps the demo task's own parameter out of the result.
    QCOMPARE(column(QStringLiteral("SELECT p.name || '|' || p.us_value_value FROM s_content.dict_task_parameters p JOIN "
                                   "s_content.dict_tasks t ON t.id = p.link WHERE t.setting = 6801 AND t.id <> 6801")),
             QStringList{QStringLiteral("Склад|Строка#Склад №2")});
    // DISTINCT folds the three journal lines into one value. Had any script still seen the
    // setting's own "Основной склад", two rows would come back.
    QCOMPARE(column(QStringLiteral("SELECT DISTINCT value FROM s_content.dict_demo_task_journal")),
             QStringList{QStringLiteral("Склад №2")});
}

// The values of each row are streamed in the order of these columns, and their types must match
// exactly; that is why the author is written as quint64(1) and not as a plain 1.
void TestTaskRunner::outcomes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("after");
    QTest::addColumn<quint64>("author");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("journal");
    const QString b = journalLine(QStringLiteral("b")), t = journalLine(QStringLiteral("t")),
                  a = journalLine(QStringLiteral("a"));
    // Empty scripts count as successful, and the default success text is recorded.
    QTest::newRow("three empty scripts") << QString() << QString() << QString() << quint64(1) << "4503"
                                         << "Задача выполнена успешно" << QStringList();
    // The before-script writes its line and then throws: the line stays, the task script is
    // skipped, the after-script still runs, and the comment names the script that failed.
    QTest::newRow("a throwing before-script: the task script does not run")
        << b + QStringLiteral("throw new Error('стоп');") << t << a << quint64(1) << "4504"
        << "Ошибка выполнения скрипта \"Перед выполнением\"" << QStringList{"b", "a"};
    // The script cannot be parsed, so none of it runs and the comment differs from that of a
    // script that throws. The task script is skipped here too.
    QTest::newRow("a before-script with a syntax error")
        << QStringLiteral("if (") << t << QString() << quint64(1) << "4504"
        << "Синтаксическая ошибка скрипта \"Перед выполнением\"" << QStringList();
    // A text set by the script replaces the default success text, both in the row and in the
    // message.
    QTest::newRow("a task script that sets its own text")
        << QString() << t + QStringLiteral("objectTask.resultExecuteText = 'Своё';") << QString() << quint64(1)
        << "4503" << "Своё" << QStringList{"t"};
    // No exception is needed for a failure: the cleared flag is enough. The after-script runs all
    // the same.
    QTest::newRow("a task script that clears the flag")
        << QString() << QStringLiteral("objectTask.resultExecuteSuccessful = false;") << a << quint64(1) << "4504"
        << "Ошибка выполнения основного скрипта задачи" << QStringList{"a"};
    // The main script succeeded, yet the task as a whole is recorded as failed. The throw of a
    // plain number shows that it need not be an Error object. The lines already written by the
    // first two scripts stay.
    QTest::newRow("a failing after-script")
        << b << t << QStringLiteral("throw 1;") << quint64(1) << "4504"
        << "Ошибка выполнения скрипта \"После выполнения\"" << QStringList{"b", "t"};
    // The storekeeper holds no right to run code: nothing runs.
    QTest::newRow("a setting whose author may not run code")
        << b << t << a << quint64(2) << "4504"
        << "Настройку задачи записал пользователь без права выполнять скрипты: задача не выполняется" << QStringList();
}

void TestTaskRunner::outcomes()
{
    QFETCH(QString, before);
    QFETCH(QString, task);
    QFETCH(QString, after);
    QFETCH(quint64, author);
    QFETCH(QString, status);
    QFETCH(QString, comment);
    QFETCH(QStringList, journal);
    // The journal lines carry the setting's id, which is known only after the insert, so the data
    // rows list bare stages and the full lines are put together further down.
    const quint64 setting = addSetting(before, task, after, author);
    const quint64 id = addTask(setting);
    Messages messages;
    run({{"operationTaskType", "exec"}, {"taskId", id}});
    // The last part checks that the execution time is set for failed tasks as well, including the
    // one whose scripts were never allowed to run.
    QCOMPARE(one(QStringLiteral("SELECT status || '|' || execution_comment || '|' || (actual_time IS NOT NULL) FROM "
                                "s_content.dict_tasks WHERE id = %1").arg(id)),
             status + QLatin1Char('|') + comment + QStringLiteral("|true"));
    QStringList expected;
    for (const QString &stage : journal)
        expected << stage + QLatin1Char('|') + QString::number(setting);
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || value FROM s_content.dict_demo_task_journal ORDER BY id")),
             expected);
    // The message is an information also when the task failed.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:") + comment});
}

void TestTaskRunner::propertiesThatDoNothing_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing") << QVariantMap() << QStringList();
    QTest::newRow("an empty type") << QVariantMap{{"operationTaskType", ""}, {"taskId", 6801}} << QStringList();
    // The operation type is compared with regard to case, so "EXEC" is an unknown type and is
    // passed over without a message.
    QTest::newRow("the type in other case") << QVariantMap{{"operationTaskType", "EXEC"}, {"taskId", 6801}}
                                            << QStringList();
    QTest::newRow("exec without a task") << QVariantMap{{"operationTaskType", "exec"}} << QStringList();
    // An id of 0 is treated like a missing one and stays silent, whereas an id that is set but
    // matches no task, as in the last row, brings a message.
    QTest::newRow("exec of task 0") << QVariantMap{{"operationTaskType", "exec"}, {"taskId", 0}} << QStringList();
    QTest::newRow("creation without a setting") << QVariantMap{{"operationTaskType", "cre_and_exec_by_setting"}}
                                                << QStringList();
    QTest::newRow("exec of a task that does not exist")
        << QVariantMap{{"operationTaskType", "exec"}, {"taskId", 987654}} << QStringList{"1:Id task is null"};
}

void TestTaskRunner::propertiesThatDoNothing()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QStringList, shown);
    Messages messages;
    run(properties);
    QCOMPARE(messages.texts(), shown);
    // The demo task is the only one left by init, so a count of 1 means that nothing was created;
    // the two checks below show that it was neither taken nor run.
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = 6801")), QStringLiteral("4501"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_demo_task_journal")), QStringLiteral("0"));
}

// The command of the tasks' list runs the list's current task: the demo's
// waiting task, with its own parameter row.
void TestTaskRunner::theListCommandRunsTheCurrentTask()
{
    Messages messages;
    // No "operationTaskType" is given: the task is found through "currentObjectId", the way a list
    // passes its current row.
    run({{"currentObjectId", 6801}, {"selectedItemsIds", QVariantList{6801}}});
    QCOMPARE(one(QStringLiteral("SELECT status || '|' || execution_comment FROM s_content.dict_tasks WHERE id = 6801")),
             QStringLiteral("4503|Задача выполнена успешно"));
    QCOMPARE(column(QStringLiteral("SELECT name || '|' || value FROM s_content.dict_demo_task_journal ORDER BY id")),
             (QStringList{QStringLiteral("Перед выполнением|Основной склад"), QStringLiteral("Задача|Основной склад"),
                          QStringLiteral("После выполнения|Основной склад")}));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Задача выполнена успешно")});
}

// Up to 300 characters the text is the message; beyond, its first 295
// characters and " ...", the whole text as the detailed text.
void TestTaskRunner::longResultTexts()
{
    // The two lengths on either side of the limit: 300 is the longest text shown whole, 301 the
    // shortest that is cut.
    for (const int length : {300, 301}) {
        // Joining an array of n + 1 empty items puts n separators between them, so new
        // Array(301).join('ж') gives exactly 300 letters.
        const quint64 id = addTask(
            addSetting(QString(), QStringLiteral("objectTask.resultExecuteText = new Array(%1).join('ж');").arg(length + 1),
                       QString()));
        // Created anew in each pass, so that first() below is the message of this length and not
        // of the previous one.
        Messages messages;
        run({{"operationTaskType", "exec"}, {"taskId", id}});
        QCOMPARE(messages.boxes.size(), 1);
        // The same text built on the C++ side; 0x0436 is the code of the letter "ж" used in the
        // script.
        const QString whole(length, QChar(0x0436));
        if (length == 300) {
            QCOMPARE(messages.boxes.first().text, whole);
            QCOMPARE(messages.boxes.first().detailedText, QString());
        } else {
            // For 301 letters the message is 295 of them plus the four characters " ...", 299 in
            // all.
            QCOMPARE(messages.boxes.first().text, whole.left(295) + QStringLiteral(" ..."));
            QCOMPARE(messages.boxes.first().detailedText, whole);
        }
    }
}

// The task's own before-script starts the procedure again on the same task
// while it runs: the second start finds it taken and runs nothing, so each
// script ran once.
void TestTaskRunner::startedTwiceAtOnceRunsOnce()
{
    // The journal line is written before the nested start, so the stage "b" would appear twice if
    // that start ran the scripts again.
    const quint64 setting =
        addSetting(journalLine(QStringLiteral("b")) + QStringLiteral("scriptHelper.getModule('testRerun').exec(objectTask.id);"),
                   journalLine(QStringLiteral("t")), journalLine(QStringLiteral("a")));
    const quint64 id = addTask(setting);
    Messages messages;
    run({{"operationTaskType", "exec"}, {"taskId", id}});
    QCOMPARE(column(QStringLiteral("SELECT name FROM s_content.dict_demo_task_journal ORDER BY id")),
             (QStringList{"b", "t", "a"}));
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(id)), QStringLiteral("4503"));
    // The refusal comes first because the nested start ends inside the before-script, long before
    // the outer run reports its success.
    QCOMPARE(messages.texts(), (QStringList{QStringLiteral("1:Id task is null"), QStringLiteral("1:Задача выполнена успешно")}));
}

// A task the daemon (or another program) has taken, or one already done,
// is not run again.
void TestTaskRunner::aTaskTakenElsewhereIsNotRun()
{
    const quint64 setting = addSetting(QString(), journalLine(QStringLiteral("t")), QString());
    // 4502 is a running task, 4503 a finished one. Both use the same setting; only the status of
    // the task decides.
    for (const char *status : {"4502", "4503"}) {
        const quint64 id = addTask(setting);
        // The comment "прежний" is a marker: if the procedure wrote any outcome into the row, it
        // would be replaced.
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_tasks SET status = %1, execution_comment = 'прежний' WHERE id = %2")
                              .arg(QLatin1String(status)).arg(id)));
        Messages messages;
        run({{"operationTaskType", "exec"}, {"taskId", id}});
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Id task is null")});
        QCOMPARE(one(QStringLiteral("SELECT status || '|' || execution_comment FROM s_content.dict_tasks WHERE id = %1").arg(id)),
                 QLatin1String(status) + QStringLiteral("|прежний"));
    }
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_demo_task_journal")), QStringLiteral("0"));
}

// Another session (a daemon of another machine) takes the task in a
// transaction that is still open when the procedure tries: the procedure's
// claim waits for the row, then finds it taken, and runs nothing; a check
// read before the other session commits would have run the task twice.
void TestTaskRunner::aClaimThatWaitsForAnotherSessionsClaimRunsNothing()
{
    const quint64 id = addTask(addSetting(QString(), journalLine(QStringLiteral("t")), QString()));
    // A local object, so a psql still running when a check fails early is killed by the destructor
    // and does not outlive the test.
    QProcess other;
    other.setProcessEnvironment(server.clientEnvironment(db.name()));
    // The statements go to the server as one string, which is what pg_stat_activity then shows and
    // the poll below looks for. The sleep keeps the transaction open for three seconds; it has to
    // last longer than the polling and the start of the procedure. ON_ERROR_STOP makes a failed
    // statement visible in the exit code.
    other.start(QStringLiteral("psql"),
                {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-qtAc"),
                 QStringLiteral("BEGIN; UPDATE s_content.dict_tasks SET status = 4502 WHERE id = %1 AND status = 4501; "
                                "SELECT pg_sleep(3); COMMIT;")
                     .arg(id)});
    QVERIFY(other.waitForStarted(10000));
    // The other session holds the row.
    QTRY_COMPARE_WITH_TIMEOUT(one(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                                 "WHERE a.query LIKE 'BEGIN; UPDATE s_content.dict_tasks%' AND l.mode = "
                                                 "'RowExclusiveLock'")).toInt() > 0,
                              true, 10000);
    Messages messages;
    run({{"operationTaskType", "exec"}, {"taskId", id}});
    QVERIFY(other.waitForFinished(20000));
    // Exit code 0 means that the other session committed, so the status 4502 read below is its
    // claim and not a leftover of the procedure.
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Id task is null")});
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(id)), QStringLiteral("4502"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_demo_task_journal")), QStringLiteral("0"));
}

// The statuses are found by their codes: a status renamed with its code
// kept (the done status made "Готово") still records the outcome. Without
// any of the four (renamed and recoded) no task is taken: the new and the
// running status move it, the done and the error status record its
// outcome. Nothing runs, the row stays new, and the message names the
// status the model lacks, never a success.
void TestTaskRunner::statusesMissingFromTheModel_data()
{
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("shown");
    // The script's line in the journal tells whether the task ran at all, apart from what its row
    // says.
    const QString t = journalLine(QStringLiteral("t"));
    // Changes the code as well, so the status can no longer be found, while its row and id stay in
    // the table.
    const QString away = QStringLiteral("name = 'Другая', code = 'Д'");
    // Changes the name only; the lookup by code must still find the status.
    const QString renamed = QStringLiteral("name = 'Готово'");
    const QString notRun = QStringLiteral("В модели статусов задач нет статуса «%1»: задача не выполнена");
    QTest::newRow("done status renamed, a task that succeeds")
        << "4503" << renamed << t << "4503|Задача выполнена успешно" << QStringList{"t"} << "Задача выполнена успешно";
    QTest::newRow("error status renamed, a task that fails")
        << "4504" << renamed << t + QStringLiteral("throw 1;") << "4504|Ошибка выполнения основного скрипта задачи"
        << QStringList{"t"} << "Ошибка выполнения основного скрипта задачи";
    // The row expected for a task that was not run is "4501|": the new status and an empty
    // comment.
    QTest::newRow("no done status, a task that succeeds")
        << "4503" << away << t << "4501|" << QStringList() << notRun.arg(QStringLiteral("Выполнена"));
    // This task would end in an error and never need the done status, yet it is refused just the
    // same: the statuses are checked before the scripts run, when the outcome is not yet known.
    QTest::newRow("no done status, a task that fails") << "4503" << away << t + QStringLiteral("throw 1;") << "4501|"
                                                       << QStringList() << notRun.arg(QStringLiteral("Выполнена"));
    QTest::newRow("no error status, a task that fails") << "4504" << away << t + QStringLiteral("throw 1;") << "4501|"
                                                        << QStringList() << notRun.arg(QStringLiteral("Ошибка"));
    QTest::newRow("no running status")
        << "4502" << away << t << "4501|" << QStringList() << notRun.arg(QStringLiteral("Выполняется"));
    // The task's row still holds the id 4501, since only the name and code of that status were
    // changed.
    QTest::newRow("no new status")
        << "4501" << away << t << "4501|" << QStringList() << notRun.arg(QStringLiteral("Новая"));
}

void TestTaskRunner::statusesMissingFromTheModel()
{
    QFETCH(QString, renamed);
    QFETCH(QString, change);
    QFETCH(QString, task);
    QFETCH(QString, row);
    QFETCH(QStringList, journal);
    QFETCH(QString, shown);
    const quint64 id = addTask(addSetting(QString(), task, QString()));
    // The change is made before the run and is not undone here; init puts the names and codes back
    // before the next data row.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_statuses SET %1 WHERE id = %2").arg(change, renamed)));
    Messages messages;
    run({{"operationTaskType", "exec"}, {"taskId", id}});
    // Without coalesce, the missing comment of a task that was never taken would make the whole
    // line NULL.
    QCOMPARE(one(QStringLiteral("SELECT coalesce(status, 0) || '|' || coalesce(execution_comment, '') FROM "
                                "s_content.dict_tasks WHERE id = %1").arg(id)),
             row);
    QCOMPARE(column(QStringLiteral("SELECT name FROM s_content.dict_demo_task_journal ORDER BY id")), journal);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:") + shown});
}

// The database refuses the write of the outcome (a trigger on the tasks'
// rows): the task's scripts ran, but the message says its outcome is not
// recorded, and the row stays running.
void TestTaskRunner::anOutcomeNotWrittenIsNoSuccess()
{
    // The condition lets the change to 4502 pass, so the task can be taken and its scripts can
    // run; only the final write to 4503 or 4504 is refused.
    QVERIFY(db.runSql(QStringLiteral(
        "CREATE FUNCTION s_content.tf_test_refuse_outcome() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'outcome refused'; END $$; "
        "CREATE TRIGGER trg_test_refuse_outcome BEFORE UPDATE ON s_content.dict_tasks FOR EACH ROW "
        "WHEN (NEW.status IN (4503, 4504)) EXECUTE FUNCTION s_content.tf_test_refuse_outcome()")));
    // The guard runs even when a failed check returns early; a trigger left behind would refuse
    // the outcomes of the tests that follow. The trigger goes first because it depends on the
    // function.
    const auto drop = qScopeGuard([this] {
        db.runSql(QStringLiteral("DROP TRIGGER trg_test_refuse_outcome ON s_content.dict_tasks; "
                                 "DROP FUNCTION s_content.tf_test_refuse_outcome()"));
    });
    const quint64 id = addTask(addSetting(QString(), journalLine(QStringLiteral("t")), QString()));
    Messages messages;
    run({{"operationTaskType", "exec"}, {"taskId", id}});
    QCOMPARE(one(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE id = %1").arg(id)), QStringLiteral("4502"));
    // The line written by the script stays although the outcome was refused.
    QCOMPARE(column(QStringLiteral("SELECT name FROM s_content.dict_demo_task_journal ORDER BY id")), QStringList{"t"});
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Исход задачи не записан: база данных не приняла запись")});
}

// The server ends the program's connection once, while the parameter row
// is being written (the sequence is not rolled back, so the session is
// ended only the first time): the task row written before it in the same
// transaction is gone too, and nothing ran.
void TestTaskRunner::aLostConnectionLeavesNoTask()
{
    // The first insert draws 1 from the sequence and ends its own session; an insert tried again
    // after reconnecting would draw 2 and go through. An ordinary table could not serve as the
    // counter, since its change would be lost with the transaction.
    QVERIFY(db.runSql(QStringLiteral(
        "CREATE SEQUENCE s_content.test_end_session_seq; "
        "CREATE FUNCTION s_content.tf_test_end_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF nextval('s_content.test_end_session_seq') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER trg_test_end_session BEFORE INSERT ON s_content.dict_task_parameters FOR EACH ROW "
        "EXECUTE FUNCTION s_content.tf_test_end_session()")));
    // Covers both runs below: the list must be empty after the first and hold exactly one message
    // after the second.
    Messages messages;
    run({{"operationTaskType", "cre_and_exec_by_setting"}, {"settingTaskId", 6801}});
    // The count of 1 is the demo task itself, which belongs to the same setting.
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_tasks WHERE setting = 6801")), QStringLiteral("1"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_task_parameters WHERE link <> 6801")),
             QStringLiteral("0"));
    QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_demo_task_journal")), QStringLiteral("0"));
    QCOMPARE(messages.texts(), QStringList());
    // The program goes on with a new connection: the next run writes and
    // runs its task.
    QVERIFY(db.runSql(QStringLiteral("DROP TRIGGER trg_test_end_session ON s_content.dict_task_parameters")));
    run({{"operationTaskType", "cre_and_exec_by_setting"}, {"settingTaskId", 6801}});
    // Sorted by status, the demo task (4501, still waiting) comes before the newly made and
    // finished one (4503).
    QCOMPARE(column(QStringLiteral("SELECT status FROM s_content.dict_tasks WHERE setting = 6801 ORDER BY status")),
             (QStringList{"4501", "4503"}));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("1:Задача выполнена успешно")});
}

// Runs the tests under a QCoreApplication, without a display. The moc include that follows is
// needed because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTaskRunner)
#include "tst_db_taskrunner.moc"
