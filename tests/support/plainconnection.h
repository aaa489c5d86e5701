#pragma once

#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace zvtest {

// A plain Qt SQL connection of its own, named connectionName, to the
// database of the test server named database: another client beside the
// code under test. False with the driver's error (the connection stays
// registered; QSqlDatabase::removeDatabase ends it either way).
inline bool addPlainConnection(const QString &database, const QString &connectionName, QString *error = nullptr)
{
    const DbServer server = DbServer::fromEnvironment();
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    connection.setHostName(server.host);
    connection.setPort(server.port);
    connection.setUserName(server.user);
    connection.setPassword(server.password);
    connection.setDatabaseName(database);
    if (connection.open())
        return true;
    if (error)
        *error = connection.lastError().text();
    return false;
}

} // namespace zvtest
