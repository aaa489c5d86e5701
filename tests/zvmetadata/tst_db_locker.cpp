// The database lock through the meta schema's lock functions: taken, seen
// from another session, waited for behind the wait dialog (released by the
// other session, or the wait cancelled), and written to the system log.
#include "metadatatestenv.h"

#include "dbutils.h"
#include "locker.h"
#include "systemutils.h"

#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

class DbLockerTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QStringList m_progressTexts;
    int m_dialogsShown = 0;
    int m_dialogsHidden = 0;
    bool m_cancel = false;

    // Runs one lock function on the other session and returns its answer.
    QString runOther(const QString &function)
    {
        QSqlQuery query(dbUtils->getDb(QStringLiteral("other")));
        QString answer;
        if (dbUtils->execQuery(QStringLiteral("SELECT s_content_meta.%1()").arg(function), query, true,
                               QStringLiteral("other")) &&
            query.next())
            answer = query.value(0).toString();
        dbUtils->clearQuery(query, QStringLiteral("other"));
        return answer;
    }

    int logRecords(const QString &action)
    {
        return m_db.query(QStringLiteral("SELECT count(*) FROM s_service.system_log WHERE action = '%1'").arg(action))
            .value(0)
            .toInt();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvmetadatatest::openDemoDatabase(m_db, &error), qPrintable(error));
        QVERIFY2(zvmetadatatest::openConnection(m_db.name(), QStringLiteral("other"), &error), qPrintable(error));
        connect(systemUtils, &SystemUtils::showWaitDialogInGui, this, [this](int, bool, bool, QString *) { ++m_dialogsShown; });
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, this, [this](QString, bool) { ++m_dialogsHidden; });
        connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
                [this](QString text, qlonglong) { m_progressTexts.append(text); });
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, this, [this](qlonglong, bool *isRunning, bool) {
            if (m_cancel)
                *isRunning = false;
        });
    }

    void cleanupTestCase()
    {
        if (dbUtils) {
            dbUtils->closeDB(QStringLiteral("other"));
            dbUtils->closeDB(DBUtils::defaultConnectionName);
        }
    }

    void init()
    {
        m_progressTexts.clear();
        m_dialogsShown = 0;
        m_dialogsHidden = 0;
        m_cancel = false;
    }

    void freeDatabaseNeedsNoWait()
    {
        Locker locker;
        QVERIFY(!locker.isLockedDB());
        QVERIFY(locker.waitUnlockDB());
        QCOMPARE(m_dialogsShown, 0);
    }

    void lockOfAnotherSessionIsSeenAndWaitedFor()
    {
        Locker locker;
        QCOMPARE(runOther(QStringLiteral("f_lock_db")), QStringLiteral("true"));
        QVERIFY(locker.isLockedDB());
        QTimer::singleShot(1500, this, [this]() { runOther(QStringLiteral("f_unlock_db")); });
        QVERIFY(locker.waitUnlockDB());
        QVERIFY(!locker.isLockedDB());
        QCOMPARE(m_dialogsShown, 1);
        QCOMPARE(m_dialogsHidden, 1);
        QCOMPARE(m_progressTexts, QStringList{QStringLiteral("Ожидание освобождения БД")});

        // A cancelled wait answers false; the next wait uses the same timer.
        runOther(QStringLiteral("f_lock_db"));
        m_cancel = true;
        QVERIFY(!locker.waitUnlockDB());
        QCOMPARE(m_dialogsHidden, 2);
        m_cancel = false;
        QTimer::singleShot(1200, this, [this]() { runOther(QStringLiteral("f_unlock_db")); });
        QVERIFY(locker.waitUnlockDB());
    }

    void ownLockIsSeenByOthersAndLogged()
    {
        Locker locker;
        const int locked = logRecords(QStringLiteral("Блокирование"));
        const int unlocked = logRecords(QStringLiteral("Разблокирование"));
        locker.lockDB(true);
        QCOMPARE(m_dialogsShown, 0);
        QCOMPARE(runOther(QStringLiteral("f_islocked_db")), QStringLiteral("1"));
        // A session never waits for its own lock.
        QVERIFY(!locker.isLockedDB());
        QCOMPARE(logRecords(QStringLiteral("Блокирование")), locked + 1);
        locker.unlockDB(false);
        QCOMPARE(runOther(QStringLiteral("f_islocked_db")), QStringLiteral("0"));
        QCOMPARE(logRecords(QStringLiteral("Разблокирование")), unlocked);
        locker.lockDB(false);
        locker.unlockDB(true);
        QCOMPARE(logRecords(QStringLiteral("Разблокирование")), unlocked + 1);
        QCOMPARE(logRecords(QStringLiteral("Блокирование")), locked + 1);
    }
};

QTEST_GUILESS_MAIN(DbLockerTest)
#include "tst_db_locker.moc"
