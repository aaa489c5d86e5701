/*
 * Creates, fills, queries and drops a throwaway PostgreSQL database by running psql and a bash
 * script as child processes, with the server's address read from the environment. The TestDatabase
 * operations meet in runPsql, where m_created chooses the database to connect to: "postgres" while
 * it is false, the object's own once it is true. Failures come back as false or an empty list,
 * with the reason in error if the caller passed one.
 */
#include "testdatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

namespace zvtest {

// An unset variable gives an empty string, and an unset or non-numeric port becomes 0, which
// isValid() rejects.
DbServer DbServer::fromEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    DbServer s;
    s.host = env.value(QStringLiteral("ZV_TEST_DB_HOST"));
    s.port = env.value(QStringLiteral("ZV_TEST_DB_PORT")).toInt();
    s.user = env.value(QStringLiteral("ZV_TEST_DB_USER"));
    s.password = env.value(QStringLiteral("ZV_TEST_DB_PASSWORD"));
    return s;
}

QString DbServer::missingMessage()
{
    return QStringLiteral("No test database server: ZV_TEST_DB_HOST, ZV_TEST_DB_PORT and "
                          "ZV_TEST_DB_USER are not set. Run the tests through "
                          "scripts/test.sh, which starts a throwaway PostgreSQL server.");
}

// Builds on the process's own environment, so PATH and the like still reach the client programs.
// With an empty password nothing is inserted, and an inherited PGPASSWORD stays in force.
QProcessEnvironment DbServer::clientEnvironment(const QString &database) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), host);
    env.insert(QStringLiteral("PGPORT"), QString::number(port));
    env.insert(QStringLiteral("PGUSER"), user);
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("PGDATABASE"), database.isEmpty() ? QStringLiteral("postgres") : database);
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    return env;
}

// Picks a name without contacting the server; create() does that. The first object of process 4711
// with the prefix "Forms" may be called forms_4711_0_52310.
TestDatabase::TestDatabase(const QString &prefix)
    : m_server(DbServer::fromEnvironment())
{
    // Shared by the objects of this process, so two with the same prefix differ even if their
    // random parts agree.
    static QAtomicInt counter;
    // Unique across parallel test processes: pid, time and a random part.
    m_name = QStringLiteral("%1_%2_%3_%4")
                 .arg(prefix.toLower())
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1))
                 .arg(QRandomGenerator::global()->bounded(1000000));
}

TestDatabase::~TestDatabase()
{
    // An adopted database counts as created and is dropped here too. A failed drop goes
    // unreported, as a destructor has no caller to tell.
    if (m_created)
        drop();
}

// Runs psql to its end, blocking the caller. The exit code decides success; standard error serves
// for the failure text alone.
bool TestDatabase::runPsql(const QStringList &args, QString *output, QString *error)
{
    if (!m_server.isValid()) {
        if (error)
            *error = DbServer::missingMessage();
        return false;
    }
    QProcess p;
    p.setProcessEnvironment(m_server.clientEnvironment(m_created ? m_name : QString()));
    // -X keeps a user's psqlrc from changing the output, and -q keeps informational messages out
    // of it. With ON_ERROR_STOP a failing statement in a script ends psql with a non-zero code;
    // without it the rest would run and the code would be 0.
    p.start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-q"),
                                                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")}
                                        + args);
    if (!p.waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("psql did not start: %1").arg(p.errorString());
        return false;
    }
    // Should psql read standard input, it meets the end of input at once instead of waiting for
    // the time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(600000)) {
        // A psql still running after the wait has not done its work: a failure,
        // never a success read off the running process's exit code of 0.
        p.kill();
        // Gives the killed process time to go before the QProcess is destroyed, which would warn
        // about a process still running.
        p.waitForFinished(5000);
        if (error)
            *error = QStringLiteral("psql did not finish within 600 s");
        return false;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (output)
        *output = out;
    // The exit status is tested first because the exit code means nothing after a crash.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("psql failed (%1): %2").arg(p.exitCode()).arg(err.trimmed());
        return false;
    }
    return true;
}

bool TestDatabase::create(QString *error)
{
    if (m_created)
        return true;
    // Runs while m_created is still false, so psql connects to "postgres". template0 permits an
    // encoding that differs from the server's default template.
    if (!runPsql({QStringLiteral("-c"),
                  QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(m_name)},
                 nullptr, error))
        return false;
    // Set after success alone, so a failed create leaves the destructor nothing to drop.
    m_created = true;
    return true;
}

bool TestDatabase::drop(QString *error)
{
    if (!m_created)
        return true;
    // Cleared before psql runs, because a session cannot drop the database it is connected to.
    // After a failed drop it stays false, and the destructor does not try again.
    m_created = false;
    // Connections still open from the code under test would block the drop.
    return runPsql({QStringLiteral("-c"),
                    QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name)},
                   nullptr, error);
}

bool TestDatabase::runSqlFile(const QString &path, QString *error, const QStringList &psqlVariables)
{
    QStringList args;
    // Each entry is a name=value pair, handed to psql with a -v of its own before the file is run.
    for (const QString &v : psqlVariables)
        args << QStringLiteral("-v") << v;
    args << QStringLiteral("-f") << path;
    return runPsql(args, nullptr, error);
}

// The limit counts UTF-16 units, each at most 3 bytes in UTF-8: 32768 units make at most 98304
// bytes, below the 131072 an argument can hold.
bool TestDatabase::runSql(const QString &sql, QString *error)
{
    // A long script (a whole metabase rebuild) goes through a file, run as
    // one transaction like a "-c" text: one command-line argument holds at
    // most 128 KiB.
    if (sql.size() > 32 * 1024) {
        // Deleted at the end of this block, after psql has finished with it. The flush matters
        // because psql opens the file by name and would miss bytes still in the buffer.
        QTemporaryFile file;
        if (!file.open() || file.write(sql.toUtf8()) < 0 || !file.flush()) {
            if (error)
                *error = QStringLiteral("cannot write the script to %1").arg(file.fileName());
            return false;
        }
        return runPsql({QStringLiteral("-1"), QStringLiteral("-f"), file.fileName()}, nullptr, error);
    }
    return runPsql({QStringLiteral("-c"), sql}, nullptr, error);
}

// An empty list means either no rows or a failure; success does not touch error, so a caller
// telling them apart should pass an empty string.
QStringList TestDatabase::query(const QString &sql, QString *error)
{
    QString out;
    if (!runPsql({QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"), QStringLiteral("|"),
                  QStringLiteral("-c"), sql},
                 &out, error))
        return {};
    // Output "1|a\n2|b\n" splits into "1|a", "2|b" and an empty string, which the loop removes.
    // Trailing rows that are a single empty column go the same way, and a value containing a line
    // break spans several entries.
    QStringList rows = out.split(QLatin1Char('\n'));
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QString storageDir()
{
    // Empty when the variable is unset; the paths built on it then start at the root, such as
    // "/halcyon".
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZV_STORAGE_DIR"));
}

QString platformStorageDir()
{
    return storageDir() + QStringLiteral("/halcyon");
}

QString sourceDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZV_SOURCE_DIR"));
}

QString platformScriptPath()
{
    return platformStorageDir() + QStringLiteral("/scripts/platform_database.sql");
}

QString demoScriptPath()
{
    return storageDir() + QStringLiteral("/app/scripts/demo_project.sql");
}

bool createPlatformDatabase(TestDatabase &db, bool withDemo, QString *error)
{
    if (!db.server().isValid()) {
        if (error)
            *error = DbServer::missingMessage();
        return false;
    }
    // A database already created or adopted is filled as it stands.
    if (!db.isCreated() && !db.create(error))
        return false;
    // The script gets its server and credentials through these PG variables; its arguments carry
    // just the database name and options.
    QProcessEnvironment env = db.server().clientEnvironment(db.name());
    if (!storageDir().isEmpty())
        env.insert(QStringLiteral("ZV_STORAGE_SOURCE_DIR"), storageDir());
    QStringList args{sourceDir() + QStringLiteral("/scripts/create-demo-db.sh"), QStringLiteral("--existing"),
                     QStringLiteral("--dbname"), db.name()};
    if (!withDemo)
        args << QStringLiteral("--no-demo");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), args);
    if (!p.waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("bash did not start: %1").arg(p.errorString());
        return false;
    }
    p.closeWriteChannel();
    p.waitForFinished(600000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("create-demo-db.sh failed (%1): %2")
                         .arg(p.exitCode())
                         .arg(QString::fromUtf8(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace zvtest
