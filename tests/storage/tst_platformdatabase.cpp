// The platform database script: applying it, refusing a second
// application, and the database-side functions the platform calls.

#include "testdatabase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

namespace {

// A direct connection through Qt's PostgreSQL driver, closed on scope end.
class Connection
{
public:
    // The connection is entered under the given name in Qt's application-wide registry, so names
    // must differ between connections that are alive together, as with "lockA" and "lockB". A
    // failed open does not stop construction. It is kept in m_ok and m_error, and the tests check
    // isOpen() before using the object.
    Connection(const zvtest::TestDatabase &db, const QString &name)
        : m_name(name)
    {
        // The handle stays local to the constructor and the class stores just the name. A
        // QSqlDatabase member would still hold a reference when the destructor calls
        // removeDatabase().
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        c.setHostName(db.server().host);
        c.setPort(db.server().port);
        c.setUserName(db.server().user);
        c.setPassword(db.server().password);
        c.setDatabaseName(db.name());
        m_ok = c.open();
        if (!m_ok)
            m_error = c.lastError().text();
    }
    ~Connection()
    {
        {
            // The inner block ends the life of this handle before removeDatabase() runs. Qt warns
            // that a connection is still in use, and leaves its queries unusable, when a handle to
            // it exists at removal. The false argument keeps the lookup from opening a connection
            // that is already closed.
            QSqlDatabase c = QSqlDatabase::database(m_name, false);
            c.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_ok; }
    QString error() const { return m_error; }
    // Gives a fresh handle to the same underlying connection, so closing the returned copy closes
    // the session for this object too. lockIsHeldPerSession ends a session that way. Passing false
    // means that a closed connection is not silently reopened by the lookup.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // The first column of the first row, or an invalid value on failure.
    QVariant value(const QString &sql)
    {
        // The result is also invalid when the statement succeeds but yields no row. m_error is
        // written on failure alone and is not cleared by a later success, so it keeps the text of
        // the last failure.
        QSqlQuery q(db());
        if (!q.exec(sql)) {
            m_error = q.lastError().text();
            return QVariant();
        }
        return q.next() ? q.value(0) : QVariant();
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql)) {
            m_error = q.lastError().text();
            return false;
        }
        return true;
    }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// Payloads received on one channel, as JSON objects.
struct Listener
{
    // The spy is built in the initializer list, before the body subscribes, so no notification can
    // arrive between the subscription and the start of recording. The textual signature selects
    // the form of the signal that carries the name, the source and the payload, which payload()
    // and channel() read by position. The connection must outlive this object, because the spy
    // watches its driver.
    explicit Listener(Connection &c, const QString &channel)
        : spy(c.db().driver(), SIGNAL(notification(QString, QSqlDriver::NotificationSource, QVariant)))
    {
        ok = c.db().driver()->subscribeToNotification(channel);
    }
    // Waits until at least n notifications arrived.
    bool waitFor(int n)
    {
        // One wait() ends as soon as a further signal comes, which may be fewer than n, so the
        // count is tested again. With n = 3, a first wait may bring one notification and the next
        // the other two. The ten seconds apply to one wait, not to the whole call, and
        // notifications that arrived earlier count at once. wait() also runs the event loop that
        // the driver needs to deliver them.
        while (spy.count() < n) {
            if (!spy.wait(10000))
                return false;
        }
        return true;
    }
    QJsonObject payload(int i) const
    {
        // Argument 2 of the recorded signal is the payload. The index must be below the number of
        // received notifications, so callers go through waitFor() first. Text that is not a JSON
        // object gives an empty object, and the caller's comparison of a field then fails.
        return QJsonDocument::fromJson(spy.at(i).at(2).toString().toUtf8()).object();
    }
    QString channel(int i) const { return spy.at(i).at(0).toString(); }
    QSignalSpy spy;
    bool ok = false;
};

// A content table with a metabase row, as the schema generator would make
// it, with the given trigger function attached.
bool makeTriggeredTable(zvtest::TestDatabase &db, const QString &table, const QString &alias,
                        const QString &triggerFunction, QString *error)
{
    // %1 is the table name, %2 the alias and %3 the trigger function. The names are pasted into
    // the SQL as they are, so they must not contain an apostrophe. The description is written to
    // s_meta and then copied to the live metabase by f_copy_metadata(), before the caller changes
    // any row. The alias given here is the one the tests expect back in payloads and history rows.
    return db.runSql(QStringLiteral(
                         "CREATE TABLE s_content.%1 (id bigserial PRIMARY KEY, "
                         "uuid varchar(36) NOT NULL DEFAULT s_content.uuid_generate_v4(), name text, amount integer);"
                         "CREATE TRIGGER trg_%1 AFTER INSERT OR UPDATE OR DELETE ON s_content.%1 "
                         "FOR EACH ROW EXECUTE PROCEDURE s_content.%3();"
                         "INSERT INTO s_meta.t_table (module_id, table_type_id, alias, name_short, name_full) "
                         "VALUES (2, 1, '%2', '%1', '%2');"
                         "SELECT s_content_meta.f_copy_metadata();")
                         .arg(table, alias, triggerFunction),
                     error);
}

} // namespace

// Tests that write rows build a database of their own, so they do not depend on each other. The
// two data-driven query tests share m_shared, because building a platform database for each of
// their rows would be slow. Q_OBJECT in a .cpp file is the reason for the moc include at the end.
class TestPlatformDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name and runs them in the order of declaration, with
    // initTestCase() first and cleanupTestCase() last. A slot ending in _data fills the table of
    // rows for the slot of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();
    void appliesToFreshDatabasesAndRefusesSecondApplication();
    void failedApplicationLeavesNothingBehind();
    void seedRowsOfTheMetabase_data();
    void seedRowsOfTheMetabase();
    void fixedMetabaseQueriesRun_data();
    void fixedMetabaseQueriesRun();
    void versionChangedSendsPayload();
    void writeHistoryWritesRowsAndNotifies();
    void lockIsHeldPerSession();
    void publishAndRollBackMetadata();
    void clearContentDataEmptiesObjectCache();
    void clearOptionsValuesKeepsDeclaredNames();
    void demoProjectAppliesOnTopOnce();
    void createCommandMakesTheDatabase_data();
    void createCommandMakesTheDatabase();

private:
    // Shared by all tests as the place for the latest error text. Some tests provoke an error on
    // purpose and leave its text here, so a test that judges success by an empty m_error has to
    // clear it first.
    QString m_error;
    // One platform database shared by the read-only checks.
    std::unique_ptr<zvtest::TestDatabase> m_shared;
};

void TestPlatformDatabase::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    // The spy stores signal arguments as QVariant, which needs the type to be known by name at run
    // time. The notification source is the second argument of the signal that Listener records, so
    // this has to happen before a Listener is made.
    qRegisterMetaType<QSqlDriver::NotificationSource>("QSqlDriver::NotificationSource");
    QVERIFY2(QFile::exists(zvtest::platformScriptPath()), qPrintable(zvtest::platformScriptPath()));
    m_shared = std::make_unique<zvtest::TestDatabase>(QStringLiteral("zvshared"));
    QVERIFY2(zvtest::createPlatformDatabase(*m_shared, false, &m_error), qPrintable(m_error));
}

void TestPlatformDatabase::cleanupTestCase()
{
    // Releases the shared database while the test run is still going on, instead of leaving it to
    // the destructor of the test object.
    m_shared.reset();
}

void TestPlatformDatabase::appliesToFreshDatabasesAndRefusesSecondApplication()
{
    zvtest::TestDatabase first(QStringLiteral("zvplat"));
    // Both objects get the same text and must still stand for two separate databases. Applying the
    // script to the second one shows that it does not collide with anything the first application
    // left on the server outside its own database.
    zvtest::TestDatabase second(QStringLiteral("zvplat"));
    // The false argument leaves the demo project out. demoProjectAppliesOnTopOnce passes true to
    // get it as well.
    QVERIFY2(zvtest::createPlatformDatabase(first, false, &m_error), qPrintable(m_error));
    QVERIFY2(zvtest::createPlatformDatabase(second, false, &m_error), qPrintable(m_error));

    // Taken before the refused application, so that the comparison below would show type rows
    // added by a script that went on running after its refusal.
    const QStringList before = first.query(QStringLiteral("SELECT count(*) FROM s_meta.t_type"));
    QVERIFY(!zvtest::createPlatformDatabase(first, false, &m_error));
    QVERIFY2(m_error.contains(QStringLiteral("already set up")), qPrintable(m_error));
    QCOMPARE(first.query(QStringLiteral("SELECT count(*) FROM s_meta.t_type")), before);
    // The two modules are the platform's and the project's, with ids 1 and 2 in the other tests.
    // Seed rows inserted a second time would raise this number.
    QCOMPARE(first.query(QStringLiteral("SELECT count(*) FROM s_meta.t_module")), QStringList{QStringLiteral("2")});
}

void TestPlatformDatabase::failedApplicationLeavesNothingBehind()
{
    // A statement that fails late (a seed row that collides with a row put
    // there beforehand) must roll back every schema made before it.
    zvtest::TestDatabase db(QStringLiteral("zvplat"));
    QVERIFY2(db.create(&m_error), qPrintable(m_error));
    QFile in(zvtest::platformScriptPath());
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The test works on a copy of the script text, so the script itself stays unchanged.
    QByteArray text = in.readAll();
    const QByteArray anchor("DO $publish$");
    // If the script no longer had this block, the replacement below would do nothing and the
    // script would apply without error. This check reports that case at its cause.
    QVERIFY(text.contains(anchor));
    // The statement is valid SQL and fails when executed, so everything in front of the publish
    // block has already run by then. That is what makes the schema count at the end meaningful:
    // there were schemas to roll back.
    text.replace(anchor, "SELECT 1/0;\n" + anchor);
    QTemporaryFile broken;
    QVERIFY(broken.open());
    broken.write(text);
    // runSqlFile() is given the file by name, so the text must have left this object's write
    // buffer before the call. The QTemporaryFile stays in scope until the test ends, because its
    // destructor deletes the file.
    broken.flush();
    QVERIFY(!db.runSqlFile(broken.fileName(), &m_error));
    QVERIFY2(m_error.contains(QStringLiteral("division by zero")), qPrintable(m_error));
    // In LIKE an underscore stands for any one character, so it is escaped, and the backslash is
    // doubled for C++. The pattern matches "s_meta" and "s_content", while an unescaped one would
    // also match a name such as "schema1".
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 's\\_%'")),
             QStringList{QStringLiteral("0")});
}

void TestPlatformDatabase::seedRowsOfTheMetabase_data()
{
    // Each row pairs a query with the full list of lines it must return. Lines are compared as
    // text and in order, so queries with several result rows carry an ORDER BY, numbers are
    // written as strings and a boolean column appears as "t" or "f".
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("table types") << "SELECT name_short || '=' || alias FROM s_content_meta.t_table_type ORDER BY id"
                                 << QStringList{"dict=Справочник", "function=ФункциональнаяЗадача",
                                                "register=РегистрСведений", "part=ТабличнаяЧасть",
                                                "virtual_part=ВиртуальнаяТабличнаяЧасть"};
    QTest::newRow("system domains")
        << "SELECT name_short || ':' || db_type FROM s_content_meta.t_type WHERE permission = 'system' ORDER BY id"
        << QStringList{"t_identity:bigint", "t_uuid:character varying(36)", "t_link:bigint"};
    QTest::newRow("boolean type") << "SELECT b.name_short FROM s_content_meta.t_type t JOIN s_content_meta.t_base_type b "
                                     "ON b.id = t.base_type_id WHERE t.alias = 'БулевыйТип'"
                                  << QStringList{"bool"};
    QTest::newRow("linked and complex base types")
        << "SELECT name_short FROM s_content_meta.t_base_type WHERE name_short IN ('link','file','complex') ORDER BY 1"
        << QStringList{"complex", "file", "link"};
    // The expected number equals the number of names in the IN list. A missing kind gives 6 and a
    // kind entered twice gives 8.
    QTest::newRow("field kinds") << "SELECT count(*) FROM s_content_meta.t_field_type WHERE name_short IN "
                                    "('field','readonlyfield','system','hidden','viewfield','editfield','readonlyeditfield')"
                                 << QStringList{"7"};
    QTest::newRow("event types") << "SELECT count(*) FROM s_content_meta.t_subscription_event_type WHERE name_short LIKE 'event\\_%'"
                                 << QStringList{"16"};
    QTest::newRow("history dictionary")
        << "SELECT name_schema || '.' || name_short || ' ' || untouchable FROM s_content_meta.t_table WHERE alias = 'ИсторияИзменений'"
        << QStringList{"s_content.dict_change_history true"};
    // This row reads s_meta, the editing schema, while most of its neighbours read the live
    // s_content_meta. Both have to be filled once the script has been applied.
    QTest::newRow("project settings in the editing schema")
        << "SELECT name_full || '|' || package_name || '|' || metadata_version FROM s_meta.t_project_settings"
        << QStringList{"Демонстрационный проект|DEMO|1.0.0.296"};
    QTest::newRow("package module") << "SELECT alias FROM s_content_meta.t_module WHERE name_short = 'DEMO'"
                                    << QStringList{"ДемонстрационныйПроект"};
    // EXCEPT keeps the rows of the first list that the second one lacks, so 0 means that whatever
    // f_metabase_tables() reports for s_meta it also reports for s_content_meta.
    QTest::newRow("both metabases have the same tables")
        << "SELECT count(*) FROM (SELECT * FROM s_content_meta.f_metabase_tables('s_meta') "
           "EXCEPT SELECT * FROM s_content_meta.f_metabase_tables('s_content_meta')) d"
        << QStringList{"0"};
    QTest::newRow("thirty-one metabase tables") << "SELECT count(*) FROM s_content_meta.f_metabase_tables('s_meta')"
                                                << QStringList{"31"};
    // The query counts fields whose purpose is NULL, and there must be none. A field without a
    // purpose holds an empty string instead, which lets conditions such as purpose <> '' give a
    // plain true or false. With NULL they would give NULL.
    QTest::newRow("ordinary tables are touchable and fields have no purpose")
        << "SELECT count(*) FROM s_content_meta.t_table_field WHERE purpose IS NULL" << QStringList{"0"};
    QTest::newRow("access actions") << "SELECT string_agg(abbreviation, ',' ORDER BY id) FROM s_service.access_actions"
                                    << QStringList{"SELECT,INSERT,UPDATE,DELETE,VIEW,ADD,EDIT,REMOVE,COMMIT,CANCELCOMMIT,EDITCOMMIT"};
    // The function returns a bit mask of the changes a relation accepts, and 8 is the bit for
    // INSERT. PostgreSQL binds & tighter than =, unlike C++, so the expression reads as (mask & 8)
    // = 8. The false argument leaves out what is possible through triggers alone.
    QTest::newRow("system log through the meta schemas")
        << "SELECT pg_relation_is_updatable('s_content_meta.system_log'::regclass, false) & 8 = 8 "
           "AND pg_relation_is_updatable('s_meta.system_log'::regclass, false) & 8 = 8"
        << QStringList{"t"};
    // A textual UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all, which just
    // fits the varchar(36) columns that use this function as their default.
    QTest::newRow("uuid generator") << "SELECT length(s_content.uuid_generate_v4())" << QStringList{"36"};
    // The dictionaries the object data helper reads by alias, each with its
    // content table made from the metadata.
    QTest::newRow("platform dictionaries with their content tables")
        << "SELECT string_agg(alias, ',' ORDER BY id) FROM s_content_meta.t_table "
           "WHERE module_id = 1 AND untouchable = '' AND to_regclass(name_schema || '.' || name_short) IS NOT NULL"
        << QStringList{"ЗначенияПараметровОкружения,ЗначенияФункциональныхОсобенностей,ОткрытыеДокументы,"
                       "ЗагрузкиСистемный,НастройкаТаблиц,НастройкиПользователей,ПользовательскиеФильтры,"
                       "НастройкаВеденияИсторииИзменений,ДействияНадОбъектами,ЖурналТестовСистемный,Статусы,"
                       "ГрафПереходовСтатусов,СтатусныеМодели,СущностиСтатуснойМодели,ДоступНаРедактирование,"
                       "НастройкаПравДоступа,СоответствиеРолейИПользователей,СоответствиеАрхивныхИНовыхПозиций,"
                       "ЖурналДействийПользователей,"
                       "СпособыСозданияЗадач,СпособыВыполненияЗадач,ПоказателиРесурсов,НастройкиФормированияЗадач,"
                       "ПараметрыДляВыполненияЗадач,Задачи,ПараметрыЗадачи,"
                       "ИнформационныeСтруктуры,СущностиИнформационнойСтруктуры,КлассПоля,БазовыеТипыПолей,"
                       "ПоляСущностейИс,ТипПоля,ПротоколыОбмена,ПараметрыПротоколов,ПараметрыPackageinfo,"
                       "ПравилаПреобразованияСущностей,ПравилаПреобразованияПолей,КаталогКлассификаторов,ОбменДанными,"
                       "НастройкаКонтрольныхСумм,ПереченьПолей,КлючиПереходаДанных,ПозицииКлассификаторов,"
                       "КаталогАтрибутовЕМД,РегламентОбмена,ПравилаКонвертацииРегламента,"
                       "Избранное,РедакторОтчетов,ТипыШаблонов,КонструкторШаблонов,КонструкторШаблоновЗапросы,"
                       "КонструкторШаблоновПараметры,СоответствиеПечатныхФормСправочникам,Запросы,ПараметрыЗапросов,"
                       "НастройкиОтчетовСистемный,ОбязательныеПараметры,ПользовательскиеЗначенияПараметров,"
                       "ИсполнительШаблонов,ИсполнительШаблоновПараметры,Типыотчетов,"
                       "ИспользованиеПользовательскихОтчетов,СоответствиеАдресовИФайловСправки,УчастникиОбмена,"
                       "ПолучателиСобытия,ТипКлассификатора,ПоляКлассификатора,БазовыеПоля,Классификация154,"
                       "ДоступныеКлассификаторы"};
    // The owner is found by following the part table's link field: link_field_id names the field,
    // the field names its type, and the type's table_id is the owning table. The inner joins drop
    // a table where one of these steps is missing, so a part table with a broken link disappears
    // from the string.
    QTest::newRow("part tables of the platform belong to their owners")
        << "SELECT string_agg(t.alias || '>' || o.alias, ',' ORDER BY t.id) FROM s_content_meta.t_table t "
           "JOIN s_content_meta.t_table_field f ON f.id = t.link_field_id JOIN s_content_meta.t_type ty ON ty.id = f.type_id "
           "JOIN s_content_meta.t_table o ON o.id = ty.table_id WHERE t.module_id = 1"
        << QStringList{"СущностиСтатуснойМодели>СтатусныеМодели,ДоступНаРедактирование>Статусы,"
                       "НастройкаПравДоступа>ГрафПереходовСтатусов,СоответствиеРолейИПользователей>СтатусныеМодели,"
                       "ТипПоля>ПоляСущностейИс,ПараметрыПротоколов>ПротоколыОбмена,ПараметрыPackageinfo>ПротоколыОбмена,"
                       "ПереченьПолей>НастройкаКонтрольныхСумм,ПравилаКонвертацииРегламента>РегламентОбмена,"
                       "ПараметрыЗапросов>РедакторОтчетов,ОбязательныеПараметры>НастройкиОтчетовСистемный,"
                       "ИспользованиеПользовательскихОтчетов>РедакторОтчетов,ПолучателиСобытия>События,"
                       "ПоляКлассификатора>КаталогКлассификаторов,БазовыеПоля>КаталогКлассификаторов,"
                       "Классификация154>ПозицииКлассификаторов,ДоступныеКлассификаторы>КаталогКлассификаторов"};
}

void TestPlatformDatabase::seedRowsOfTheMetabase()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    zvtest::TestDatabase &db = *m_shared;
    // Success is judged below by m_error being empty, and an earlier test or row may have left
    // text in it, such as the refusal provoked by
    // appliesToFreshDatabasesAndRefusesSecondApplication.
    m_error.clear();
    const QStringList rows = db.query(sql, &m_error);
    QVERIFY2(m_error.isEmpty(), qPrintable(m_error));
    QCOMPARE(rows, expected);
}

void TestPlatformDatabase::fixedMetabaseQueriesRun_data()
{
    // Statements that the platform sends to the metabase as they stand
    // (schema placeholder filled, bind values replaced by literals).
    QTest::addColumn<QString>("sql");
    // %1 stands for the schema and is filled in by the test, once with s_content_meta and once
    // with s_meta. The rows returned are not examined. What is checked is that the tables, columns
    // and types named in the statement exist in both metabases, so a renamed column makes its row
    // fail.
    QTest::newRow("tables of the cache")
        << "SELECT t_table.id AS table_id,t_table.name_full AS table_caption, t_table.alias AS table_alias, t_table.image AS table_image, t_table_type.alias AS table_type_alias FROM %1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id)";
    QTest::newRow("procedures of the cache")
        << "SELECT t_procedure.id AS procedure_id,t_procedure.name_full AS procedure_caption, t_procedure.name_short AS procedure_alias, t_procedure.image AS procedure_image FROM %1.t_procedure t_procedure";
    QTest::newRow("types of the cache")
        << "SELECT t_type.id AS type_id, t_type.uuid AS type_uuid, t_type.alias AS type_alias, t_type.name_full AS type_name_full, t_type.name_short AS type_name_short, t_type.table_id AS type_table_id, t_table.alias AS type_table_alias, t_table.name_entity AS type_table_name_entity, t_type.db_type AS db_type_name, t_type.data_conversion_rule AS type_data_conversion_rule, t_base_type.name_short AS base_type FROM %1.t_type t_type JOIN %1.t_base_type t_base_type ON (t_base_type.id = t_type.base_type_id) LEFT JOIN %1.t_table t_table ON t_table.id = t_type.table_id";
    QTest::newRow("field types of the cache")
        << "SELECT t_field_type.id AS field_type_id, t_field_type.uuid AS field_type_uuid, t_field_type.name_short AS field_type_alias, t_field_type.name_full AS field_type_name_full, t_field_type.description AS field_type_description FROM %1.t_field_type t_field_type";
    QTest::newRow("subscriptions of the cache")
        << "SELECT t_subscription.id AS subscription_id, t_subscription.uuid AS subscription_uuid, t_subscription.name_short AS subscription_alias, t_subscription.subscription_event_type_id AS subscription_event_id, t_subscription_event_type.name_short AS subscription_event_name, t_subscription.script_name AS subscription_script_name, t_subscription.script_text AS subscription_script_text FROM %1.t_subscription t_subscription JOIN %1.t_subscription_event_type t_subscription_event_type ON (t_subscription_event_type.id = t_subscription.subscription_event_type_id) WHERE t_subscription.create_trigger = FALSE";
    // The literal id need not belong to a part table. An empty result is accepted, because the
    // statement has to be valid rather than find something.
    QTest::newRow("parent of a part table")
        << "SELECT t_type.table_id AS parentObjectId, t_parent_table_type.name_short AS parentPurpose FROM %1.t_table t_table JOIN %1.t_table_field t_table_field ON (t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) JOIN %1.t_table t_parent_table ON (t_parent_table.id = t_type.table_id) JOIN %1.t_table_type t_parent_table_type ON (t_parent_table_type.id = t_parent_table.table_type_id) WHERE t_table.id=1 AND t_table_field.name_short='link'";
    QTest::newRow("types of the schema assembly")
        << "SELECT CASE WHEN t_base_type.name_short = 'complex' THEN 'complex_type' WHEN t_type.table_id IS NOT NULL THEN 'linked_type' WHEN t_type.permission = 'system' THEN 'system_type' ELSE 'common_type' END AS type_purpose, t_type.id AS type_id, t_type.uuid AS type_uuid, t_type.alias AS type_alias, t_type.name_short AS type_db_name, t_type.db_type AS type_db_type, t_type.name_full AS type_comment FROM %1.t_type t_type JOIN %1.t_base_type t_base_type ON (t_base_type.id = t_type.base_type_id) WHERE t_type.id IN (1,2,3)";
    // The cast of view_order to integer is part of the statement under test. PostgreSQL applies it
    // to the values of the selected rows, so such a value that is not a number would make the
    // statement fail.
    QTest::newRow("part tables of the schema assembly")
        << "SELECT t_table.id AS table_id FROM %1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) JOIN %1.t_table_field t_table_field ON (t_table_field.table_id = t_table.id) JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) WHERE t_table_type.name_short = 'part' AND t_table_field.name_short = 'link' ORDER BY t_table.view_order::integer";
    QTest::newRow("references of the schema assembly")
        << "SELECT CASE WHEN t_type.table_id IS NOT NULL THEN t_type.table_id ELSE t_type_for_t_complex_type.table_id END AS type_table_id FROM %1.t_table_field t_table_field JOIN %1.t_type t_type ON (t_type.id = t_table_field.type_id) LEFT JOIN %1.t_base_type t_base_type ON (t_base_type.id = t_type.base_type_id AND t_base_type.name_short = 'complex') LEFT JOIN %1.t_complex_type t_complex_type ON (t_type.id = t_complex_type.parent_type_id) LEFT JOIN %1.t_type t_type_for_t_complex_type ON (t_type_for_t_complex_type.id = t_complex_type.type_id) WHERE t_table_field.table_id = 1 AND ((t_table_field.calc_field IS NULL OR t_table_field.calc_field!='true') OR (t_table_field.save_calc_value='true')) AND (t_type.table_id IS NOT NULL OR t_type_for_t_complex_type.table_id IS NOT NULL)";
    QTest::newRow("tables of the schema assembly")
        << "SELECT t_table_type.name_short || '_table' AS table_purpose, t_table.id AS table_id, t_table.uuid AS table_uuid, t_table.alias AS table_alias, t_table.name_short AS table_name, t_table.name_schema AS table_schema, t_table.name_full AS table_comment, t_table.table_type_id AS table_type, t_table_type.alias AS table_type_alias, t_table.untouchable AS table_untouchable, t_table.write_history AS table_write_history, t_table.write_version AS table_write_version, t_table.module_id AS table_module_id, t_table.position_inheritance AS table_position_inheritance, t_table.purpose AS table_purpose, (SELECT COUNT(*) FROM %1.t_table_table t_table_table WHERE t_table_table.parent_table_id = t_table.id) AS table_childs FROM %1.t_table t_table JOIN %1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE t_table.id IN (1)";
    // Two statements in one row, separated by a semicolon. They run in the same transaction, so a
    // failure of either one fails the row.
    QTest::newRow("default rows and indexes of the schema assembly")
        << "SELECT t_table_default_field.table_id AS default_field_table_id, 'table_default_field' AS default_field_purpose, t_table_default_field.id AS default_field_id, t_table_default_field.uuid AS default_field_uuid, t_table_default_field.name_full AS default_field_comment, t_table_default_field.for_insert AS default_field_for_insert FROM %1.t_table_default_field t_table_default_field WHERE t_table_default_field.table_id IN (1); "
           "SELECT t_table_index.table_id, t_table_index.access_method, t_table_index_field.table_field_name, t_table_index_field.view_order, t_table_index_field.sort_direction, t_table_field.name_full FROM %1.t_table_index t_table_index JOIN %1.t_table_index_field t_table_index_field ON (t_table_index_field.table_index_id = t_table_index.id) LEFT JOIN %1.t_table_field t_table_field ON (t_table_field.id = t_table_index_field.table_field_id) WHERE t_table_index.table_id IN (1)";
    QTest::newRow("subsystem structure")
        << "SELECT s.id, s.childsubsystem_id, s.caption, s.menu_caption, s.description, s.menu_description, s.image, s.menu_image, s.params, s.exec_child_logic, s.view_order, s.module_id FROM %1.t_subsystem_structure s WHERE s.subsystem_id=1 AND s.childsubsystem_id IS NOT NULL ORDER BY view_order";
    QTest::newRow("filters")
        << "SELECT f.value_option_id, f.value_query, f.value_query_comment, f.resettable, f.use_in_data_units FROM %1.t_table_filter f; "
           "SELECT f.expression_table_field_id, f.value_table_field_id, f.value_option_id, f.value_query, f.value_query_comment, f.operator, f.resettable, f.use_in_data_units, f.type_id FROM %1.t_table_field_filter f";
    QTest::newRow("commit registers and subscribers")
        << "SELECT parent_table_id, table_id, view_order::integer, module_id FROM %1.t_table_table; "
           "SELECT subscription_id, table_id, view_order::integer, module_id FROM %1.t_subscription_table";
    QTest::newRow("functional feature structure")
        << "SELECT functional_feature_id, subsystem_id, table_id, table_field_id, procedure_id, report_id, view_order, module_id FROM %1.t_functional_feature_structure ORDER BY view_order";
    QTest::newRow("rights entities")
        << "SELECT name_full, name_short FROM %1.t_functional_feature WHERE use_access_rights = TRUE; "
           "SELECT name_full, name_entity FROM %1.t_table; SELECT name_full, name_short FROM %1.t_report; "
           "SELECT name_full, name_short FROM %1.t_subsystem";
    QTest::newRow("stored procedures")
        << "SELECT id, uuid, alias, name_short, name_schema, name_full, script_name, script_text FROM %1.t_stored_procedure ORDER BY id";
    // The schema is written out here and there is no %1, so both passes of the test run the same
    // update. The rollback matters for this row: it keeps the version number that
    // seedRowsOfTheMetabase expects in the shared database.
    QTest::newRow("metadata version") << "UPDATE s_meta.t_project_settings SET metadata_version = '2';";
    QTest::newRow("access filters")
        << "SELECT access_filters.metaquery AS filter,access_filters.name_full AS filter_name,access_actions.abbreviation AS action,access_objects.nameentity AS nameentity,access_filters_fields.fields_name AS fields_name,access_filters_fields.condition_to_field AS condition_to_field FROM s_service.access_users  AS access_users INNER JOIN s_service.access_roles_user_rel AS access_roles_user_rel ON access_users.id = access_roles_user_rel.id_user INNER JOIN s_service.access_role AS  access_role ON access_role.id = access_roles_user_rel.id_role INNER JOIN s_service.access_objects AS access_objects ON access_objects.id_role = access_role.id INNER JOIN s_service.access_actions AS access_actions ON access_objects.id_action  = access_actions.id LEFT JOIN s_service.access_filters ON access_objects.id_filter  = access_filters.id LEFT JOIN s_service.access_filters_fields ON access_filters.id  = access_filters_fields.link WHERE access_objects.access = TRUE AND access_users.id = 1 ORDER BY access_objects.nameentity, access_objects.id_role, access_objects.id";
    // The insert and the lookup share one transaction, so the lookup can see the row, and the
    // rollback then removes it from the shared database.
    QTest::newRow("object cache")
        << "INSERT INTO s_service.object_cache(class_version, table_name, serialized_data) VALUES ('QT.object.1.0', 'k', 'd'); "
           "SELECT id FROM s_service.object_cache WHERE class_version = 'QT.object.1.0' AND table_name = 'k'";
    // The order matters. The live metabase is cleared and refilled while s_meta is still complete,
    // and s_meta is cleared only after that, when the live copy can refill it. Clearing both first
    // would leave nothing to copy from.
    QTest::newRow("rebuild statements")
        << "SELECT s_content_meta.f_clear_metadata(); SELECT s_content_meta.f_clear_contentdata(); "
           "SELECT s_content_meta.f_clear_options_values(); SELECT s_content_meta.f_clear_functional_features_values(); "
           "SELECT s_content_meta.f_copy_metadata(); SELECT s_meta.f_clear_metadata(); SELECT s_meta.f_copy_metadata();";
}

void TestPlatformDatabase::fixedMetabaseQueriesRun()
{
    QFETCH(QString, sql);
    zvtest::TestDatabase &db = *m_shared;
    // Both metabases have to accept the same statements, because the platform's queries differ
    // just in the schema name they are given.
    for (const QString &schema : {QStringLiteral("s_content_meta"), QStringLiteral("s_meta")}) {
        // Each statement runs in a transaction that is rolled back, so the
        // rows stay as the script left them.
        QVERIFY2(db.runSql(QStringLiteral("BEGIN; %1; ROLLBACK;").arg(QString(sql).replace(QLatin1String("%1"), schema)), &m_error),
                 qPrintable(m_error));
    }
}

void TestPlatformDatabase::versionChangedSendsPayload()
{
    // A database of its own, since the test creates a table and commits its changes. Being
    // declared first, it is destroyed last, after the connection has closed. PostgreSQL refuses to
    // drop a database that still has other sessions unless it is forced.
    zvtest::TestDatabase db(QStringLiteral("zvver"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    QVERIFY2(makeTriggeredTable(db, QStringLiteral("dict_active"), QStringLiteral("АктивныеПользователи"),
                                QStringLiteral("tf_version_changed"), &m_error),
             qPrintable(m_error));

    Connection listenerConnection(db, QStringLiteral("listener"));
    QVERIFY2(listenerConnection.isOpen(), qPrintable(listenerConnection.error()));
    // The subscription must be in place before the changes are made. PostgreSQL delivers a
    // notification to the sessions that are listening at that time and keeps nothing for later
    // ones.
    Listener listener(listenerConnection, QStringLiteral("VersionChanged"));
    QVERIFY(listener.ok);

    // The row gets a fixed id so that the payload can be compared with a known number. Each of the
    // three statements must lead to one notification. PostgreSQL may merge notifications with the
    // same channel and payload inside one transaction, but these payloads differ in their
    // operation.
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_active (id, name) VALUES (41, 'a');"
                                      "UPDATE s_content.dict_active SET name = 'b' WHERE id = 41;"
                                      "DELETE FROM s_content.dict_active WHERE id = 41;"),
                       &m_error),
             qPrintable(m_error));
    QVERIFY(listener.waitFor(3));
    const QStringList operations{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    // Notifications are expected in the order of the statements, so index 0 is the INSERT, 1 the
    // UPDATE and 2 the DELETE.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(listener.channel(i), QStringLiteral("VersionChanged"));
        const QJsonObject payload = listener.payload(i);
        QCOMPARE(payload.value(QStringLiteral("alias")).toString(), QStringLiteral("АктивныеПользователи"));
        QCOMPARE(payload.value(QStringLiteral("operation")).toString(), operations.at(i));
        // Going through QVariant accepts the id both as a JSON number and as a JSON string. The
        // ULL suffix gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(payload.value(QStringLiteral("id_record")).toVariant().toULongLong(), 41ULL);
    }
}

void TestPlatformDatabase::writeHistoryWritesRowsAndNotifies()
{
    zvtest::TestDatabase db(QStringLiteral("zvhist"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    QVERIFY2(makeTriggeredTable(db, QStringLiteral("dict_goods"), QStringLiteral("Товары"),
                                QStringLiteral("tf_write_history"), &m_error),
             qPrintable(m_error));

    Connection listenerConnection(db, QStringLiteral("history"));
    QVERIFY2(listenerConnection.isOpen(), qPrintable(listenerConnection.error()));
    Listener listener(listenerConnection, QStringLiteral("HistoryChanged"));
    QVERIFY(listener.ok);

    // The uuid is given explicitly so that the expected history lines can be written out in full.
    // The second UPDATE sets amount to the 2 it already has. It is there to show that a change
    // without effect is not recorded, so four statements leave three rows.
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, uuid, name, amount) VALUES (7, 'u-7', 'Чай', 1);"
                                      "UPDATE s_content.dict_goods SET amount = 2 WHERE id = 7;"
                                      "UPDATE s_content.dict_goods SET amount = 2 WHERE id = 7;"
                                      "DELETE FROM s_content.dict_goods WHERE id = 7;"),
                       &m_error),
             qPrintable(m_error));

    // The update that changed nothing leaves no row.
    const QStringList rows = db.query(QStringLiteral(
        "SELECT uuid, alias, id_record, operation, changed_data::text FROM s_content.dict_change_history ORDER BY id"));
    // This has to come before the rows are read, because at() with an index past the end is a
    // programming error in Qt. QCOMPARE leaves the test when the size is wrong.
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.at(0).startsWith(QStringLiteral("u-7|Товары|7|INSERT|")));
    QVERIFY(rows.at(1).startsWith(QStringLiteral("u-7|Товары|7|UPDATE|")));
    QVERIFY(rows.at(2).startsWith(QStringLiteral("u-7|Товары|7|DELETE|")));

    // query() joins the columns of a row with '|', and section() with start 4 takes all from the
    // fifth column to the end. A '|' inside the JSON text therefore does not cut it short. The
    // JSON has the table name as its outer key, then one entry per column with "o" for the old and
    // "n" for the new value, for example {"s_content.dict_goods": {"amount": {"o": 1, "n": 2}}}.
    const auto changed = [&](int row) {
        return QJsonDocument::fromJson(rows.at(row).section(QLatin1Char('|'), 4).toUtf8())
            .object()
            .value(QStringLiteral("s_content.dict_goods"))
            .toObject();
    };
    const QJsonObject inserted = changed(0);
    QCOMPARE(inserted.value(QStringLiteral("name")).toObject().value(QStringLiteral("n")).toString(), QStringLiteral("Чай"));
    // isNull() is true for an explicit JSON null and false for a missing key. An inserted row must
    // therefore carry "o" with the value null, and leaving the key out would fail here.
    QVERIFY(inserted.value(QStringLiteral("name")).toObject().value(QStringLiteral("o")).isNull());
    const QJsonObject updated = changed(1);
    // An update records just the columns whose value changed, so name, uuid and id must not appear
    // although the row has them.
    QCOMPARE(updated.keys(), QStringList{QStringLiteral("amount")});
    QCOMPARE(updated.value(QStringLiteral("amount")).toObject().value(QStringLiteral("o")).toInt(), 1);
    QCOMPARE(updated.value(QStringLiteral("amount")).toObject().value(QStringLiteral("n")).toInt(), 2);
    // A deletion mirrors an insertion: the new value is an explicit null.
    QVERIFY(changed(2).value(QStringLiteral("uuid")).toObject().value(QStringLiteral("n")).isNull());

    // The update without effect must not send a notification either. If it did, it would take
    // index 2 and the DELETE checked below would move to index 3.
    QVERIFY(listener.waitFor(3));
    QCOMPARE(listener.payload(0).value(QStringLiteral("alias")).toString(), QStringLiteral("Товары"));
    QCOMPARE(listener.payload(0).value(QStringLiteral("operation")).toString(), QStringLiteral("INSERT"));
    QCOMPARE(listener.payload(2).value(QStringLiteral("operation")).toString(), QStringLiteral("DELETE"));
    QCOMPARE(listener.payload(2).value(QStringLiteral("id_record")).toVariant().toULongLong(), 7ULL);
}

void TestPlatformDatabase::lockIsHeldPerSession()
{
    zvtest::TestDatabase db(QStringLiteral("zvlock"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    // The two connections are two database sessions. The lock belongs to a session, so a single
    // connection could not show what another user sees.
    Connection a(db, QStringLiteral("lockA"));
    Connection b(db, QStringLiteral("lockB"));
    QVERIFY2(a.isOpen() && b.isOpen(), qPrintable(a.error() + b.error()));

    // f_islocked_db() answers 1 when another session holds the lock and 0 otherwise, including
    // when the caller itself is the holder.
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt(), 0);
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_lock_db()")).toBool(), true);
    // Taking it twice is harmless, and the holder does not see its own lock.
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_lock_db()")).toBool(), true);
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt(), 0);
    // The question is asked through s_meta while the lock was taken through s_content_meta. The
    // functions of both schemas must work on one and the same lock.
    QCOMPARE(b.value(QStringLiteral("SELECT s_meta.f_islocked_db()")).toInt(), 1);
    QCOMPARE(b.value(QStringLiteral("SELECT s_content_meta.f_lock_db()")).toBool(), false);
    // A session that does not hold the lock gets false from the unlock call, and the next line
    // checks that the holder's lock has survived the attempt.
    QCOMPARE(b.value(QStringLiteral("SELECT s_content_meta.f_unlock_db()")).toBool(), false);
    QCOMPARE(b.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt(), 1);

    // One unlock releases a lock taken twice.
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_unlock_db()")).toBool(), true);
    // Session B checks the release, because A would see 0 even if it still held the lock.
    QCOMPARE(b.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt(), 0);

    // A lock whose session ends goes with it.
    QCOMPARE(b.value(QStringLiteral("SELECT s_content_meta.f_lock_db()")).toBool(), true);
    QCOMPARE(a.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt(), 1);
    // This closes the session behind b, since db() returns a handle to the same connection. The
    // later close in the destructor of b finds it closed and does nothing more.
    b.db().close();
    bool released = false;
    // The server ends a session in its own time after the client has disconnected, so the lock may
    // be visible for a moment longer. The loop asks up to 100 times with 50 ms between, which
    // allows about five seconds, and stops at the first 0.
    for (int i = 0; i < 100 && !released; ++i) {
        released = a.value(QStringLiteral("SELECT s_content_meta.f_islocked_db()")).toInt() == 0;
        if (!released)
            QTest::qWait(50);
    }
    QVERIFY(released);
}

void TestPlatformDatabase::publishAndRollBackMetadata()
{
    zvtest::TestDatabase db(QStringLiteral("zvpub"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    // liveCount looks at the published metabase and editCount at the one being edited. The same
    // alias is counted in both, so the two show at each step where the table is described.
    const QString liveCount = QStringLiteral("SELECT count(*) FROM s_content_meta.t_table WHERE alias = 'Склады'");
    const QString editCount = QStringLiteral("SELECT count(*) FROM s_meta.t_table WHERE alias = 'Склады'");

    // An edited table (with a field, so that the mutual keys of t_table
    // and t_table_field are exercised) is invisible until published.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short) VALUES (500, 2, 1, 'Склады', 'dict_stores');"
                           "INSERT INTO s_meta.t_table_field (id, table_id, type_id, field_type_id, alias, name_short) VALUES (900, 500, 11, 1, 'Наименование', 'name');"
                           "UPDATE s_meta.t_table SET link_field_id = 900 WHERE id = 500;"),
                       &m_error),
             qPrintable(m_error));
    // The rows were written to s_meta alone, so the live metabase must not know the table yet.
    QCOMPARE(db.query(liveCount), QStringList{QStringLiteral("0")});

    // Publishing one table.
    QCOMPARE(db.query(QStringLiteral("SELECT s_content_meta.f_copy_table(500)")), QStringList{QStringLiteral("t")});
    QCOMPARE(db.query(liveCount), QStringList{QStringLiteral("1")});
    // The field must have been copied along with its table, although f_copy_table() was given just
    // the table's id.
    QCOMPARE(db.query(QStringLiteral("SELECT name_short FROM s_content_meta.t_table_field WHERE table_id = 500")),
             QStringList{QStringLiteral("name")});
    // Publishing it again after an edit replaces, not duplicates.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_meta.t_table_field SET name_short = 'title' WHERE id = 900")));
    // The field keeps id 900 and changes its name, so a correct second publication leaves one row,
    // "title". A copy that merely added rows would leave "name" next to it or fail on the key.
    QVERIFY(db.runSql(QStringLiteral("SELECT s_content_meta.f_copy_table(500)")));
    QCOMPARE(db.query(QStringLiteral("SELECT name_short FROM s_content_meta.t_table_field WHERE table_id = 500")),
             QStringList{QStringLiteral("title")});
    // An unknown id must raise an error here. f_del_table() is different: for a table that no
    // longer exists it returns false, as the last check of this test shows.
    QVERIFY(!db.runSql(QStringLiteral("SELECT s_content_meta.f_copy_table(123456)"), &m_error));

    // Roll-back: the editing schema returns to the live one.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_meta.t_table SET name_full = 'Изменено' WHERE id = 500;"
                                     "SELECT s_meta.f_clear_metadata(); SELECT s_meta.f_copy_metadata();")));
    // name_full was never set on the published row, so the live value is NULL, shown as "-" by
    // coalesce. Seeing "-" again in s_meta proves that the edit was discarded and the live row
    // copied back.
    QCOMPARE(db.query(QStringLiteral("SELECT coalesce(name_full, '-') FROM s_meta.t_table WHERE id = 500")),
             QStringList{QStringLiteral("-")});

    // A new row in the live schema after publishing gets a fresh id.
    QVERIFY(db.runSql(QStringLiteral("SELECT s_content_meta.f_copy_metadata()")));
    // Rows inserted with explicit ids, such as 500, do not advance the sequence of a serial
    // column. Copying the metadata has to move it past the highest id, otherwise the next insert
    // without an id could get a number that is already taken.
    QCOMPARE(db.query(QStringLiteral("INSERT INTO s_content_meta.t_table (module_id, table_type_id, alias, name_short) "
                                     "VALUES (2, 1, 'Другая', 'dict_other') RETURNING id > 500")),
             QStringList{QStringLiteral("t")});

    // Deleting the dictionary removes its content table and both descriptions.
    QVERIFY(db.runSql(QStringLiteral("CREATE TABLE s_content.dict_stores (id bigint)")));
    // The content table was created by hand just before, and that statement must succeed, which
    // also shows that publishing copies descriptions without creating the table. The deletion is
    // called once on the live schema and has to clear up in three places, checked one by one
    // below.
    QCOMPARE(db.query(QStringLiteral("SELECT s_content_meta.f_del_table(500)")), QStringList{QStringLiteral("t")});
    QCOMPARE(db.query(liveCount), QStringList{QStringLiteral("0")});
    QCOMPARE(db.query(editCount), QStringList{QStringLiteral("0")});
    QCOMPARE(db.query(QStringLiteral("SELECT to_regclass('s_content.dict_stores') IS NULL")), QStringList{QStringLiteral("t")});
    // The second deletion finds nothing and reports that with false, not with an error.
    QCOMPARE(db.query(QStringLiteral("SELECT s_content_meta.f_del_table(500)")), QStringList{QStringLiteral("f")});
}

void TestPlatformDatabase::clearContentDataEmptiesObjectCache()
{
    zvtest::TestDatabase db(QStringLiteral("zvcache"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    // The two rows have different class versions, so the empty table at the end shows that
    // clearing is not limited to one kind of cached object.
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_service.object_cache(class_version, table_name, serialized_data) "
                                     "VALUES ('QT.object.1.0', 'a', 'x'), ('QT.dataunit.1.0', 'b', 'y')")));
    QVERIFY(db.runSql(QStringLiteral("SELECT s_content_meta.f_clear_contentdata()")));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_service.object_cache")), QStringList{QStringLiteral("0")});
}

void TestPlatformDatabase::clearOptionsValuesKeepsDeclaredNames()
{
    // The option is added to s_meta and not published, and the function must still treat it as
    // declared. The three content rows cover a row to be shortened, one that cannot be parsed and
    // one with nothing to remove.
    zvtest::TestDatabase db(QStringLiteral("zvopt"));
    QVERIFY2(zvtest::createPlatformDatabase(db, false, &m_error), qPrintable(m_error));
    // The platform's register of option values with one JSON object per
    // row; the option "Старая" is no longer declared, a row that is not JSON
    // stays as it is.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_meta.t_option (module_id, alias, default_value) VALUES (2, 'Новая', '1');"
                           "INSERT INTO s_content.reg_environment_values (id, serialized_values) VALUES "
                           "(1, '{\"Новая\": 5, \"Старая\": 6}'), (2, 'not json'), (3, '{\"Новая\": 1}');"),
                       &m_error),
             qPrintable(m_error));
    // The result is the number of rows changed. Just row 1 has an undeclared name, so it is 1: row
    // 2 is not JSON and row 3 already holds declared names alone.
    QCOMPARE(db.query(QStringLiteral("SELECT s_content_meta.f_clear_options_values()")), QStringList{QStringLiteral("1")});
    // The stored text is compared exactly, including the space after the colon, and not as parsed
    // JSON. Row 1 keeps the value 5 for the declared option, so removing one name must not disturb
    // the others.
    QCOMPARE(db.query(QStringLiteral("SELECT serialized_values FROM s_content.reg_environment_values ORDER BY id")),
             (QStringList{QStringLiteral("{\"Новая\": 5}"), QStringLiteral("not json"), QStringLiteral("{\"Новая\": 1}")}));
}

void TestPlatformDatabase::demoProjectAppliesOnTopOnce()
{
    zvtest::TestDatabase db(QStringLiteral("zvdemo"));
    // The true argument adds the demo project after the platform script.
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &m_error), qPrintable(m_error));
    // One count per table type, ordered by the type's short name. A type without tables would be
    // missing from the list instead of showing 0, which shifts the later numbers. A dictionary
    // added to either script changes the first number, a part table the third.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_table t JOIN s_content_meta.t_table_type tt "
                                     "ON tt.id = t.table_type_id GROUP BY tt.name_short ORDER BY tt.name_short")),
             (QStringList{"92", "2", "22", "7", "1"})); // dict, function, part, register, virtual part (the platform's and the
                                                  // business, exchange and GUI helper
                                                  // dictionaries included, the measured
                                                  // items' three, and the
                                                  // access rights' three dictionaries
                                                  // and two registers, the plan of works
                                                  // and its dependencies, the help
                                                  // mapping register, the registry
                                                  // export's eight dictionaries,
                                                  // the exchange participants, the
                                                  // events' recipients, the demo
                                                  // task's journal, the classifier
                                                  // types and the catalogue's two
                                                  // parts, the server connections,
                                                  // the roles of a user and the users
                                                  // of a role)
    // The storekeeper reads every platform dictionary, and may write those
    // a working user writes: option values, settings; the record locks and
    // the log only the platform writes (no right to write them is given).
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT t.alias FROM s_content_meta.t_table t WHERE t.module_id = 1 AND t.untouchable = '' "
                 "AND t.table_type_id <> 4 AND NOT EXISTS (SELECT 1 FROM s_service.access_objects o "
                 "JOIN s_service.access_actions a ON a.id = o.id_action "
                 "WHERE o.id_role = 2 AND a.abbreviation = 'SELECT' AND o.nameentity = t.name_entity)")),
             QStringList());
    // GROUP BY returns just the entities that have some right other than SELECT. Four names are
    // asked for and two come back: dict_open_documents and dict_user_log are absent, which means
    // that the storekeeper has no right to write them.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT o.nameentity || ':' || string_agg(a.abbreviation, ',' ORDER BY a.id) FROM s_service.access_objects o "
                 "JOIN s_service.access_actions a ON a.id = o.id_action WHERE o.id_role = 2 AND a.abbreviation <> 'SELECT' "
                 "AND o.nameentity IN ('dict_open_documents', 'reg_table_settings', 'dict_user_log', 'func_orders') "
                 "GROUP BY o.nameentity ORDER BY o.nameentity")),
             (QStringList{"func_orders:INSERT,UPDATE,VIEW,ADD,EDIT,COMMIT", "reg_table_settings:INSERT,UPDATE"}));
    // The right to a document type can carry a row filter. For func_orders it is attached to these
    // three actions, while the others granted above, such as VIEW and COMMIT, have none.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT a.abbreviation FROM s_service.access_objects o JOIN s_service.access_actions a ON a.id = o.id_action "
                 "WHERE o.id_role = 2 AND o.nameentity = 'func_orders' AND o.id_filter IS NOT NULL ORDER BY a.id")),
             (QStringList{"SELECT", "INSERT", "UPDATE"}));
    // Every table of the demo metabase has its content table, and every
    // stored column of it exists there (a complex field as one column per
    // component: "name_1", "name_2"); a virtual part has no table.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT t.alias || '.' || f.name_short || COALESCE('_' || ct.type_order, '') FROM s_content_meta.t_table t "
                 "JOIN s_content_meta.t_table_type tt ON tt.id = t.table_type_id AND tt.name_short <> 'virtual_part' "
                 "JOIN s_content_meta.t_table_field f ON f.table_id = t.id "
                 "LEFT JOIN s_content_meta.t_complex_type ct ON ct.parent_type_id = f.type_id "
                 "WHERE NOT EXISTS (SELECT 1 FROM information_schema.columns c WHERE c.table_schema = t.name_schema "
                 "AND c.table_name = t.name_short AND c.column_name = lower(f.name_short) || COALESCE('_' || ct.type_order, ''))")),
             QStringList());
    // The check before this one skips virtual parts, so it would not notice a table made for one
    // by mistake. This covers that case for the demo's virtual part.
    QCOMPARE(db.query(QStringLiteral("SELECT to_regclass('s_content.virt_goods_deliveries') IS NULL")), QStringList{"t"});
    // The content tables have the generator's constraints and the
    // predefined row.
    QCOMPARE(db.query(QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = 's_content.reg_stock'::regclass "
                                     "AND contype = 'u' ORDER BY conname")),
             (QStringList{"unique_stockkey_reg_stock", "unique_uuid_reg_stock"}));
    // The order of the ids is checked along with the names, so the predefined store has to come
    // first.
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM s_content.dict_stores ORDER BY id")),
             (QStringList{QStringLiteral("Основной склад"), QStringLiteral("Склад №2")}));
    // The register keeps dimension and value fields; the menu tree hangs
    // from the project's menu subsystem.
    QCOMPARE(db.query(QStringLiteral("SELECT purpose, count(*) FROM s_content_meta.t_table_field WHERE table_id = 1008 "
                                     "AND purpose <> '' GROUP BY purpose ORDER BY purpose")),
             (QStringList{"dimension|2", "value|1"}));
    // The join keeps the entries whose parent is the menu subsystem named in the project settings.
    // A wrong or empty menu_subsystem_id gives 0 here.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_subsystem_structure s JOIN s_content_meta.t_project_settings p "
                                     "ON p.menu_subsystem_id = s.subsystem_id")),
             QStringList{QStringLiteral("4")}); // "Справочники", "Склад", "Администрирование", "Сервис"
    // The content rows written with history left history rows.
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) > 0 FROM s_content.dict_change_history WHERE alias = 'Номенклатура'")),
             QStringList{QStringLiteral("t")});
    // The storekeeper has rights, the administrator the super role.
    QCOMPARE(db.query(QStringLiteral("SELECT r.super_role FROM s_service.access_users u JOIN s_service.access_roles_user_rel ur "
                                     "ON ur.id_user = u.id JOIN s_service.access_role r ON r.id = ur.id_role ORDER BY u.id")),
             (QStringList{"t", "f"}));

    // The demo script is run directly, because createPlatformDatabase() would stop at the platform
    // script, which refuses a second application itself. The demo script needs its own refusal.
    QVERIFY(!db.runSqlFile(zvtest::demoScriptPath(), &m_error));
    QVERIFY2(m_error.contains(QStringLiteral("already in database")), qPrintable(m_error));
}

void TestPlatformDatabase::createCommandMakesTheDatabase_data()
{
    // metaAlias is the module alias that the command must derive from the project name. Spaces and
    // punctuation are dropped and the remaining words are joined, each starting with a capital:
    // "Склад и торговля" becomes "СкладИТорговля".
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("metaAlias");
    QTest::newRow("plain") << QStringLiteral("Склад и торговля") << true << QStringLiteral("СкладИТорговля");
    // The name holds an apostrophe, an ampersand, a semicolon and SQL words. It has to arrive in
    // name_full unchanged, as plain data, while its alias keeps the letters alone.
    QTest::newRow("apostrophe stays text") << QStringLiteral("O'Brien & сыновья; DROP TABLE x") << true
                                           << QStringLiteral("OBrienСыновьяDROPTABLEX");
    // The alias is empty because the test returns before comparing it when a name is refused.
    QTest::newRow("dollar refused") << QStringLiteral("a$zv$b") << false << QString();
}

void TestPlatformDatabase::createCommandMakesTheDatabase()
{
    QFETCH(QString, projectName);
    QFETCH(bool, accepted);
    QFETCH(QString, metaAlias);
    // The command creates the database itself; the fixture object only
    // chooses the name and drops it at the end.
    zvtest::TestDatabase db(QStringLiteral("zvcmd"));
    QProcess p;
    // The script runs as a separate process and gets its environment from the test server's
    // settings, extended by the storage directory, instead of the plain environment of the test.
    QProcessEnvironment env = db.server().clientEnvironment();
    env.insert(QStringLiteral("ZV_STORAGE_SOURCE_DIR"), zvtest::storageDir());
    p.setProcessEnvironment(env);
    // The arguments are passed as a list and not as one command line, so a project name with
    // spaces, quotes or a semicolon reaches the script as a single argument without being split or
    // interpreted on the way.
    p.start(QStringLiteral("bash"), {zvtest::sourceDir() + QStringLiteral("/scripts/create-demo-db.sh"), QStringLiteral("-d"),
                                     db.name(), QStringLiteral("--no-demo"), QStringLiteral("--project-name"), projectName});
    // The limit is ten minutes. The call also returns false when bash could not be started, so
    // that case fails here too.
    QVERIFY(p.waitForFinished(600000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The exit code must be 0 exactly when the name is acceptable. Both an unexpected failure and
    // an unexpected success fail here, with the script's error output as the message.
    QVERIFY2((p.exitCode() == 0) == accepted, qPrintable(err));
    if (!accepted) {
        // A non-zero exit code alone could come from an unrelated failure, such as a server that
        // cannot be reached. The message shows that the name was the reason.
        QVERIFY2(err.contains(QStringLiteral("must not contain")), qPrintable(err));
        return;
    }
    // Placed after the early return, because the database exists just when the command has
    // succeeded. The queries below then run against the database that the script made under the
    // fixture's name.
    db.adoptExisting();
    QCOMPARE(db.query(QStringLiteral("SELECT name_full FROM s_meta.t_project_settings")), QStringList{projectName});
    // Module 2 is the project's own module, the same id that the other tests use when they add
    // tables to the project.
    QCOMPARE(db.query(QStringLiteral("SELECT alias FROM s_meta.t_module WHERE id = 2")), QStringList{metaAlias});
}

// Builds a main() with a QCoreApplication, so no display is needed. The application object is
// still required, since QSignalSpy::wait() and QTest::qWait() depend on an event loop.
QTEST_GUILESS_MAIN(TestPlatformDatabase)
#include "tst_platformdatabase.moc"
