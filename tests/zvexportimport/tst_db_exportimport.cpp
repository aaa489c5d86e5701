// The export and import helper against the throwaway server: databases made
// from a template, listed and dropped; whole databases and one schema dumped
// and restored; SQL scripts with their outcome, directly and through the
// command file; group roles; scripts run through the database connection.

#include "eitestenv.h"
#include "fulldisk.h"

#include "dbutils.h"
#include "exportimporthelper.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {
// Decodes a UTF-8 literal; used for the texts that hold Cyrillic letters, such as the expected
// messages.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Id128 gives 32 hex digits without braces or dashes, and the first eight become the suffix, as in
// ei_missing_3f9a01bc. Tests of a missing database count on such a name matching nothing on the
// server.
QString uniqueName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Runs SQL on the maintenance database through psql, for names the test
// fixture does not quote.
QString psqlOnServer(const QString &sql)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QProcess process;
    // Host, user and password reach psql through its environment, so the argument list below
    // carries only options and the SQL.
    process.setProcessEnvironment(server.clientEnvironment(QStringLiteral("postgres")));
    // -X skips the user's psqlrc; -A and -t drop the header, the padding and the row count, so a
    // count comes back as a bare "1".
    process.start(ExportImportHelper::getDefaultPostgresDir() + QStringLiteral("/psql"),
                  {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql});
    process.waitForFinished(60000);
    // Only standard output is returned. SQL that fails, or a psql that does not start, therefore
    // reads as an empty text, and databaseExists() answers false for it.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString identifier(QString name)
{
    // Inner double quotes are doubled before the name is wrapped: a"b becomes "a""b". The
    // parameter is taken by value because replace() changes the string in place.
    return QStringLiteral("\"%1\"").arg(name.replace(QLatin1Char('"'), QLatin1String("\"\"")));
}

QString literal(QString text)
{
    // The same for a string literal: it's becomes 'it''s'.
    return QStringLiteral("'%1'").arg(text.replace(QLatin1Char('\''), QLatin1String("''")));
}

bool databaseExists(const QString &name)
{
    // The name goes in as a literal and is compared with datname exactly, so letter case, blanks
    // and quotes all count.
    return psqlOnServer(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = %1").arg(literal(name)))
           == QLatin1String("1");
}

// The stand-in for the query executor's answer to native SQL: {"r", "e"}.
class QueryExecutorStandIn : public QObject
{
    Q_OBJECT
public:
    // The connection name of each query received, in order. An empty list shows that no query got
    // as far as being sent.
    QStringList connections;

public slots:
    // The answer goes back through the reference argument. That works because sender and receiver
    // live in one thread, so the slot runs inside the emit and the caller finds the variant filled
    // when the emit returns.
    void execQuery(QVariant &queryResultVariant, QString queryStr, bool, QueryBindValueList, QueryBindValueList,
                   bool, bool, QString connectionName, bool needFullResult)
    {
        connections << connectionName;
        QSqlQuery query(dbUtils->getDb(connectionName));
        // Cuts the first seven characters without looking at them: "NATIVE SELECT 1;" runs as
        // "SELECT 1;". A text sent without that prefix would lose the start of its first
        // statement.
        const bool ok = query.exec(queryStr.mid(QStringLiteral("NATIVE ").size()));
        QVariantMap answer{{"r", ok}};
        if (!ok)
            answer.insert("e", query.lastError().databaseText());
        // The variant stays untouched when the caller did not ask for the full result.
        if (needFullResult)
            queryResultVariant = answer;
    }
};
}

// Qt Test runs the private slots in the order of their declaration, and they share one source
// database. Tests that add tables to it (bulk, log, through) use names of their own, so the rows
// of s1.items and public.notes stay as initTestCase() wrote them.
class DbExportImportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void createFromTemplateListAndDrop();
    void namesWithBlanksAndQuotesAreData();
    void dumpAndRestoreWholeDatabase();
    void dumpAndRestoreOneSchema();
    void aFailedDumpKeepsTheArchiveItWasToReplace();
    void scriptOutcome_data();
    void scriptOutcome();
    void scriptEncodingAndTransaction();
    void scriptDefaultsFromTheProject();
    void groupRoles();
    void scriptThroughTheConnection();

private:
    QVariantMap params(const QString &database) const { return eitest::serverParams(database); }
    QStringList rows(zvtest::TestDatabase &db, const QString &sql)
    {
        QString error;
        const QStringList result = db.query(sql, &error);
        // The error is only printed, and the rows are returned as they are; the comparison in the
        // calling test is what fails.
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return result;
    }

    // A plain helper of this test, apart from the global exportImportHelper.
    ExportImportHelper helper;
    zvtest::TestDatabase source{QStringLiteral("eisource")};
    QTemporaryDir dir;
    QueryExecutorStandIn executor;
};

void DbExportImportTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    eitest::initGlobals();
    QString error;
    QVERIFY2(source.create(&error), qPrintable(error));
    // The rows carry what later tests look for: Cyrillic letters, a single quote and double quotes
    // inside s1, and a table outside s1 that a dump of one schema must leave out.
    QVERIFY2(source.runSql(u("CREATE SCHEMA s1;"
                             "CREATE TABLE s1.items(id int PRIMARY KEY, name text);"
                             "INSERT INTO s1.items VALUES (1, 'Ёлка'), (2, 'it''s \"quoted\"');"
                             "CREATE TABLE public.notes(id int, body text);"
                             "INSERT INTO public.notes VALUES (7, 'Заметка');"),
                           &error),
             qPrintable(error));
    // Done once the database exists. scriptDefaultsFromTheProject() gives no parameters at all and
    // depends on these settings.
    eitest::setProjectServer(source.name());
}

void DbExportImportTest::cleanupTestCase()
{
    // Roles belong to the server and not to a database, so dropping the test databases would leave
    // them behind. IF EXISTS covers a run in which groupRoles() did not make them.
    psqlOnServer(QStringLiteral("DROP ROLE IF EXISTS ei_member; DROP ROLE IF EXISTS ei_loner; "
                                "DROP ROLE IF EXISTS ei_group;"));
}

void DbExportImportTest::createFromTemplateListAndDrop()
{
    // The fixture has its name before there is a database, so createDB() can be the one to make
    // it.
    zvtest::TestDatabase made(QStringLiteral("eimade"));
    QVariantMap map = params(made.name());
    map.insert("templateDatabase", source.name());
    QCOMPARE(helper.createDB(map), u("Создание базы данных завершено"));
    // The database was made by the helper and not by create(), so the fixture is told of it before
    // the first query goes through it.
    made.adoptExisting();
    QCOMPARE(rows(made, "SELECT name FROM s1.items ORDER BY id"), (QStringList{u("Ёлка"), "it's \"quoted\""}));

    // The list is appended to, one name per database.
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QStringList names{"already there"};
    QCOMPARE(helper.fillListOfDatabaseNames(server.host, server.port, server.user, server.password,
                                            ExportImportHelper::getDefaultPostgresDir(), names),
             QString());
    QCOMPARE(names.first(), QStringLiteral("already there"));
    QVERIFY(names.contains(made.name()));
    QVERIFY(names.contains(source.name()));
    QVERIFY(names.contains("template1"));
    // A "|" separates the columns of psql's unaligned output, and blanks pad its aligned output.
    // Either one in a name would mean that the row was not cut down to the name.
    for (const QString &name : names)
        QVERIFY2(!name.contains('|') && name == name.trimmed(), qPrintable(name));

    // Creating it again fails with the program's error output.
    const QString again = helper.createDB(map);
    QVERIFY2(again.startsWith(u("Создание базы данных не выполнено! Ошибка создания базы данных. ")), qPrintable(again));
    QVERIFY(again.contains(made.name()));

    QCOMPARE(helper.dropDB(map), u("Удаление базы данных завершено"));
    QVERIFY(!databaseExists(made.name()));
    // The map still holds its parameters after createDB() and dropDB(), so it serves again; here
    // the database is already gone.
    const QString dropAgain = helper.dropDB(map);
    QVERIFY(dropAgain.startsWith(u("Удаление базы данных не выполнено! Ошибка удаления существующей базы данных. ")));

    // A wrong password fails, and the password shows in no log line.
    eitest::takeLogLines();
    QStringList none;
    // Set only after the drops above, which need the right password.
    map.insert("password", "wrong-secret-value");
    QVERIFY(helper.createDB(map).startsWith(u("Создание базы данных не выполнено!")));
    QCOMPARE(helper.fillListOfDatabaseNames(server.host, server.port, server.user, "wrong-secret-value",
                                            ExportImportHelper::getDefaultPostgresDir(), none),
             u("Ошибка выполнения операции!"));
    QVERIFY(none.isEmpty());
    const QStringList lines = eitest::takeLogLines();
    // Without this check the loop below would pass on an empty list and prove nothing.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(!line.contains("wrong-secret-value"), qPrintable(line));
        QVERIFY2(!line.contains(server.password), qPrintable(line));
    }
}

void DbExportImportTest::namesWithBlanksAndQuotesAreData()
{
    // Each of these characters is syntax to some reader: a double quote ends an SQL identifier, a
    // single quote ends a literal, a semicolon ends a statement, and libpq takes a database name
    // with "=" in it for a connection string. The name must come through all of them unchanged.
    const QString name = uniqueName(u("ei \"quoted\" it's = x; DROP "));
    // The archive path puts blanks, double quotes and non-ASCII letters to the same test on the
    // way to pg_dump and psql.
    const QString archive = dir.filePath(u("архив с пробелом \"и кавычками\".sql"));
    QVariantMap map = params(name);
    QCOMPARE(helper.createDB(map), u("Создание базы данных завершено"));
    QVERIFY(databaseExists(name));

    QVariantMap dumpParams = params(source.name());
    // The new database is empty, so the dump needs the structure too. Setting the key also keeps
    // dumpDB() from asking the user.
    dumpParams.insert("needSaveStructure", true);
    QCOMPARE(helper.dumpDB(archive, dumpParams), u("Архивирование базы данных завершено"));
    QVERIFY(QFileInfo(archive).size() > 0);
    QCOMPARE(helper.restoreDB(archive, map), u("Восстановление базы данных завершено"));

    // executeSQLScript() replaces the map it is given by its results, so it gets a copy and
    // dropDB() below still has the connection parameters.
    QVariantMap check = map;
    QCOMPARE(helper.executeSQLScript("SELECT count(*) FROM s1.items;", false, check), u("Операция выполнена успешно"));
    QCOMPARE(check.value("outputString").toString().section('\n', 2, 2).trimmed(), QStringLiteral("2"));

    QCOMPARE(helper.dropDB(map), u("Удаление базы данных завершено"));
    QVERIFY(!databaseExists(name));
    psqlOnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(identifier(name)));
}

void DbExportImportTest::dumpAndRestoreWholeDatabase()
{
    // Plain text through psql.
    const QString archive = dir.filePath("whole.sql");
    QFile::remove(archive);
    // Leaves an empty file under the name, so the dump has to replace an archive instead of making
    // a new one.
    QVERIFY(QFile(archive).open(QIODevice::WriteOnly));
    QVariantMap map = params(source.name());
    map.insert("needSaveStructure", true);
    QCOMPARE(helper.dumpDB(archive, map), u("Архивирование базы данных завершено"));

    // restoreDB() fills a database and this call does not ask for a new one, so the target is
    // created first.
    zvtest::TestDatabase target(QStringLiteral("eiwhole"));
    QVERIFY(target.create());
    QCOMPARE(helper.restoreDB(archive, params(target.name())), u("Восстановление базы данных завершено"));
    QCOMPARE(rows(target, "SELECT id || ':' || name FROM s1.items ORDER BY id"),
             (QStringList{u("1:Ёлка"), "2:it's \"quoted\""}));
    QCOMPARE(rows(target, "SELECT body FROM public.notes"), QStringList{u("Заметка")});

    // The archive format of pg_restore, chosen through the extra options.
    const QString custom = dir.filePath("whole.dump");
    map.insert("additionalSQLScriptParams", QStringList{"--format=custom"});
    QCOMPARE(helper.dumpDB(custom, map), u("Архивирование базы данных завершено"));
    zvtest::TestDatabase second(QStringLiteral("eiwhole2"));
    QVERIFY(second.create());
    QVariantMap restore = params(second.name());
    // A custom-format archive is not SQL text, so the client that reads it has to be named; the
    // plain archive above was restored without this key.
    restore.insert("cmdFileName", "pg_restore");
    QCOMPARE(helper.restoreDB(custom, restore), u("Восстановление базы данных завершено"));
    QCOMPARE(rows(second, "SELECT body FROM public.notes"), QStringList{u("Заметка")});

    // Data only: rows without the structure.
    QVariantMap dataOnly = params(source.name());
    dataOnly.insert("needSaveStructure", false);
    const QString dataArchive = dir.filePath("data.sql");
    QCOMPARE(helper.dumpDB(dataArchive, dataOnly), u("Архивирование базы данных завершено"));
    QFile dataFile(dataArchive);
    QVERIFY(dataFile.open(QIODevice::ReadOnly));
    const QByteArray data = dataFile.readAll();
    // pg_dump writes rows as COPY blocks by default, so this text shows that the data is there,
    // and the next check that the structure is not.
    QVERIFY(data.contains("COPY s1.items"));
    QVERIFY(!data.contains("CREATE TABLE"));

    // Without "needSaveStructure" the user is asked; "No" dumps the data only.
    QStringList questions;
    int answer = 0;
    const auto connection = connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, this,
        [&](QString text, int *result, QString, QString, QString, QStringList buttons, int, int type, bool) {
            // The answer goes back through the pointer, so the connection must be direct: the
            // value has to be there when the emit returns. Both locals are captured by reference,
            // so changing "answer" later steers the next question.
            questions << QStringLiteral("%1|%2|%3").arg(text, buttons.join(','), QString::number(type));
            *result = answer;
        },
        Qt::DirectConnection);
    const QString asked = dir.filePath("asked.sql");
    QCOMPARE(helper.dumpDB(asked, params(source.name())), u("Архивирование базы данных завершено"));
    // Nothing stands between the two bars because the button list is empty. Comparing the whole
    // list also proves that the user was asked exactly once.
    QCOMPARE(questions, QStringList{u("Выгружать структуру базы данных?||4")});
    QFile askedFile(asked);
    QVERIFY(askedFile.open(QIODevice::ReadOnly));
    QVERIFY(!askedFile.readAll().contains("CREATE TABLE"));
    // Closed so that the second dump can take its place and the next open reads from the start of
    // the new content.
    askedFile.close();
    // 1 stands for "Yes": the dump under the same name now holds the structure.
    answer = 1;
    QCOMPARE(helper.dumpDB(asked, params(source.name())), u("Архивирование базы данных завершено"));
    QVERIFY(askedFile.open(QIODevice::ReadOnly));
    QVERIFY(askedFile.readAll().contains("CREATE TABLE s1.items"));
    // The lambda refers to locals of this function and must not be called once they are gone.
    disconnect(connection);

    // A failed dump keeps the archive it was to replace, whole
    // (aFailedDumpKeepsTheArchiveItWasToReplace).
    QFile before(archive);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // The bytes are taken before the failing dump, to be compared with the file after it.
    const QByteArray kept = before.readAll();
    before.close();
    const QString failed = helper.dumpDB(archive, params(uniqueName("ei_missing_")));
    QVERIFY2(failed.startsWith(u("Архивирование базы данных не выполнено! ")), qPrintable(failed));
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), kept);
    before.close();
    // An empty path gives a fixed message without any program output, hence the exact comparison
    // here and in the next check.
    QCOMPARE(helper.dumpDB(QString(), map), u("Ошибка создания файла архива!"));
    QCOMPARE(helper.restoreDB(QString(), map), u("Ошибка открытия файла архива!"));
    QVERIFY(helper.restoreDB(dir.filePath("no such.sql"), params(target.name()))
                .startsWith(u("Восстановление базы данных не выполнено! ")));

    // A failing statement in the archive: psql ends with 0 and the restore
    // counts as done, unless the caller asks psql to stop at the first error.
    const QString broken = dir.filePath("broken.sql");
    QFile brokenFile(broken);
    QVERIFY(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("SELECT * FROM no_such_table;\n");
    brokenFile.close();
    QCOMPARE(helper.restoreDB(broken, params(target.name())), u("Восстановление базы данных завершено"));
    QVariantMap stop = params(target.name());
    // With ON_ERROR_STOP psql ends with a non-zero code at the first failing statement, so the
    // same file now counts as a failed restore and the message carries the server's error.
    stop.insert("additionalSQLScriptParams", QStringList{"-v ON_ERROR_STOP=1"});
    const QString stopped = helper.restoreDB(broken, stop);
    QVERIFY2(stopped.startsWith(u("Восстановление базы данных не выполнено! ")), qPrintable(stopped));
    QVERIFY(stopped.contains("no_such_table"));
}

// A dump the disk does not take whole (a full disk) is told failed, leaves
// no cut archive under the name and keeps the archive it was to replace:
// the old archive was removed before pg_dump ran, so a failed backup lost
// the last good one and left half a dump in its place. A database that
// cannot be reached keeps it too.
void DbExportImportTest::aFailedDumpKeepsTheArchiveItWasToReplace()
{
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    // 2000 rows of 200 characters make at least 400,000 bytes of dump text, so the dump cannot fit
    // on the filled disk.
    QVERIFY2(source.runSql(u("CREATE TABLE IF NOT EXISTS public.bulk AS SELECT g AS id, repeat('x', 200) AS body "
                             "FROM generate_series(1, 2000) AS g")),
             "bulk rows");
    const QString archive = disk.filePath(QStringLiteral("whole.sql"));
    {
        // The inner block closes the file, so its bytes are written out before the disk is filled.
        QFile old(archive);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("-- the last good archive\n");
    }
    // Comes after the old archive is written and before the dump; in the other order there might
    // be no room for the archive that is to be kept.
    QVERIFY(disk.fill(16384));
    QVariantMap map = params(source.name());
    map.insert("needSaveStructure", true);
    const QString failed = helper.dumpDB(archive, map);
    QVERIFY2(failed.startsWith(u("Архивирование базы данных не выполнено! ")), qPrintable(failed));
    QFile kept(archive);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("-- the last good archive\n"));
    kept.close();
    // The old archive is the only entry: a partial or temporary file left by the dump would show
    // up here, and would also go on using space.
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("whole.sql")});

    // The second cause of failure, a database that does not exist; here the dump fails for want of
    // a source and not for want of space.
    const QString unreachable = helper.dumpDB(archive, params(uniqueName("ei_missing_")));
    QVERIFY2(unreachable.startsWith(u("Архивирование базы данных не выполнено! ")), qPrintable(unreachable));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("-- the last good archive\n"));
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("whole.sql")});
    // Removed so that dumps in the later tests do not carry the bulk rows.
    QVERIFY(source.runSql(u("DROP TABLE public.bulk")));
}

void DbExportImportTest::dumpAndRestoreOneSchema()
{
    const QString archive = dir.filePath("schema.sql");
    QVariantMap map = params(source.name());
    map.insert("schemaName", "s1");
    QCOMPARE(helper.dumpDBSchema(archive, map), u("Архивирование схемы базы данных завершено"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The schema dump is expected to hold its rows as INSERT statements, where the whole dump
    // holds COPY blocks.
    QVERIFY(text.contains("INSERT INTO s1.items"));
    QVERIFY(!text.contains("notes"));

    zvtest::TestDatabase target(QStringLiteral("eischema"));
    QVERIFY(target.create());
    QCOMPARE(helper.restoreDB(archive, params(target.name())), u("Восстановление базы данных завершено"));
    QCOMPARE(rows(target, "SELECT name FROM s1.items WHERE id = 1"), QStringList{u("Ёлка")});
    QCOMPARE(rows(target, "SELECT count(*) FROM pg_tables WHERE tablename = 'notes'"), QStringList{"0"});

    // Both refusals share the first line. Missing parameters add a second line that says so, while
    // an empty path with good parameters gives the first line alone.
    QCOMPARE(helper.dumpDBSchema(archive, QVariantMap()),
             u("Ошибка создания файла архива схемы базы данных!\nНедостаточно данных для создания файла архива "
               "схемы базы данных"));
    QCOMPARE(helper.dumpDBSchema(QString(), map), u("Ошибка создания файла архива схемы базы данных!"));
    map.insert("schemaName", "no_such_schema");
    QVERIFY(helper.dumpDBSchema(archive, map).startsWith(u("Архивирование схемы данных не выполнено! ")));
}

void DbExportImportTest::scriptOutcome_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("useCommandFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstError");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("output");

    const QString ok = u("Операция выполнена успешно");
    // The failing statement stands between two good ones, to show what happens to those before and
    // after it.
    const QString failing = "SELECT 1 AS one;\nSELECT * FROM no_such_table;\nSELECT 2 AS two;";
    const QString firstError = "relation \"no_such_table\" does not exist";
    const QString withError = u("При выполнении операции возникли ошибки,\nпервая из них: \"%1\"").arg(firstError);
    // Each case is listed twice, once per way of running psql, with the same expected results.
    for (bool commandFile : {false, true}) {
        const QString suffix = commandFile ? " (command file)" : "";
        QTest::newRow(qPrintable("success" + suffix))
            << "SELECT 40 + 2 AS answer;" << commandFile << 0 << "" << ok << "42";
        // psql goes on after the failing statement, so the third one still prints 2 and the exit
        // code stays 0. The error has to be found in the error text, since the exit code does not
        // tell of it.
        QTest::newRow(qPrintable("error in the middle" + suffix))
            << failing << commandFile << 0 << firstError << withError << "2";
        // A shell would expand $HOME and run the text in backticks, and would remove the quotes.
        // The value must come back letter for letter, through the command file as well.
        QTest::newRow(qPrintable("quotes and blanks in the text" + suffix))
            << u("SELECT 'it''s \"x\" $HOME `id` Ёж' AS t;") << commandFile << 0 << "" << ok
            << u("it's \"x\" $HOME `id` Ёж");
    }
}

void DbExportImportTest::scriptOutcome()
{
    QFETCH(QString, script);
    QFETCH(bool, useCommandFile);
    QFETCH(int, exitCode);
    QFETCH(QString, firstError);
    QFETCH(QString, message);
    QFETCH(QString, output);

    QVariantMap map = params(source.name());
    // These options leave bare values, one per line, so the output can be searched for a whole
    // line: "2" does not match a line "42".
    map.insert("additionalSQLScriptParams", QStringList{"--tuples-only", "--no-align"});
    // The key is left out, not set to false, for the direct run, so the default is tested too.
    if (useCommandFile)
        map.insert("useCommandFile", true);
    QCOMPARE(helper.executeSQLScript(script, false, map), message);
    // The connection parameters are gone: the map now holds the results alone. QVariantMap keeps
    // its keys sorted, which is why the list is alphabetical.
    QCOMPARE(map.keys(), (QStringList{"errorString", "exitCode", "firstError", "haveError", "outputString"}));
    QCOMPARE(map.value("exitCode").toInt(), exitCode);
    QCOMPARE(map.value("firstError").toString(), firstError);
    // Either sign is enough. In the row with the error in the middle the exit code is 0 and the
    // first error alone makes this true.
    QCOMPARE(map.value("haveError").toBool(), !firstError.isEmpty() || exitCode != 0);
    QVERIFY(map.value("outputString").toString().split('\n').contains(output));
    // The raw text keeps the server's "ERROR:  " mark, which firstError is expected to be without.
    if (!firstError.isEmpty())
        QVERIFY(map.value("errorString").toString().contains(" ERROR:  " + firstError + "\n"));

    // The command file and the direct run give the same outputs.
    QVariantMap other = params(source.name());
    other.insert("additionalSQLScriptParams", QStringList{"--tuples-only", "--no-align"});
    // Takes the way that the first run did not, so each data row compares both.
    if (!useCommandFile)
        other.insert("useCommandFile", true);
    QCOMPARE(helper.executeSQLScript(script, false, other), message);
    // Compares whole maps, so a difference in the error text, the output or the exit code would
    // show.
    QCOMPARE(other, map);
}

void DbExportImportTest::scriptEncodingAndTransaction()
{
    QVERIFY(source.runSql("CREATE TABLE IF NOT EXISTS public.log(t text);"));
    QVariantMap map = params(source.name());
    // The client-encoding statement is rewritten in any letter case; others stay.
    const QString script = u("set client_encoding = 'utf8';\nINSERT INTO public.log VALUES ('Привет, мир');\n"
                             "-- SET client_encoding = 'LATIN1'; stays as it is\n");
    QCOMPARE(helper.executeSQLScript(script, false, map), u("Операция выполнена успешно"));
    QCOMPARE(rows(source, "SELECT t FROM public.log"), QStringList{u("Привет, мир")});
    // Reads the script as it was given to psql. This relies on the helper writing it to this same
    // temporary path and leaving it there after the run.
    QFile written(systemUtils->generateTmpPath("script.sql", true));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    // The lower-case statement at the start has been replaced by one that names the encoding the
    // helper writes in; the next check shows that the statement inside the SQL comment is
    // unchanged.
    QVERIFY(text.startsWith(QStringLiteral("SET client_encoding = '%1';").arg(ExportImportHelper::scriptClientEncoding())));
    QVERIFY(text.contains("SET client_encoding = 'LATIN1';"));

    // In one transaction a failing statement takes the earlier ones with it.
    const QString failing = "INSERT INTO public.log VALUES ('first');\nSELECT 1/0;\nINSERT INTO public.log VALUES ('after');";
    // The last call left only results in the map, so the parameters are filled in again before
    // each run.
    map = params(source.name());
    // Inside the broken transaction the INSERT after the division is refused as well, which is a
    // second error; the message still names the first.
    QCOMPARE(helper.executeSQLScript(failing, true, map),
             u("При выполнении операции возникли ошибки,\nпервая из них: \"division by zero\""));
    // The one row is the greeting from the first script: 'first' was rolled back and 'after' was
    // refused.
    QCOMPARE(rows(source, "SELECT count(*) FROM public.log"), QStringList{"1"});
    map = params(source.name());
    helper.executeSQLScript(failing, false, map);
    // Without the transaction each statement stands alone, so both inserts stay although the one
    // between them failed.
    QCOMPARE(rows(source, "SELECT t FROM public.log ORDER BY t"),
             (QStringList{"after", "first", u("Привет, мир")}));

    // psql fails without a server error line: no first error, the failure
    // message, and still an error for the caller who asks "haveError".
    map = params(source.name());
    // Nothing is expected to listen on port 1, so psql cannot connect and no SQL is run.
    map.insert("port", 1);
    QCOMPARE(helper.executeSQLScript("SELECT 1;", false, map), u("Ошибка выполнения операции!"));
    // 2 is the code psql ends with when its connection fails.
    QCOMPARE(map.value("exitCode").toInt(), 2);
    QCOMPARE(map.value("haveError").toBool(), true);
    QCOMPARE(map.value("firstError").toString(), QString());
}

void DbExportImportTest::scriptDefaultsFromTheProject()
{
    // Nothing given: host, port, user, password and database of the project.
    QVariantMap map;
    // postgresDir is missing as well, and setProjectServer() left the project's directory empty,
    // so the client program must be found without either. The single value returned shows database
    // and user together.
    QCOMPARE(helper.executeSQLScript("SELECT current_database() || '/' || current_user;", false, map),
             u("Операция выполнена успешно"));
    QVERIFY(map.value("outputString").toString().contains(source.name() + "/" +
                                                          zvtest::DbServer::fromEnvironment().user));
}

void DbExportImportTest::groupRoles()
{
    // Roles outlive a run that stopped halfway, and CREATE ROLE fails on a name that is taken.
    psqlOnServer("DROP ROLE IF EXISTS ei_member; DROP ROLE IF EXISTS ei_loner; DROP ROLE IF EXISTS ei_group;");
    // ei_group cannot log in and is the one expected among the groups; ei_member belongs to it,
    // and ei_loner belongs to no role.
    psqlOnServer("CREATE ROLE ei_group NOLOGIN; CREATE ROLE ei_member LOGIN IN ROLE ei_group; CREATE ROLE ei_loner LOGIN;");
    // Roles are shared by the whole server, so a database that holds no test data can answer.
    const QVariantMap map = params("template1");

    const QStringList groups = helper.getGroupRoles(map, false).toStringList();
    QVERIFY(groups.contains("ei_group"));
    QVERIFY(!groups.contains("ei_member"));

    QCOMPARE(helper.getUserGroupRoles("ei_member", map, false).toStringList(), QStringList{"ei_group"});
    QCOMPARE(helper.getUserGroupRoles("ei_loner", map, false).toStringList(), QStringList());
    // Pasted into the SQL as it is, this name would close the literal and add a condition that is
    // true for each role. Treated as data it names no role, and the list is empty.
    QCOMPARE(helper.getUserGroupRoles("x' OR ''='", map, false).toStringList(), QStringList());
    QVERIFY(helper.haveUserGroupRole("ei_member", "ei_group", map));
    // Role names are compared by letter case, so EI_GROUP is not ei_group.
    QVERIFY(!helper.haveUserGroupRole("ei_member", "EI_GROUP", map));

    // With true as the last argument the answer is a map with the error fields, and the list of
    // roles moves into "outputString".
    const QVariantMap full = helper.getUserGroupRoles("ei_member", map, true).toMap();
    QCOMPARE(full.value("outputString").toStringList(), QStringList{"ei_group"});
    QCOMPARE(full.value("haveError").toBool(), false);

    // A failing query: false, and the full output says why.
    QVariantMap broken = map;
    broken.insert("databaseName", uniqueName("ei_missing_"));
    // The plain yes-or-no call has no room for a reason: a failed query and a missing membership
    // both read as false.
    QVERIFY(!helper.haveUserGroupRole("ei_member", "ei_group", broken));
    QVariantMap failingFull = map;
    // This directory holds archives and no client programs, so the run ends before a server is
    // contacted.
    failingFull.insert("postgresDir", dir.path());
    const QVariantMap failed = helper.getGroupRoles(failingFull, true).toMap();
    QCOMPARE(failed.value("haveError").toBool(), true);
    QVERIFY(failed.value("errorString").toString().startsWith(u("Не удалось найти программу")));
}

void DbExportImportTest::scriptThroughTheConnection()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString error;
    // Opens the default connection, the one that runs without psql use for the project's own user.
    QVERIFY2(dbUtils->openDB("QPSQL", server.host, server.port, source.name(), server.user, server.password, error),
             qPrintable(error));
    connect(dbUtils, &DBUtils::execQuerySignal, &executor, &QueryExecutorStandIn::execQuery);

    // The project's own user: the default connection, nothing opened or closed.
    QVariantMap map{{"withoutPsql", true}, {"hostName", "ignored"}, {"databaseName", "ignored"}};
    // Host and database are set to "ignored", and the run still succeeds: with the project's user
    // neither of them is used.
    QCOMPARE(helper.executeSQLScript("CREATE TABLE public.through(x int); INSERT INTO public.through VALUES (5);",
                                     true, map),
             u("Операция выполнена успешно"));
    // Three keys only. A run through the connection gives no outputString or errorString, unlike a
    // run through psql.
    QCOMPARE(map, (QVariantMap{{"exitCode", 0}, {"firstError", ""}, {"haveError", false}}));
    // A single entry for two statements: the script went out as one query, on the default
    // connection.
    QCOMPARE(executor.connections, QStringList{DBUtils::defaultConnectionName});
    QCOMPARE(rows(source, "SELECT x FROM public.through"), QStringList{"5"});

    map = QVariantMap{{"withoutPsql", true}};
    QVERIFY(helper.executeSQLScript("SELECT nothing FROM nowhere;", false, map)
                .startsWith(u("При выполнении операции возникли ошибки,\nпервая из них: \"")));
    // Here a failing statement gives exit code 1, while psql reports 0 for a script that it reads
    // to its end.
    QCOMPARE(map.value("exitCode").toInt(), 1);
    QCOMPARE(map.value("haveError").toBool(), true);
    QVERIFY(map.value("firstError").toString().contains("nowhere"));

    // Another role: a connection of its own, which fails here with a wrong password.
    executor.connections.clear();
    map = QVariantMap{{"withoutPsql", true}, {"userName", "ei_member"}, {"password", "wrong"}};
    helper.executeSQLScript("SELECT 1;", false, map);
    QCOMPARE(map.value("haveError").toBool(), true);
    QVERIFY(!map.value("firstError").toString().isEmpty());
    // The connection could not be opened, so the SQL was not sent at all, not even over the
    // default connection.
    QVERIFY(executor.connections.isEmpty());

    // Nothing answers the query: a failure, not a success.
    disconnect(dbUtils, &DBUtils::execQuerySignal, &executor, &QueryExecutorStandIn::execQuery);
    map = QVariantMap{{"withoutPsql", true}};
    // The default connection is still open, so the failure reported here comes from the missing
    // answer and not from the database.
    helper.executeSQLScript("SELECT 1;", false, map);
    QCOMPARE(map.value("haveError").toBool(), true);
    dbUtils->closeDB();
}

QTEST_GUILESS_MAIN(DbExportImportTest)
#include "tst_db_exportimport.moc"
