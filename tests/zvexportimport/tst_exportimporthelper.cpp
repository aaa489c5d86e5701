// The export and import helper without a server: program names and
// directories, the argument lists of the client programs, the scan of psql's
// error output, the early answers of a script run, the clean database file
// and the module configuration files.

#include "eitestenv.h"
#include "fulldisk.h"

#include "exportimporthelper.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// Makes the missing parent directories and replaces old content. The file is closed when the QFile
// goes out of scope, so a caller can read it straight after. QVERIFY returns only from this
// function: if the open fails, the test is marked failed, but its calling slot carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Decodes the whole file as UTF-8. A file that cannot be opened gives a null string, which
// compares equal to an empty one, so compare against non-empty text to prove that a file exists.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Computed during static initialisation, before initTestCase() runs, so getDefaultPostgresDir()
// has to work without the globals set up there. Several tests use it as a directory that holds a
// real psql.
const QString psqlDir = ExportImportHelper::getDefaultPostgresDir();
}

class ExportImportHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void programNames();
    void clientDirectoryOfTheProject();
    void commandLines_data();
    void commandLines();
    void namesStayOneArgument();
    void firstError_data();
    void firstError();
    void scriptRunEarlyAnswers();
    void offTheGuiThreadNothingRuns();
    void cleanDatabaseFile();
    void cleanDatabaseFileFailures();
    void aCleanFileTheDiskRefusesIsTold();
    void modulesConfigLookup();
    void modulesConfigPaths_data();
    void modulesConfigPaths();
    void gitDirReadOnlyWhenEmpty();

private:
    // One object serves the slots, which QtTest runs in declaration order, so whatever it
    // remembers passes from test to test. Tests that depend on the remembered git directory build
    // their own helper instead.
    ExportImportHelper helper;
};

void ExportImportHelperTest::initTestCase()
{
    eitest::initGlobals();
}

void ExportImportHelperTest::programNames()
{
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    QCOMPARE(helper.getPostgresFileName(QStringLiteral("pg_restore")), QStringLiteral("pg_restore") + suffix);
    // An empty program name is not refused: the result is just the suffix, which is ".exe" on
    // Windows and an empty string elsewhere.
    QCOMPARE(helper.getPostgresFileName(QString()), suffix);
    QCOMPARE(helper.getPostgresDumpFileName(), QStringLiteral("pg_dump") + suffix);
    QCOMPARE(helper.getGitFileName(), QStringLiteral("git") + suffix);
    // A check of the machine rather than of the helper: the default directory must really hold
    // psql. Later tests pass psqlDir to get beyond the "program not found" answer.
    QVERIFY(QFileInfo(psqlDir + QStringLiteral("/psql") + suffix).isFile());
}

void ExportImportHelperTest::clientDirectoryOfTheProject()
{
    QTemporaryDir empty;
    // A directory that exists but holds no psql: no script can run, whatever
    // the parameter maps say later.
    globalProjectSettings.setPostgresDir(empty.path());
    QVERIFY(!helper.checkTheAbilityToExecuteSQLScript());
    // The choice of directory depends on whether it exists, not on what it contains: an existing
    // directory without psql is still returned, with no fallback to the system's one.
    QCOMPARE(helper.getProjectPostgresDir(), empty.path());

    // No directory, or one that does not exist: this system's client directory.
    globalProjectSettings.setPostgresDir(QString());
    QCOMPARE(helper.getProjectPostgresDir(), psqlDir);
    QVERIFY(helper.checkTheAbilityToExecuteSQLScript());
    globalProjectSettings.setPostgresDir(empty.path() + QStringLiteral("/missing"));
    QVERIFY(helper.checkTheAbilityToExecuteSQLScript());
    // The project settings are global and outlive this slot, so the directory is emptied again for
    // the tests that follow.
    globalProjectSettings.setPostgresDir(QString());
}

// Each row names an operation that commandLines() maps to one command builder, with the parameter
// map to pass and the exact program and argument list expected back. Arguments are compared in
// order, so a moved option fails as well as a missing one.
void ExportImportHelperTest::commandLines_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // The shared starting map. The port is a number here and has to come out as text,
    // "--port=5433". The variants below are copies with keys added, changed or removed, so each
    // row differs from this one only where its name says.
    const QVariantMap base{{"postgresDir", "/pg"}, {"hostName", "h"}, {"port", 5433}, {"userName", "u"},
                           {"databaseName", "db"}};
    QVariantMap withTemplate = base;
    withTemplate.insert("templateDatabase", "tpl");
    // A missing key and an empty value are different cases. Without "templateDatabase" the builder
    // falls back to template0; with an empty string it passes "--template=" as given.
    QVariantMap emptyTemplate = base;
    emptyTemplate.insert("templateDatabase", "");
    QVariantMap superUser = base;
    superUser.insert("superUserName", "admin");
    QVariantMap noRole = base;
    // Removing the key does not remove the option: the expected list still has "--username=", with
    // nothing after the equals sign.
    noRole.remove("userName");
    QVariantMap extra = base;
    // Two list entries that become three arguments. The second is split at its first blank into
    // "-v" and the quoted part, and the quotes are dropped, which leaves "A B=1" as a single
    // argument with its blank.
    extra.insert("additionalSQLScriptParams", QStringList{"--if-exists", "-v \"A B=1\""});

    QTest::newRow("create, default template")
        << "create" << base << "/pg/createdb"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--template=template0", "db"};
    QTest::newRow("create, given template")
        << "create" << withTemplate << "/pg/createdb"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--template=tpl", "db"};
    QTest::newRow("create, empty template")
        << "create" << emptyTemplate << "/pg/createdb"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--template=", "db"};
    QTest::newRow("create, super user wins")
        << "create" << superUser << "/pg/createdb"
        << QStringList{"--host=h", "--port=5433", "--username=admin", "--template=template0", "db"};
    QTest::newRow("drop, no role")
        << "drop" << noRole << "/pg/dropdb" << QStringList{"--host=h", "--port=5433", "--username=", "db"};
    QTest::newRow("drop, options split like a command line")
        << "drop" << extra << "/pg/dropdb"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--if-exists", "-v", "A B=1", "db"};
    // The leading "-1" comes from the true that commandLines() passes as the second argument; it
    // makes psql run the script in one transaction. The database goes in as "--dbname=" here,
    // while createdb and dropdb take it as the last bare argument.
    QTest::newRow("script, in a transaction")
        << "script" << base << "/pg/psql"
        << QStringList{"-1", "--file=/tmp/s.sql", "--host=h", "--port=5433", "--username=u", "--dbname=db"};

    // For a full dump one flag chooses between two options: true gives "-c", which writes DROP
    // statements before the CREATE ones, and false gives "--data-only".
    QVariantMap structure = base;
    structure.insert("needSaveStructure", true);
    QTest::newRow("dump with structure")
        << "dump" << structure << "/pg/pg_dump"
        << QStringList{"--file=/tmp/a b.sql", "--encoding=UTF8", "-c", "--host=h", "--port=5433", "--username=u",
                       "db"};
    QVariantMap dataOnly = extra;
    // This map is built on the one with additional options, so the row also fixes their place:
    // after the connection options and before the database name.
    dataOnly.insert("needSaveStructure", false);
    QTest::newRow("dump data only")
        << "dump" << dataOnly << "/pg/pg_dump"
        << QStringList{"--file=/tmp/a b.sql", "--encoding=UTF8", "--data-only", "--host=h", "--port=5433",
                       "--username=u", "--if-exists", "-v", "A B=1", "db"};

    // Without "postgresDir" the slash is still put before the program name, hence "/pg_dump".
    // Missing connection values stay as options with empty values, and as neither flag is set,
    // neither "-c" nor "--data-only" appears.
    QVariantMap schemaOnly{{"schemaName", "s1"}};
    QTest::newRow("schema, nothing but the schema")
        << "schema" << schemaOnly << "/pg_dump"
        << QStringList{"--file=/tmp/a b.sql", "--encoding=UTF8", "--schema=s1", "--host=", "--port=",
                       "--username=", "--dbname=", "--inserts"};
    // Unlike the full dump, the schema dump reads "needSaveStructure" and "needDataOnly" as
    // independent flags, so both options can appear together. Additional options go to the very
    // end, after "--inserts", because the database is already named by "--dbname=".
    QVariantMap schemaBoth = base;
    schemaBoth.insert("schemaName", "s1");
    schemaBoth.insert("needSaveStructure", true);
    schemaBoth.insert("needDataOnly", true);
    schemaBoth.insert("additionalSQLScriptParams", QStringList{"--no-owner"});
    QTest::newRow("schema, both options and an extra one")
        << "schema" << schemaBoth << "/pg/pg_dump"
        << QStringList{"--file=/tmp/a b.sql", "--encoding=UTF8", "-c", "--data-only", "--schema=s1", "--host=h",
                       "--port=5433", "--username=u", "--dbname=db", "--inserts", "--no-owner"};

    QTest::newRow("restore with psql")
        << "restore" << base << "/pg/psql"
        << QStringList{"--file=/tmp/a b.sql", "--host=h", "--port=5433", "--username=u", "--dbname=db"};
    QVariantMap pgRestore = base;
    // "cmdFileName" replaces psql as the restore program and also decides how the archive is
    // handed over: psql gets "--file=", pg_restore gets a bare last argument.
    pgRestore.insert("cmdFileName", "pg_restore");
    QTest::newRow("restore with pg_restore: the archive last")
        << "restore" << pgRestore << "/pg/pg_restore"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--dbname=db", "/tmp/a b.sql"};
    QVariantMap other = base;
    other.insert("cmdFileName", "pg_other");
    QTest::newRow("restore with a third program: no archive at all")
        << "restore" << other << "/pg/pg_other"
        << QStringList{"--host=h", "--port=5433", "--username=u", "--dbname=db"};
}

// Runs one row: picks the builder by operation name and compares what it returns. No client
// program is started. An operation that matches no branch falls through to the restore command, so
// a new kind of row needs its own branch above the last else.
void ExportImportHelperTest::commandLines()
{
    QFETCH(QString, operation);
    QFETCH(QVariantMap, params);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    // The blank is deliberate: the path has to stay one list element and must not gain quotes,
    // since the arguments are compared as a list and not as a command line.
    const QString archive = QStringLiteral("/tmp/a b.sql");
    ExportImportHelper::Command command;
    if (operation == QLatin1String("create"))
        command = helper.createDBCommand(params);
    else if (operation == QLatin1String("drop"))
        command = helper.dropDBCommand(params);
    else if (operation == QLatin1String("script"))
        command = helper.executeSQLScriptCommand(QStringLiteral("/tmp/s.sql"), true, params);
    else if (operation == QLatin1String("dump"))
        command = helper.dumpDBCommand(archive, params, params.value("needSaveStructure").toBool());
    else if (operation == QLatin1String("schema"))
        command = helper.dumpDBSchemaCommand(archive, params);
    else
        command = helper.restoreDBCommand(archive, params);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
    // The log form never carries the password.
    QVERIFY(!command.toString().contains(QStringLiteral("secret")));
}

void ExportImportHelperTest::namesStayOneArgument()
{
    QVariantMap params{{"postgresDir", "/pg"}, {"databaseName", "a \"b\" c"}};
    // The quotes come back exactly as given. The name is an element of an argument list that no
    // shell takes apart, so escaping it would change the name.
    QCOMPARE(helper.createDBCommand(params).arguments.last(), QStringLiteral("a \"b\" c"));

    // A name that begins with "-" cannot become an option.
    params.insert("databaseName", "-V");
    // Four options come first (host, port, user and template), so the rest starts at index 4. For
    // dropdb, which has no template, it starts at index 3. The "--" ends the options, and what
    // follows is read as a name.
    QCOMPARE(helper.createDBCommand(params).arguments.mid(4), (QStringList{"--", "-V"}));
    QCOMPARE(helper.dropDBCommand(params).arguments.mid(3), (QStringList{"--", "-V"}));

    // A name that psql or pg_dump would read as a connection string is
    // handed over as the quoted database name; createdb takes it as is.
    params.insert("databaseName", "x host=elsewhere 'q'");
    // Index 4 is the database option, after file, host, port and user. The client library reads a
    // database name containing "=" as a connection string, so "host=elsewhere" would otherwise
    // redirect the connection. Wrapped as dbname='...' with inner quotes escaped by a backslash,
    // it is only a name.
    QCOMPARE(helper.restoreDBCommand("/a", params).arguments.at(4),
             QStringLiteral("--dbname=dbname='x host=elsewhere \\'q\\''"));
    // The same quoted form, but pg_dump gets it as its bare last argument, without the "--dbname="
    // in front.
    QCOMPARE(helper.dumpDBCommand("/a", params, true).arguments.last(),
             QStringLiteral("dbname='x host=elsewhere \\'q\\''"));
    QCOMPARE(helper.createDBCommand(params).arguments.last(), QStringLiteral("x host=elsewhere 'q'"));

    // The git commands keep a message with quotes as one value.
    QCOMPARE(ExportImportHelper::Command({"/usr/bin/git", {"commit", "-m", "say \"hi\""}}).toString(),
             QStringLiteral("\"/usr/bin/git\" commit -m \"say \\\"hi\\\"\""));
}

// The expected text is what stands between the error marker and the next line feed; an empty
// string means that no error was found.
void ExportImportHelperTest::firstError_data()
{
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<QString>("expected");
    QTest::newRow("english") << "psql:/tmp/s.sql:2: ERROR:  relation \"t\" does not exist\nLINE 1: ...\n"
                             << "relation \"t\" does not exist";
    QTest::newRow("russian") << QString::fromUtf8("psql:s.sql:1: ОШИБКА:  синтаксическая ошибка\n")
                             << QString::fromUtf8("синтаксическая ошибка");
    QTest::newRow("first of two") << "x ERROR:  one\nx ERROR:  two\n" << "one";
    // The English marker is looked for first over the whole text, so it wins even though the
    // Russian one stands on an earlier line.
    QTest::newRow("english before russian")
        << QString::fromUtf8("a ОШИБКА:  ru\nb ERROR:  en\n") << "en";
    // The line feed is required: a marker in an unfinished last line gives an empty result, not
    // the part that has arrived.
    QTest::newRow("no line feed after it") << "x ERROR:  cut off" << "";
    QTest::newRow("notice only") << "psql:s.sql:1: NOTICE:  table does not exist, skipping\n" << "";
    // Neither the blank before the marker nor the second one after the colon is there, so the text
    // does not count as an error.
    QTest::newRow("marker without its blanks") << "ERROR: x\n" << "";
}

void ExportImportHelperTest::firstError()
{
    QFETCH(QString, errorOutput);
    QFETCH(QString, expected);
    QCOMPARE(ExportImportHelper::findFirstError(errorOutput), expected);
}

// Covers the answers given before psql is started. The message is the return value, while the
// parameter map is both input and output: a failure must add "haveError" and leave the caller's
// other entries alone.
void ExportImportHelperTest::scriptRunEarlyAnswers()
{
    // An empty script keeps the caller's parameters and adds the error flag.
    QVariantMap params{{"userName", "u"}, {"port", 1}};
    QCOMPARE(helper.executeSQLScript(QString(), false, params), QString::fromUtf8("Строка скрипта не задана!"));
    QCOMPARE(params, (QVariantMap{{"userName", "u"}, {"port", 1}, {"haveError", true}}));

    // No psql in the given directory: the parameters stay as well.
    QTemporaryDir empty;
    params = QVariantMap{{"postgresDir", empty.path()}};
    QCOMPARE(helper.executeSQLScript(QStringLiteral("SELECT 1;"), false, params),
             QString::fromUtf8("Не удалось найти программу для выполнения SQL-скриптов! Проверьте настройки и "
                               "установите путь к каталогу PostgreSQL!"));
    QCOMPARE(params, (QVariantMap{{"postgresDir", empty.path()}, {"haveError", true}}));

    // A script file that cannot be written is missing, even though a
    // previous run's file is in its place.
    const QString scriptPath = systemUtils->generateTmpPath(QStringLiteral("script.sql"), true);
    QFile::remove(scriptPath);
    // A directory takes the place of the script file. Opening a directory for writing fails
    // whatever the user's rights are, which makes this a dependable way to provoke the error.
    QVERIFY(QDir().mkpath(scriptPath));
    params = QVariantMap{{"postgresDir", psqlDir}};
    QCOMPARE(helper.executeSQLScript(QStringLiteral("SELECT 1;"), false, params),
             QString::fromUtf8("Не удалось создать временный файл! Проверьте настройки и установите путь к каталогу "
                               "временных файлов!"));
    QCOMPARE(params, (QVariantMap{{"postgresDir", psqlDir}, {"haveError", true}}));
    // The path must be free again, because the next test expects its script run to get past
    // writing this file.
    QVERIFY(QDir(scriptPath).removeRecursively());

    // The list starts with an entry so that the comparison below can tell "left alone" from
    // "cleared": a failed query must not empty the caller's list.
    QStringList names{"kept"};
    QCOMPARE(helper.fillListOfDatabaseNames("h", 1, "u", "p", empty.path(), names),
             QString::fromUtf8("Не удалось найти программу для выполнения SQL-скриптов! Проверьте настройки и "
                               "установите путь к каталогу клиента базы данных PostgreSQL!"));
    QCOMPARE(names, QStringList{"kept"});
}

// The worker thread writes the three messages and the map, and this thread reads them only after
// wait() has returned true, so no lock is needed.
void ExportImportHelperTest::offTheGuiThreadNothingRuns()
{
    // The process runner starts nothing on other threads; that must not
    // read as a successful run.
    QVariantMap params{{"postgresDir", psqlDir}, {"hostName", "127.0.0.1"}, {"port", 1}};
    QString scriptMessage;
    QString createMessage;
    QString gitMessage;
    QScopedPointer<QThread> thread(QThread::create([&] {
        scriptMessage = helper.executeSQLScript(QStringLiteral("SELECT 1;"), false, params);
        createMessage = helper.createDB(params);
        gitMessage = helper.gitStatus(QStringLiteral("/usr/bin/git"), QVariantMap());
    }));
    thread->start();
    QVERIFY(thread->wait(60000));
    QCOMPARE(scriptMessage, QString::fromUtf8("Операция отменена!"));
    // The map has to report -1 as exit code: a zero or a leftover value would look like a run that
    // ended well.
    QCOMPARE(params.value("exitCode").toInt(), -1);
    QCOMPARE(createMessage, QString::fromUtf8("Создание базы данных отменено!"));
    QVERIFY(gitMessage.startsWith(QString::fromUtf8("Код ошибки: -1")));
}

void ExportImportHelperTest::cleanDatabaseFile()
{
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("clean.template.sql");
    // Holds each placeholder once and the database name twice, to show that repeated ones are all
    // filled in. The lower-case @database_name@ must survive, since the match is case-sensitive.
    writeFile(templatePath, QByteArray("CREATE DATABASE @DATABASE_NAME@; -- @PROJECT_NAME@ @PACKAGE_NAME@\n"
                                       "caption @PACKAGE_CAPTION@ alias @PACKAGE_MODULE_ALIAS@ "
                                       "meta @PACKAGE_MODULE_METAALIAS@ twice @DATABASE_NAME@ @database_name@\n"));
    const QString cleanPath = dir.filePath("out/sub/clean.sql");
    writeFile(cleanPath, "old content that must go");

    // Two names feed five placeholders besides the database: "my project 2" is used unchanged as
    // project name and caption, PKG as package name and alias. The meta alias joins the project's
    // words with capital first letters: my, project, 2 gives MyProject2.
    QVariantMap params{{"cleanTemplateDatabaseDumpFileName", templatePath},
                       {"cleanDatabaseDumpFileName", cleanPath},
                       {"projectName", "my project 2"},
                       {"packageName", "PKG"},
                       {"databaseName", "db_1"}};
    QCOMPARE(helper.generateCleanDatabaseDumpFile(params),
             QString::fromUtf8("Создание файла чистой базы данных завершено"));
    QCOMPARE(readFile(cleanPath),
             QStringLiteral("CREATE DATABASE db_1; -- my project 2 PKG\n"
                            "caption my project 2 alias PKG meta MyProject2 twice db_1 @database_name@\n"));
    // With two different paths the template is only read, so its placeholders are still there for
    // the next generation.
    QVERIFY(readFile(templatePath).contains("@DATABASE_NAME@"));

    // Letters after the first of a word become lower case.
    params.insert("projectName", "myProject");
    // "myProject" has no blank and so counts as one word: its first letter is raised and the rest
    // lowered, which gives "Myproject".
    helper.generateCleanDatabaseDumpFile(params);
    QVERIFY(readFile(cleanPath).contains("meta Myproject twice"));

    // The same path for both: the template itself is filled in.
    params.insert("cleanDatabaseDumpFileName", templatePath);
    QCOMPARE(helper.generateCleanDatabaseDumpFile(params),
             QString::fromUtf8("Создание файла чистой базы данных завершено"));
    QVERIFY(readFile(templatePath).startsWith("CREATE DATABASE db_1;"));

    // The template under another spelling of its path is still filled in
    // place, not removed as an old clean file before the copy.
    writeFile(templatePath, "CREATE DATABASE @DATABASE_NAME@;\n");
    // "out" exists because the first clean file was written below it; without it the system could
    // not resolve "out/..". The two spellings differ as strings but lead to one file, so comparing
    // the strings would not be enough.
    params.insert("cleanDatabaseDumpFileName", dir.filePath("out/../clean.template.sql"));
    QCOMPARE(helper.generateCleanDatabaseDumpFile(params),
             QString::fromUtf8("Создание файла чистой базы данных завершено"));
    QCOMPARE(readFile(templatePath), QStringLiteral("CREATE DATABASE db_1;\n"));
}

void ExportImportHelperTest::cleanDatabaseFileFailures()
{
    QTemporaryDir dir;
    const QVariantMap full{{"cleanTemplateDatabaseDumpFileName", dir.filePath("missing.sql")},
                           {"cleanDatabaseDumpFileName", dir.filePath("clean.sql")},
                           {"projectName", "p"},
                           {"packageName", "k"},
                           {"databaseName", "d"}};
    // Leaves out each required parameter in turn. The template named in the map does not exist
    // either, yet the answer is about parameters, so these are checked before the file system is
    // touched.
    for (const QString &key : full.keys()) {
        QVariantMap params = full;
        params.remove(key);
        QCOMPARE(helper.generateCleanDatabaseDumpFile(params),
                 QString::fromUtf8("Ошибка генерации файла чистой базы данных! Не указаны параметры необходимые "
                                   "для генерации файла чистой базы данных!"));
    }
    QCOMPARE(helper.generateCleanDatabaseDumpFile(full),
             QString::fromUtf8("Не удалось создать файл чистой базы данных! Файл с чистой шаблонной базой данных "
                               "не существует!"));
    // A missing template must not leave an empty clean file behind.
    QVERIFY(!QFileInfo::exists(dir.filePath("clean.sql")));
}

// The clean file's filled text the disk does not take: the generation is
// told failed, where it answered "завершено" over a copy whose placeholders
// stayed unfilled (the write's answer was not looked at).
void ExportImportHelperTest::aCleanFileTheDiskRefusesIsTold()
{
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("clean.template.sql");
    // The copy fits the one page left; filled with a long name it does not.
    writeFile(templatePath, QByteArray("CREATE DATABASE @DATABASE_NAME@;\n").repeated(100));
    const QString cleanPath = disk.filePath("clean.sql");
    QVERIFY(disk.fill(4096));
    const QVariantMap params{{"cleanTemplateDatabaseDumpFileName", templatePath},
                             {"cleanDatabaseDumpFileName", cleanPath},
                             {"projectName", "p"},
                             {"packageName", "k"},
                             {"databaseName", QString(100, QLatin1Char('d'))}};
    const QString message = helper.generateCleanDatabaseDumpFile(params);
    // Only the beginning is compared, as the message may go on after it; the full text is printed
    // if the check fails.
    QVERIFY2(message.startsWith(QString::fromUtf8("Не удалось создать файл чистой базы данных! Невозможно записать "
                                                  "файл с чистой базой данных")),
             qPrintable(message));
}

// Goes through the order of precedence from the bottom up: each step adds a file that must win
// over those already there.
void ExportImportHelperTest::modulesConfigLookup()
{
    QTemporaryDir storage;
    QTemporaryDir dataHome;
    // Points the user's data directory at a temporary one. It is set before the path is worked
    // out, so that the modules.user.xml written below does not land in the real user's directory.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    systemUtils->setUserAppLocalDataDirPath(QStringLiteral("eitest"), QStringLiteral("product"));
    const QString userDir = systemUtils->getUserAppLocalDataDirPath(false);
    const QString oldStorage = systemUtils->getDataDir(0);
    globalProjectSettings.setDataDir(0, storage.path());
    const QString modelsDir = storage.path() + QStringLiteral("/models");

    // Nothing anywhere: the storage's modules.xml, which cannot be opened.
    QString fileName;
    QString userFileName;
    // An arbitrary value other than 0, so that the 0 expected below proves that the lookup set the
    // index.
    int dataStorage = 7;
    helper.fillModulesConfigFileNamesAndDataStorage(fileName, userFileName, dataStorage);
    QCOMPARE(fileName, modelsDir + QStringLiteral("/modules.xml"));
    QCOMPARE(userFileName, userDir + QStringLiteral("/modules.user.xml"));
    QCOMPARE(dataStorage, 0);
    // The user's directory exists by now, although this test has written no file into it.
    QVERIFY(QFileInfo(userDir).isDir());
    QString local, remote, git;
    QCOMPARE(helper.fillModulesConfigPaths(fileName, dataStorage, local, remote, git),
             QString::fromUtf8("Невозможно открыть файл %1!").arg(fileName));

    // The storage's user file comes before its modules.xml.
    writeFile(modelsDir + QStringLiteral("/modules.xml"), "<m/>");
    writeFile(modelsDir + QStringLiteral("/modules.user.xml"), "<m/>");
    helper.fillModulesConfigFileNamesAndDataStorage(fileName, userFileName, dataStorage);
    QCOMPARE(fileName, modelsDir + QStringLiteral("/modules.user.xml"));

    // The user's own file comes before both; the storage index stays as set.
    writeFile(userDir + QStringLiteral("/modules.user.xml"), "<m/>");
    // Differs from the 0 set by the storage lookup: when the user's own file wins, the caller's
    // index has to come back unchanged.
    dataStorage = 5;
    helper.fillModulesConfigFileNamesAndDataStorage(fileName, userFileName, dataStorage);
    QCOMPARE(fileName, userDir + QStringLiteral("/modules.user.xml"));
    QCOMPARE(userFileName, fileName);
    QCOMPARE(dataStorage, 5);

    // The data directory is a global setting, and the temporary one is deleted at the end of this
    // slot, so the old value is put back.
    globalProjectSettings.setDataDir(0, oldStorage);
    qunsetenv("XDG_DATA_HOME");
}

// "presetLocal" is what the caller's variable holds before the call; an empty "error" means
// success. The other columns are the values expected afterwards, which are filled in even when an
// error is returned.
void ExportImportHelperTest::modulesConfigPaths_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("presetLocal");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("gitDir");

    // Only direct children of the root count, whatever the root is called: the GitPath inside <x>
    // must not replace /usr/bin.
    QTest::newRow("complete, other elements and attributes ignored")
        << QByteArray("<any><LocalModulesPath a='1'>/l</LocalModulesPath><Other>x</Other>"
                      "<RemoteRepositoryPath>/r.git</RemoteRepositoryPath><GitPath>/usr/bin</GitPath>"
                      "<x><GitPath>/nested</GitPath></x></any>")
        << "" << "" << "/l" << "/r.git" << "/usr/bin";
    // Both repository paths are missing here, and the local one is reported, so it is checked
    // before the remote one. The git path is kept all the same.
    QTest::newRow("git path only")
        << QByteArray("<m><GitPath>/g</GitPath></m>") << "" << QString::fromUtf8("Отсутствует путь к локальному репозиторию!")
        << "" << "" << "/g";
    // An empty element does not erase an earlier value, so /first stays, while a later non-empty
    // one replaces it, so /b wins over /a.
    QTest::newRow("empty local element is missing, the last non-empty wins")
        << QByteArray("<m><LocalModulesPath>/first</LocalModulesPath><LocalModulesPath></LocalModulesPath>"
                      "<RemoteRepositoryPath>/a</RemoteRepositoryPath><RemoteRepositoryPath>/b</RemoteRepositoryPath></m>")
        << "" << QString::fromUtf8("Отсутствует путь к исполняемому файлу git.exe!") << "/first" << "/b" << "";
    QTest::newRow("a value the caller gave counts as present")
        << QByteArray("<m><GitPath>/g</GitPath></m>") << "/preset"
        << QString::fromUtf8("Отсутствует путь к удалённому репозиторию!") << "/preset" << "" << "/g";
}

void ExportImportHelperTest::modulesConfigPaths()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, presetLocal);
    QFETCH(QString, error);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, gitDir);

    QTemporaryDir dir;
    const QString path = dir.filePath("modules.xml");
    writeFile(path, xml);
    ExportImportHelper fresh;
    QString outLocal = presetLocal, outRemote, outGit;
    QCOMPARE(fresh.fillModulesConfigPaths(path, 0, outLocal, outRemote, outGit), error);
    QCOMPARE(outLocal, local);
    QCOMPARE(outRemote, remote);
    // In the row without a GitPath the remembered directory is empty, so the getter looks the
    // configuration up again. The expected empty string therefore also relies on the current data
    // directory offering no git path.
    QCOMPARE(fresh.getGitDir(), gitDir);
    // The slash is added even when the directory is empty, so that row expects "/" followed by the
    // program name.
    QCOMPARE(outGit, gitDir + QStringLiteral("/") + fresh.getGitFileName());

    // A file that does not parse touches nothing.
    writeFile(path, "<m><GitPath>");
    QString untouched = QStringLiteral("keep");
    QCOMPARE(fresh.fillModulesConfigPaths(path, 0, untouched, outRemote, outGit),
             QString::fromUtf8("Невозможно разобрать файл %1!").arg(path));
    QCOMPARE(untouched, QStringLiteral("keep"));
    // The directory read from the earlier, valid file survives the failed parse.
    QCOMPARE(fresh.getGitDir(), gitDir);

    // Nor does one that declares an entity: the file lies in the storage's
    // folder, which whoever brings the storage writes.
    QByteArray bomb = "<!DOCTYPE m [<!ENTITY e \"" + QByteArray(1000, 'x') + "\">]><m><LocalModulesPath>";
    for (int i = 0; i < 1000; ++i)
        bomb += "&e;";
    // The GitPath after the entities is well formed, so the check of the git directory below shows
    // that nothing from a refused file is taken over.
    writeFile(path, bomb + "</LocalModulesPath><GitPath>/bomb</GitPath></m>");
    QCOMPARE(fresh.fillModulesConfigPaths(path, 0, untouched, outRemote, outGit),
             QString::fromUtf8("Невозможно разобрать файл %1!").arg(path));
    QCOMPARE(untouched, QStringLiteral("keep"));
    QCOMPARE(fresh.getGitDir(), gitDir);
}

void ExportImportHelperTest::gitDirReadOnlyWhenEmpty()
{
    QTemporaryDir storage;
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    systemUtils->setUserAppLocalDataDirPath(QStringLiteral("eitest"), QStringLiteral("product"));
    const QString oldStorage = systemUtils->getDataDir(0);
    globalProjectSettings.setDataDir(0, storage.path());

    ExportImportHelper fresh;
    // The empty result must not be remembered as final: the same object has to find the file that
    // is written next.
    QCOMPARE(fresh.getGitDir(), QString());
    // Read again on the next call, now that a file is there.
    writeFile(storage.path() + QStringLiteral("/models/modules.xml"), "<m><GitPath>/from/file</GitPath></m>");
    QCOMPARE(fresh.getGitDir(), QStringLiteral("/from/file"));

    // A second object, because the first already remembers /from/file. The configuration file is
    // still in place, so /set shows that a directory set by hand is returned without being
    // replaced from the file.
    ExportImportHelper other;
    other.setGitDir(QStringLiteral("/set"));
    QCOMPARE(other.getGitDir(), QStringLiteral("/set"));

    globalProjectSettings.setDataDir(0, oldStorage);
    qunsetenv("XDG_DATA_HOME");
}

// Creates a QCoreApplication, so the tests need no display. Its thread is the main one, in
// contrast to the worker thread used in offTheGuiThreadNothingRuns().
QTEST_GUILESS_MAIN(ExportImportHelperTest)
#include "tst_exportimporthelper.moc"
