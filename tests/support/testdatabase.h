#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zvtest {

// The throwaway PostgreSQL server that the test command starts, as given to
// the tests in ZV_TEST_DB_HOST, ZV_TEST_DB_PORT, ZV_TEST_DB_USER and
// ZV_TEST_DB_PASSWORD.
struct DbServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;

    static DbServer fromEnvironment();
    bool isValid() const { return !host.isEmpty() && port > 0 && !user.isEmpty(); }
    // The text a test fails with when the server is not given.
    static QString missingMessage();
    // Environment for the PostgreSQL client programs (PGHOST, PGPORT, ...).
    QProcessEnvironment clientEnvironment(const QString &database = QString()) const;
};

// A fresh database on the test server, made with a unique name and dropped
// when the object goes out of scope. Everything runs through the
// PostgreSQL client programs so that the fixture depends on no library
// under test.
class TestDatabase
{
public:
    explicit TestDatabase(const QString &prefix = QStringLiteral("zvtest"));
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Creates the database; false with the reason in error when it fails.
    bool create(QString *error = nullptr);
    bool drop(QString *error = nullptr);
    // Takes over a database of this name that something else (a command
    // under test) created: queries go to it and it is dropped at scope end.
    void adoptExisting() { m_created = true; }

    // Runs a script file or SQL text with psql, stopping at the first error.
    bool runSqlFile(const QString &path, QString *error = nullptr,
                    const QStringList &psqlVariables = QStringList());
    bool runSql(const QString &sql, QString *error = nullptr);
    // Runs a query and returns its rows, each row's columns joined by '|'.
    QStringList query(const QString &sql, QString *error = nullptr);

    QString name() const { return m_name; }
    const DbServer &server() const { return m_server; }
    bool isCreated() const { return m_created; }

private:
    bool runPsql(const QStringList &args, QString *output, QString *error);

    DbServer m_server;
    QString m_name;
    bool m_created = false;
};

// The data storage directory of the build tree (copied from storage/).
QString storageDir();
QString platformStorageDir();
QString sourceDir();

// The platform database script and the demo project script (build tree).
QString platformScriptPath();
QString demoScriptPath();

// Fills db (created first when needed) with the platform database and, when
// withDemo is true, the demo project, through the project's own command
// scripts/create-demo-db.sh. The project is "Демонстрационный проект" with
// the package "DEMO". This is the fixture for every test that needs the
// metabase: the meta schemas, the service tables and the content functions
// are there afterwards, and with the demo its metadata and content tables.
bool createPlatformDatabase(TestDatabase &db, bool withDemo, QString *error = nullptr);

} // namespace zvtest

// Fails the current test with a clear message when no test server is given.
#define ZV_REQUIRE_TEST_DB()                                                         \
    do {                                                                             \
        if (!zvtest::DbServer::fromEnvironment().isValid())                          \
            QFAIL(qPrintable(zvtest::DbServer::missingMessage()));                   \
    } while (false)
