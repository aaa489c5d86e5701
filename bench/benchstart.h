#pragma once

// What the database benches' mains begin with: widgets offscreen unless a
// platform is set, the test server named by ZV_TEST_DB_*, and the bare
// connection of the baseline.
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QTextStream>

namespace benchstart {

inline void offscreenUnlessSet()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// False, with the bench's line that nothing was measured, when no test
// server is named.
inline bool testServerNamed(QTextStream &out, const char *bench)
{
    if (zvtest::DbServer::fromEnvironment().isValid())
        return true;
    out << bench << ": no test server (ZV_TEST_DB_HOST); nothing measured\n";
    return false;
}

// A plain Qt SQL connection to database named name, opened; false with
// the bench's line when it does not open.
inline bool openBare(const QString &database, QTextStream &out, const char *bench,
                     const QString &name = QStringLiteral("bare"))
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    bare.setHostName(server.host);
    bare.setPort(server.port);
    bare.setUserName(server.user);
    bare.setPassword(server.password);
    bare.setDatabaseName(database);
    if (bare.open())
        return true;
    out << bench << ": no bare connection\n";
    return false;
}

} // namespace benchstart
