#pragma once

#include "plainconnection.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <thread>

namespace zvtest {

// Another session of the test server, on a thread of its own, that runs
// statements inside its transaction and holds them uncommitted for a while
// before it commits: what the code under test reads meanwhile is the row
// as it was, and a write of a row the statements changed (or a lock they
// took) waits for that commit.
//
//     zvtest::HeldChange other(db, {"UPDATE ... SET name = 'renamed' WHERE id = 13"});
//     QVERIFY2(other.start(), qPrintable(other.error()));
//     ... the code under test reads and writes the row ...
//     QVERIFY2(other.finish(), qPrintable(other.error()));
class HeldChange
{
public:
    HeldChange(const TestDatabase &db, const QStringList &statements, int holdMilliseconds = 700,
               const QString &connectionName = QStringLiteral("heldChange"))
        : m_database(db.name())
        , m_statements(statements)
        , m_hold(holdMilliseconds)
        , m_connection(connectionName)
    {
    }
    ~HeldChange()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    HeldChange(const HeldChange &) = delete;
    HeldChange &operator=(const HeldChange &) = delete;

    // Runs the statements and returns once they ran, uncommitted; false
    // (with error()) when one failed, then nothing is held.
    bool start()
    {
        m_thread = std::thread([this] { run(); });
        while (m_state == 0)
            QThread::msleep(5);
        return m_state > 0;
    }
    // Waits for the commit; true when the change was committed.
    bool finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_state == 2;
    }
    QString error() const { return m_error; }

private:
    void run()
    {
        {
            if (!addPlainConnection(m_database, m_connection, &m_error)) {
                m_state = -1;
            } else {
                QSqlDatabase connection = QSqlDatabase::database(m_connection);
                QSqlQuery query(connection);
                connection.transaction();
                bool done = true;
                for (const QString &statement : qAsConst(m_statements)) {
                    if (!query.exec(statement)) {
                        m_error = statement + QLatin1String(": ") + query.lastError().text();
                        done = false;
                        break;
                    }
                }
                if (!done) {
                    connection.rollback();
                    m_state = -1;
                } else {
                    m_state = 1;
                    QThread::msleep(static_cast<unsigned long>(m_hold));
                    if (connection.commit()) {
                        m_state = 2;
                    } else {
                        m_error = connection.lastError().text();
                        m_state = -1;
                    }
                }
                connection.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    QString m_database;
    QStringList m_statements;
    int m_hold;
    QString m_connection;
    std::thread m_thread;
    std::atomic<int> m_state{0};
    QString m_error;
};

} // namespace zvtest
