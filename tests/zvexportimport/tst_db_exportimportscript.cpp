// The "exportImportHelper" script module, called from scripts against the
// throwaway server, and the application-server proxy of the helper with a
// stand-in for the application controller that runs the request on a
// second, plain helper, as a server does.

#include "eitestenv.h"

#include "exportimporthelper.h"
#include "exportimporthelperproxy.h"
#include "exportimporthelperscripthelpermodule.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Keeps eight of the 32 hex digits of a fresh UUID, so a name such as eicopy_1a2b3c4d is not
// expected on the server from an earlier run.
QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Plays the application controller: answers whether there is an
// application server and runs each request on the server's own helper.
class AppServerStandIn : public QObject
{
    Q_OBJECT
public:
    // Stays true in these tests. The case without a server is tested by leaving this object
    // unconnected.
    bool exists = true;
    // Requests run on this separate helper. The global one is the proxy during the test, so going
    // through it would send the request round again.
    ExportImportHelper server;
    QStringList methods;
    // The parameters as they arrived, before the run, at the same position as the name in methods.
    QList<QVariantMap> requests;

public slots:
    // The answer is written through the pointer, so the signal must be connected directly.
    void isAppServerExist(bool *result) { *result = exists; }
    void request(QObject *, QString method, QVariantMap params, QVariant *result)
    {
        methods << method;
        requests << params;
        // The method is called by name on the server's helper, and its return value lands in the
        // caller's variant before request() returns.
        systemUtils->execMethod(&server, method, Q_ARG(QVariantMap, params), Q_RETURN_ARG(QVariant, *result));
    }
};
}

class ExportImportScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void administrationFromAScript();
    void replacingADatabaseThatIsNotThere();
    void parameterChecks_data();
    void parameterChecks();
    void scriptRunsFromAScript();
    void groupRolesFromAScript();
    void proxyWithoutAppServerIsThePlainHelper();
    void proxyForwardsToTheAppServer();
    void replacingFromAnArchiveThatIsNotThere();
    void replacingFromAnArchiveItsClientCannotRestore_data();
    void replacingFromAnArchiveItsClientCannotRestore();

private:
    QScriptValue run(const QString &script)
    {
        // Works only between init() and cleanup(), while there is an engine. A script that throws
        // gives its error as the value, so the comparison in the test fails and the warning shows
        // the text.
        const QScriptValue value = engine->evaluate(script);
        if (engine->hasUncaughtException())
            qWarning("script error: %s", qPrintable(value.toString()));
        return value;
    }
    QString serverObject(const QString &databaseName)
    {
        const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
        // User and password are left out on purpose: a call built on this object works only if the
        // module fills them in. Values are pasted between single quotes, so none of them may hold
        // one.
        return QStringLiteral("{hostName: '%1', port: %2, databaseName: '%3'}")
            .arg(server.host)
            .arg(server.port)
            .arg(databaseName);
    }

    zvtest::TestDatabase source{QStringLiteral("eiscript")};
    // Made and deleted through scriptHelper; valid only while a test function runs.
    QScriptEngine *engine = nullptr;
    ExportImportHelperScriptHelperModule module;
    QTemporaryDir dir;
};

void ExportImportScriptTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    eitest::initGlobals();
    QString error;
    QVERIFY2(source.create(&error), qPrintable(error));
    QVERIFY(source.runSql(u("CREATE TABLE items(id int, name text); INSERT INTO items VALUES (1, 'Один');")));
    // The scripts leave out most connection parameters, and the module takes them from these
    // settings.
    eitest::setProjectServer(source.name());
    // Registers the script module, so it has to follow initGlobals(), which makes the helper. The
    // check below proves that the object under the name is of the right class.
    exportImportHelper->init();
    QVERIFY(qobject_cast<ExportImportHelperScriptHelperModule *>(scriptHelper->getModuleObject("exportImportHelper")));
}

void ExportImportScriptTest::init()
{
    // Runs before each test function and before each row of a data-driven one, so variables that
    // one script defines do not reach the next.
    engine = scriptHelper->createScriptEngine(false);
    // The scripts below reach the module through this short name.
    engine->globalObject().setProperty("ei", engine->evaluate("scriptHelper.getModule('exportImportHelper')"));
}

void ExportImportScriptTest::cleanup()
{
    scriptHelper->deleteScriptEngine(engine);
    engine = nullptr;
}

void ExportImportScriptTest::administrationFromAScript()
{
    // The copy has a name of its own, so replacing and dropping it leaves the source database
    // alone.
    const QString copy = uniqueName("eicopy_");
    const QString archive = dir.filePath("from script.sql");
    // Names and paths go in as properties of the engine and not as script text, so blanks and
    // quotes in them need no escaping.
    engine->globalObject().setProperty("copyName", copy);
    engine->globalObject().setProperty("sourceName", source.name());
    engine->globalObject().setProperty("archive", archive);

    // Dump the project's database, restore it into a new one made first,
    // change it, replace it by an empty one and drop it: every step answers "".
    const QScriptValue results = run(QStringLiteral(
        "var r = [];"
        "r.push(ei.dumpDatabase(archive, {needSaveStructure: true}));"
        "var target = %1; target.databaseName = copyName; target.needToCreateDatabase = true;"
        "r.push(ei.restoreDatabase(archive, target));"
        "r.push(ei.executeSQLScript(\"INSERT INTO items VALUES (2, 'Два');\", '', '', true, {databaseName: copyName}));"
        "var out = ei.executeSQLScriptWithOutput('SELECT string_agg(name, \\',\\' ORDER BY id) FROM items;',"
        "  {postgresDir: '%2', hostName: target.hostName, port: target.port,"
        "   databaseName: copyName, additionalSQLScriptParams: ['--tuples-only', '--no-align']}, 'outputString');"
        "r.push(out.trim());"
        "r.push(ei.createDatabase({databaseName: copyName, needToReplaceDatabase: true}));"
        "var empty = ei.executeSQLScriptWithOutput('SELECT count(*) FROM pg_tables WHERE tablename = \\'items\\';',"
        "  {postgresDir: '%2', hostName: target.hostName, port: target.port, databaseName: copyName,"
        "   additionalSQLScriptParams: ['--tuples-only', '--no-align']});"
        "r.push(empty.outputString.trim());"
        "r.push(ei.dropDatabase({hostName: target.hostName, port: target.port, databaseName: copyName}));"
        "r;")
                                             .arg(serverObject(source.name()), ExportImportHelper::getDefaultPostgresDir()));
    // Seven answers in the order of the calls. Dump and restore give an empty text; the insert
    // gives true, which the conversion turns into "true"; then come both names, the second one
    // from the insert; the replacement gives an empty text, after which "0" shows that the table
    // is gone; the drop ends with an empty text.
    QCOMPARE(results.toVariant().toStringList(),
             (QStringList{"", "", "true", u("Один,Два"), "", "0", ""}));

    // The database is gone: a second drop reports the program's error.
    const QString again = run(QStringLiteral("ei.dropDatabase({hostName: %1.hostName, port: %1.port, "
                                             "databaseName: copyName})")
                                  .arg(serverObject(QString())))
                              .toString();
    // Only the start is compared, because the error of the client program follows it.
    QVERIFY2(again.startsWith(u("Удаление базы данных не выполнено!")), qPrintable(again));
}

void ExportImportScriptTest::replacingADatabaseThatIsNotThere()
{
    // Nothing to drop: the database is simply made.
    zvtest::TestDatabase fresh(QStringLiteral("eifresh"));
    engine->globalObject().setProperty("freshName", fresh.name());
    // Dropping a database that is not there is an error, as administrationFromAScript() shows, so
    // the replacement has to find out first whether there is one to drop.
    QCOMPARE(run("ei.createDatabase({databaseName: freshName, needToReplaceDatabase: true})").toString(), QString());
    // The script made the database, so the fixture is told of it before it is queried.
    fresh.adoptExisting();
    QCOMPARE(fresh.query("SELECT current_database()"), QStringList{fresh.name()});
}

void ExportImportScriptTest::parameterChecks_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // "x" serves for calls that end before a database is needed; the row that reaches the server
    // puts another name in its place.
    const QString host = serverObject("x");
    // createDatabase() works with nothing but a name, while dropDatabase() takes neither host nor
    // port from the project: a missing port is an error.
    QTest::newRow("drop: port missing, no completion")
        << "ei.dropDatabase({hostName: 'h', databaseName: 'd'})"
        << u("Ошибка удаления базы данных! Отсутствуют необходимые параметры для удаления базы данных");
    // A password that is given but empty is refused. One that is left out is accepted, as the drop
    // in administrationFromAScript() shows.
    QTest::newRow("drop: empty password")
        << QStringLiteral("var p = %1; p.password = ''; ei.dropDatabase(p)").arg(host)
        << u("Ошибка удаления базы данных! Отсутствуют необходимые параметры для удаления базы данных");
    // Here too it is the empty value that counts: the same call without the key would take the
    // project's password.
    QTest::newRow("create: empty password")
        << "ei.createDatabase({password: ''})"
        << u("Ошибка создания базы данных! Отсутствуют необходимые параметры для создания базы данных");
    QTest::newRow("create: no user at all")
        << "ei.createDatabase({userName: '', superUserName: ''})"
        << u("Ошибка создания базы данных! Отсутствуют необходимые параметры для создания базы данных");
    // The existing databases are listed before a replacement. With port 1 the listing fails, and
    // its message follows the module's own, so nothing has been dropped or made by then.
    QTest::newRow("create: listing before a replacement fails")
        << "ei.createDatabase({port: 1, databaseName: 'x', needToReplaceDatabase: true})"
        << u("Ошибка создания базы данных! Ошибка выполнения операции!");
    QTest::newRow("dump: no file") << "ei.dumpDatabase('', {})"
                                   << u("Ошибка архивирования базы данных! Не указан файл для архивации базы данных!");
    QTest::newRow("dump: no host") << "ei.dumpDatabase('f.sql', {hostName: ''})"
                                   << u("Ошибка архивирования базы данных! Не указаны необходимые параметры для "
                                        "архивации данных!");
    QTest::newRow("schema dump: no host")
        << "ei.dumpDatabaseSchema('f.sql', {hostName: ''})"
        << u("Ошибка архивирования базы данных! Не указаны необходимые для архивирования базы данных параметры!");
    // The module lets the empty path through here, unlike dumpDatabase() above, so the text is the
    // one that dumpDBSchema() itself gives.
    QTest::newRow("schema dump: an empty file reaches the helper")
        << "ei.dumpDatabaseSchema('', {schemaName: 'public'})" << u("Ошибка создания файла архива схемы базы данных!");
    QTest::newRow("restore: no file")
        << "ei.restoreDatabase('', {})"
        << u("Ошибка восстановления базы данных! Не указан файл для восстановления базы данных!");
    QTest::newRow("restore: keys missing")
        << "ei.restoreDatabase('f.sql', {hostName: 'h', port: 1})"
        << u("Ошибка восстановления базы данных! Не указаны необходимые для восстановления базы данных параметры!");
    // A file with a real statement, so that the archive is accepted and the failure comes from
    // creating the database.
    const QString someArchive = dir.filePath("some archive.sql");
    QFile someFile(someArchive);
    QVERIFY(someFile.open(QIODevice::WriteOnly));
    someFile.write("SELECT 1;\n");
    someFile.close();
    // The name is that of the source database, which exists. needToCreateDatabase without
    // needToReplaceDatabase must fail and leave it alone. The message is made of three parts: the
    // module's, the helper's and the output of createdb, compared down to its line break.
    QTest::newRow("restore: creating first fails")
        << QStringLiteral("var p = %1; p.databaseName = '%2'; p.needToCreateDatabase = true;"
                          "ei.restoreDatabase('%3', p)")
               .arg(host, source.name(), someArchive)
        << u("Ошибка восстановления базы данных! Создание базы данных не выполнено! Ошибка создания базы данных. "
             "createdb: error: database creation failed: ERROR:  database \"%1\" already exists\n")
               .arg(source.name());
    QTest::newRow("clean file: no parameters")
        << "ei.generateCleanDatabaseDumpFile({})"
        << u("Ошибка генерации файла чистой базы данных! Не указаны параметры необходимые для генерации файла "
             "чистой базы данных!");
    // With a key as the third argument the value of that key is returned instead of the whole map.
    QTest::newRow("script with output: keys missing, one value asked")
        << "ei.executeSQLScriptWithOutput('SELECT 1;', {hostName: 'h'}, 'errorString')"
        << u("Отсутствуют необходимые параметры для выполнения SQL-скрипта!");
    // JSON.stringify makes the map comparable as one text. It holds two keys only, since no script
    // was run.
    QTest::newRow("script with output: a name that is no key gives the map")
        << "JSON.stringify(ei.executeSQLScriptWithOutput('SELECT 1;', {}, 'nothing'))"
        << u("{\"errorString\":\"Отсутствуют необходимые параметры для выполнения SQL-скрипта!\",\"haveError\":true}");
    QTest::newRow("program name") << "ei.getPostgresFileName('pg_dump')" << "pg_dump";
    QTest::newRow("psql is there") << "String(ei.checkTheAbilityToExecuteSQLScript())" << "true";
}

void ExportImportScriptTest::parameterChecks()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    // All answers are compared as text, which is why the row with a boolean wraps it in String().
    QCOMPARE(run(script).toString(), expected);
}

void ExportImportScriptTest::scriptRunsFromAScript()
{
    QCOMPARE(run("ei.executeSQLScript('SELECT 1;')").toBool(), true);
    // psql ends with 0 for this script, as scriptOutcome() in the other test shows, so the answer
    // must follow the reported error and not the exit code alone.
    QCOMPARE(run("ei.executeSQLScript('SELECT * FROM no_such_table;')").toBool(), false);
    // psql cannot log in: a non-zero exit code.
    QCOMPARE(run("ei.executeSQLScript('SELECT 1;', '', 'wrong password')").toBool(), false);
    // An empty script counts as a failure and not as a script with nothing to do.
    QCOMPARE(run("ei.executeSQLScript('')").toBool(), false);

    const QScriptValue failed = run(QStringLiteral(
        "ei.executeSQLScriptWithOutput('SELECT * FROM no_such_table;', {postgresDir: '%1', hostName: %2.hostName, "
        "port: %2.port, databaseName: '%3'})")
                                        .arg(ExportImportHelper::getDefaultPostgresDir(), serverObject(""),
                                             source.name()));
    QCOMPARE(failed.property("haveError").toBool(), true);
    QCOMPARE(failed.property("firstError").toString(), QStringLiteral("relation \"no_such_table\" does not exist"));
    // The module puts the whole message into errorString, where the helper's own map has the raw
    // error output of psql. The quotes around the table name stand unescaped inside the outer
    // ones.
    QCOMPARE(failed.property("errorString").toString(),
             u("При выполнении операции возникли ошибки,\nпервая из них: \"relation \"no_such_table\" does not "
               "exist\""));

    // No database named: template1.
    const QString database = run(QStringLiteral(
        "ei.executeSQLScriptWithOutput('SELECT current_database();', {postgresDir: '%1', hostName: %2.hostName, "
        "port: %2.port, additionalSQLScriptParams: ['--tuples-only']}, 'outputString')")
                                     .arg(ExportImportHelper::getDefaultPostgresDir(), serverObject("")))
                                 .toString()
                                 .trimmed();
    // The project names the source database, so this also proves that the call does not take its
    // database from there. Without --no-align the value comes padded, hence the trimming.
    QCOMPARE(database, QStringLiteral("template1"));
}

void ExportImportScriptTest::groupRolesFromAScript()
{
    // Roles are shared by the server, so any connection can make them. The drop clears away a role
    // left by a run that stopped before the last line of this test.
    source.runSql("DROP ROLE IF EXISTS ei_script_group; CREATE ROLE ei_script_group NOLOGIN;");
    const QString user = zvtest::DbServer::fromEnvironment().user;
    // The user name is pasted in without quotes, so it must be a plain lower-case identifier.
    source.runSql(QStringLiteral("GRANT ei_script_group TO %1;").arg(user));

    QVERIFY(run("ei.getGroupRoles({}, false).indexOf('ei_script_group') >= 0").toBool());
    // Without arguments: the roles of the project's user, in full.
    const QScriptValue full = run("ei.getUserGroupRoles()");
    // The call without arguments gives the full form, a map, while the call above asks for the
    // bare list with false.
    QVERIFY(full.property("outputString").toVariant().toStringList().contains("ei_script_group"));
    QCOMPARE(full.property("haveError").toBool(), false);
    QCOMPARE(run(QStringLiteral("ei.haveUserGroupRole('%1', 'ei_script_group')").arg(user)).toBool(), true);
    QCOMPARE(run(QStringLiteral("ei.haveUserGroupRole('%1', 'other')").arg(user)).toBool(), false);

    // The membership belongs to the server's user and would outlive the source database, so it is
    // taken back here.
    source.runSql(QStringLiteral("REVOKE ei_script_group FROM %1; DROP ROLE ei_script_group;").arg(user));
}

void ExportImportScriptTest::proxyWithoutAppServerIsThePlainHelper()
{
    // Nothing is connected to the signals of systemUtils in this test, so the proxy finds no
    // application server.
    ExportImportHelperProxy proxy;
    ExportImportHelper plain;
    const QString script = "SELECT 1 AS one;\nSELECT * FROM no_such_table;";
    QVariantMap viaProxy = eitest::serverParams(source.name());
    // Each call replaces its map by the results, so each gets a copy of the same parameters.
    QVariantMap viaPlain = viaProxy;
    QCOMPARE(proxy.executeSQLScript(script, false, viaProxy), plain.executeSQLScript(script, false, viaPlain));
    QCOMPARE(viaProxy, viaPlain);
    // The script has one good and one failing statement, so the equal maps above compare an output
    // and an error at once.
    QCOMPARE(viaProxy.value("haveError").toBool(), true);

    // Without a server the start-up step registers the module (here in
    // place of something else registered under its name).
    QObject *before = scriptHelper->getModuleObject("exportImportHelper");
    // Lives only until the end of this function, so init() has to put another module under the
    // name before that.
    QObject stranger;
    scriptHelper->registerModule(QStringLiteral("exportImportHelper"), &stranger);
    proxy.init();
    QObject *registered = scriptHelper->getModuleObject("exportImportHelper");
    QVERIFY(registered != &stranger);
    QVERIFY(qobject_cast<ExportImportHelperScriptHelperModule *>(registered));
    // A second start-up step keeps that module: one a process (the desktop
    // program's start-up runs it after the controller's constructor did).
    proxy.init();
    // A different helper instance keeps the registered module as well: what counts is the module
    // under the name and not who registered it.
    plain.init();
    QCOMPARE(scriptHelper->getModuleObject("exportImportHelper"), registered);
    Q_UNUSED(before)
}

void ExportImportScriptTest::proxyForwardsToTheAppServer()
{
    AppServerStandIn appServer;
    // Connected before createExportImportHelper(), which has to find a server in order to make a
    // proxy. Both connections are direct because the answers come back through pointers.
    connect(systemUtils, &SystemUtils::isAppServerExistInAppController, &appServer,
            &AppServerStandIn::isAppServerExist, Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, &appServer,
            &AppServerStandIn::request, Qt::DirectConnection);

    // The global pointer is about to change; the plain helper is kept here and put back at the end
    // for the tests that follow.
    ExportImportHelper *plain = exportImportHelper;
    createExportImportHelper();
    auto *proxy = qobject_cast<ExportImportHelperProxy *>(exportImportHelper);
    QVERIFY(proxy);

    // The caller's map becomes the server's answer, not a merge.
    QVariantMap params = eitest::serverParams(source.name());
    // A key that the server's answer does not contain. It must arrive in the request and be gone
    // from the map afterwards.
    params.insert("callerOnly", "x");
    QCOMPARE(proxy->executeSQLScript("SELECT 6 * 7;", true, params), u("Операция выполнена успешно"));
    // The leading 1 is what Qt's SLOT() macro puts before a signature.
    QCOMPARE(appServer.methods, QStringList{"1executeSQLScript(QVariantMap)"});
    // The request carries the script under "ss", the transaction flag under "eit" and the caller's
    // parameters as a nested map under "ep".
    QCOMPARE(appServer.requests.first().value("ss").toString(), QStringLiteral("SELECT 6 * 7;"));
    QCOMPARE(appServer.requests.first().value("eit").toBool(), true);
    QCOMPARE(appServer.requests.first().value("ep").toMap().value("callerOnly").toString(), QStringLiteral("x"));
    QVERIFY(!params.contains("callerOnly"));
    QVERIFY(params.value("outputString").toString().contains("42"));

    // The role queries of the helper and the module's script runs go the same way.
    appServer.methods.clear();
    // The module works through the global pointer, which is the proxy now, so the script's call
    // turns into a request too.
    QCOMPARE(run("ei.executeSQLScript('SELECT 1;')").toBool(), true);
    proxy->getGroupRoles(eitest::serverParams("template1"), false);
    // One request for the script run and one for the role query.
    QCOMPARE(appServer.methods.size(), 2);

    // An answer without "result" and "ep" leaves an empty text and an empty map.
    disconnect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, &appServer,
               &AppServerStandIn::request);
    params = eitest::serverParams(source.name());
    // Only the request signal was disconnected, so the proxy still believes in a server and
    // forwards the call. No one fills in the answer, and the parameters must not be left in the
    // map as if they were results.
    QCOMPARE(proxy->executeSQLScript("SELECT 1;", false, params), QString());
    QVERIFY(params.isEmpty());

    // With a server the start-up step registers nothing.
    QObject *before = scriptHelper->getModuleObject("exportImportHelper");
    proxy->init();
    QCOMPARE(scriptHelper->getModuleObject("exportImportHelper"), before);

    disconnect(systemUtils, &SystemUtils::isAppServerExistInAppController, &appServer,
               &AppServerStandIn::isAppServerExist);
    delete proxy;
    // Without this the global pointer would still refer to the deleted proxy.
    exportImportHelper = plain;
}

// A replacement from an archive that is not there (a path mistyped, a dump
// that was never written): nothing is dropped or made, the database keeps
// its data. Before, the database was dropped and made anew, and the
// restore then failed on the missing file: an empty database was left.
// An empty file, or a dump directory without its table of contents, holds
// no database either: psql restored the empty file into the new database
// and the replacement was told as done, with every table gone.
void ExportImportScriptTest::replacingFromAnArchiveThatIsNotThere()
{
    zvtest::TestDatabase kept(QStringLiteral("eikept"));
    QString error;
    QVERIFY2(kept.create(&error), qPrintable(error));
    QVERIFY(kept.runSql(u("CREATE TABLE precious(id int); INSERT INTO precious VALUES (42);")));
    engine->globalObject().setProperty("keptName", kept.name());
    QTemporaryDir unreadable;
    // An empty directory: it exists, but has no toc.dat, the file in which pg_dump keeps the table
    // of contents of a directory archive.
    QVERIFY(QDir().mkpath(unreadable.filePath("dir archive")));
    QFile empty(unreadable.filePath("empty.sql"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Four cases in turn: a missing file, a missing file reached through an existing directory and
    // "..", an empty file, and a directory that is no dump. Being there is therefore not enough
    // for an archive to be accepted.
    for (const QString &archive : {dir.filePath("never written.sql"), unreadable.filePath("dir archive/../none.dump"),
                                   unreadable.filePath("empty.sql"), unreadable.filePath("dir archive")}) {
        engine->globalObject().setProperty("archive", archive);
        const QString answer =
            run(QStringLiteral("var t = %1; t.databaseName = keptName; t.needToCreateDatabase = true;"
                               "t.needToReplaceDatabase = true; ei.restoreDatabase(archive, t)")
                    .arg(serverObject(QString())))
                .toString();
        QVERIFY2(answer == u("Ошибка восстановления базы данных! Ошибка открытия файла архива!"),
                 qPrintable(archive + ": " + answer));
        // Checked after each archive, so a replacement that went through is reported with the
        // archive that caused it.
        QCOMPARE(kept.query("SELECT id FROM precious"), QStringList{"42"});
    }
}

// A replacement from an archive the chosen client cannot restore: psql
// reads a plain file, pg_restore a custom-format file, a tar file or a dump
// directory. Blank and comment lines alone hold no database either. Each
// was found out only by the restore, after the database had been dropped and
// made anew: the plain file of blanks was told as done, the others as the
// client's error, every table gone both ways. The archives a client reads
// still replace the database.
void ExportImportScriptTest::replacingFromAnArchiveItsClientCannotRestore_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("restores");
    // The file name also tells the test how to make the archive; a new name without a branch there
    // becomes a plain dump.
    QTest::newRow("blank lines, psql") << "blanks.sql" << "psql" << false;
    QTest::newRow("comment lines alone, psql") << "comments.sql" << "psql" << false;
    QTest::newRow("custom format, psql") << "custom.dump" << "psql" << false;
    QTest::newRow("tar format, psql") << "archive.tar" << "psql" << false;
    QTest::newRow("dump directory, psql") << "directory" << "psql" << false;
    QTest::newRow("compressed plain SQL, psql") << "plain.sql.gz" << "psql" << false;
    // The plain file stands here with the wrong client and in the next row with the right one, so
    // the refusal depends on the pair and not on the file alone.
    QTest::newRow("plain SQL, pg_restore") << "plain.sql" << "pg_restore" << false;
    QTest::newRow("plain SQL, psql") << "plain.sql" << "psql" << true;
    QTest::newRow("custom format, pg_restore") << "custom.dump" << "pg_restore" << true;
    QTest::newRow("tar format, pg_restore") << "archive.tar" << "pg_restore" << true;
    QTest::newRow("dump directory, pg_restore") << "directory" << "pg_restore" << true;
}

void ExportImportScriptTest::replacingFromAnArchiveItsClientCannotRestore()
{
    QFETCH(QString, archive);
    QFETCH(QString, client);
    QFETCH(bool, restores);
    // Made anew for each row, since the rows that restore replace the database.
    zvtest::TestDatabase kept(QStringLiteral("eiformat"));
    QString error;
    QVERIFY2(kept.create(&error), qPrintable(error));
    QVERIFY(kept.runSql(u("CREATE TABLE precious(id int); INSERT INTO precious VALUES (42);")));
    QTemporaryDir archives;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    // custom.dump, archive.tar and directory each get their own pg_dump format. The other names
    // count as plain, among them plain.sql.gz, which is compressed in a second step.
    const QString format = archive == "custom.dump" ? "custom" : archive == "archive.tar" ? "tar"
                         : archive == "directory"   ? "directory"
                                                    : "plain";
    QFile written(archives.filePath(archive));
    if (archive == "blanks.sql" || archive == "comments.sql") {
        QVERIFY(written.open(QIODevice::WriteOnly));
        // Neither text holds a statement: one is blanks, tabs and line ends, the other is comment
        // lines like those at the head of a dump. They are written by hand because pg_dump puts
        // statements into its output.
        written.write(archive == "blanks.sql" ? "\n   \r\n\t\n" : "--\n-- PostgreSQL database dump\n--\n\n");
        written.close();
    } else {
        QProcess dump;
        // Starts from the whole system environment, so PATH and library settings stay in force,
        // and adds the password, which is then not among the arguments.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PGPASSWORD", server.password);
        dump.setProcessEnvironment(environment);
        dump.start(ExportImportHelper::getDefaultPostgresDir() + "/pg_dump",
                   {"--format=" + format, "--host=" + server.host, "--port=" + QString::number(server.port),
                    "--username=" + server.user, "--file=" + archives.filePath(archive), kept.name()});
        QVERIFY(dump.waitForFinished(60000));
        // Checked here because a failed pg_dump would leave a bad archive, and the rows that
        // expect a refusal would then pass for the wrong reason.
        QVERIFY2(dump.exitCode() == 0, dump.readAllStandardError().constData());
        // pg_dump has written plain text under this name so far; the suffix alone compresses
        // nothing.
        if (archive.endsWith(".gz")) {
            // A plain dump compressed as backups often are.
            QFile plain(archives.filePath(archive));
            QVERIFY(plain.open(QIODevice::ReadOnly));
            const QByteArray sql = plain.readAll();
            plain.close();
            QProcess gzip;
            gzip.start("gzip", {"-c"});
            QVERIFY(gzip.waitForStarted());
            gzip.write(sql);
            // gzip reads until its input ends, so without closing the channel it would go on
            // waiting and waitForFinished() would time out.
            gzip.closeWriteChannel();
            QVERIFY(gzip.waitForFinished(60000));
            // The compressed bytes replace the plain text under the same name, so a check of the
            // name alone could not tell what the file holds.
            QVERIFY(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
            plain.write(gzip.readAllStandardOutput());
            plain.close();
        }
    }
    // The database moves on after its dump: a restore brings 42 back.
    QVERIFY(kept.runSql(u("UPDATE precious SET id = 7;")));
    // From here on the two states differ: the archive holds 42 and the database 7, so one query
    // shows which of them is in place.
    engine->globalObject().setProperty("keptName", kept.name());
    engine->globalObject().setProperty("archive", archives.filePath(archive));
    engine->globalObject().setProperty("client", client);
    const QString answer =
        run(QStringLiteral("var t = %1; t.databaseName = keptName; t.needToCreateDatabase = true;"
                           "t.needToReplaceDatabase = true; t.cmdFileName = client; ei.restoreDatabase(archive, t)")
                .arg(serverObject(QString())))
            .toString();
    // The expected result depends on the pair of archive and client: an empty answer means that
    // the replacement was done.
    if (restores) {
        QVERIFY2(answer.isEmpty(), qPrintable(answer));
        // 42 can only come from the archive, so the old database was really replaced.
        QCOMPARE(kept.query("SELECT id FROM precious"), QStringList{"42"});
    } else {
        // The same text as for a missing archive, so the refusal comes from the check of the
        // archive and not from the client's own error.
        QCOMPARE(answer, u("Ошибка восстановления базы данных! Ошибка открытия файла архива!"));
        // 7 is the value set after the dump, so the database is the old one, untouched. A database
        // dropped and made anew would have no such table.
        QCOMPARE(kept.query("SELECT id FROM precious"), QStringList{"7"});
    }
}

QTEST_GUILESS_MAIN(ExportImportScriptTest)
#include "tst_db_exportimportscript.moc"
