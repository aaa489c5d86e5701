#pragma once

#include "plainconnection.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace zvtest {

// Another session of the test server holding a table in ACCESS EXCLUSIVE
// mode inside its transaction (without a statement timeout of its own), as
// long as the object lives or until release(): the statements of the code
// under test that touch the table wait for it, and give up on their own
// statement or lock timeout.
class TableLock
{
public:
    TableLock(const QString &database, const QString &table)
    {
        if (!addPlainConnection(database, connectionName(), &m_error))
            return;
        QSqlDatabase locker = QSqlDatabase::database(connectionName());
        QSqlQuery query(locker);
        if (!query.exec(QStringLiteral("SET statement_timeout = 0")) || !locker.transaction()
            || !query.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table))) {
            m_error = query.lastError().text().isEmpty() ? locker.lastError().text() : query.lastError().text();
            return;
        }
        m_held = true;
    }
    ~TableLock()
    {
        release();
        QSqlDatabase::removeDatabase(connectionName());
    }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

    bool held() const { return m_held; }
    QString error() const { return m_error; }

    void release()
    {
        {
            QSqlDatabase locker = QSqlDatabase::database(connectionName(), false);
            if (locker.isOpen()) {
                locker.rollback();
                locker.close();
            }
        }
        m_held = false;
    }

private:
    static QString connectionName() { return QStringLiteral("locker"); }

    bool m_held = false;
    QString m_error;
};

} // namespace zvtest
