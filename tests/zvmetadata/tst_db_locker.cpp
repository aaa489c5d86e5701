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

    // A lock function of the database's own may answer nothing (returning
    // void, or null) having taken the lock: the lock is taken, not asked
    // for again and again. One that answers false while no other session
    // holds the lock is asked once more, then taken at its database's word;
    // before, both were asked in a loop without end. The function counts
    // its calls and fails after 50, which stops such a loop.
    void lockFunctionsOfTheDatabasesOwn_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("calls");
        const QString takeIt = QStringLiteral("IF s_content_meta.f_db_lock_holders(true) = 0 THEN "
                                              "PERFORM pg_try_advisory_lock(s_content_meta.f_db_lock_key()); END IF; ");
        QTest::newRow("answers nothing")
            << QStringLiteral("RETURNS void LANGUAGE plpgsql AS $$ BEGIN PERFORM public.test_lock_call(); ") + takeIt
                   + QStringLiteral("END $$")
            << 1;
        QTest::newRow("answers null")
            << QStringLiteral("RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN PERFORM public.test_lock_call(); ") + takeIt
                   + QStringLiteral("RETURN NULL; END $$")
            << 1;
        QTest::newRow("answers false while free")
            << QStringLiteral("RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN PERFORM public.test_lock_call(); ") + takeIt
                   + QStringLiteral("RETURN false; END $$")
            << 2;
    }

    void lockFunctionsOfTheDatabasesOwn()
    {
        QFETCH(QString, function);
        QFETCH(int, calls);
        QVERIFY(m_db.runSql(QStringLiteral(
            "CREATE SEQUENCE public.test_lock_calls; "
            "CREATE FUNCTION public.test_lock_call() RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
            "IF nextval('public.test_lock_calls') > 50 THEN RAISE EXCEPTION 'asked 50 times'; END IF; END $$; "
            "ALTER FUNCTION s_content_meta.f_lock_db() RENAME TO f_lock_db_kept; "
            "CREATE FUNCTION s_content_meta.f_lock_db() ") + function));
        Locker locker;
        const bool answer = locker.lockDB(false);
        const int asked = m_db.query(QStringLiteral("SELECT last_value FROM public.test_lock_calls")).value(0).toInt();
        const QString seen = runOther(QStringLiteral("f_islocked_db"));
        locker.unlockDB(false);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DROP FUNCTION s_content_meta.f_lock_db(); "
            "ALTER FUNCTION s_content_meta.f_lock_db_kept() RENAME TO f_lock_db; "
            "DROP FUNCTION public.test_lock_call(); DROP SEQUENCE public.test_lock_calls;")));
        QVERIFY(answer);
        QCOMPARE(asked, calls);
        QCOMPARE(seen, QStringLiteral("1"));
        QCOMPARE(m_dialogsShown, 0);
        QCOMPARE(runOther(QStringLiteral("f_islocked_db")), QStringLiteral("0"));
    }
    // A database's own lock kept as a flag in a table: its lock function
    // answers nothing and its lock test cannot tell whose the lock is, so
    // it reports this session's own lock too. The lock is waited for while
    // another session holds it and then taken once; it is never waited for
    // after this session took it (that wait never ended) nor taken over
    // another session's.
    void aLockTheDatabaseKeepsInATable_data()
    {
        QTest::addColumn<bool>("heldByAnother");
        QTest::newRow("free") << false;
        QTest::newRow("held by another session") << true;
    }

    void aLockTheDatabaseKeepsInATable()
    {
        QFETCH(bool, heldByAnother);
        QVERIFY(m_db.runSql(QStringLiteral(
            "CREATE TABLE public.test_db_lock(locked boolean NOT NULL); INSERT INTO public.test_db_lock VALUES (false); "
            "CREATE SEQUENCE public.test_lock_calls; "
            "ALTER FUNCTION s_content_meta.f_lock_db() RENAME TO f_lock_db_kept; "
            "ALTER FUNCTION s_content_meta.f_unlock_db() RENAME TO f_unlock_db_kept; "
            "ALTER FUNCTION s_content_meta.f_islocked_db() RENAME TO f_islocked_db_kept; "
            "CREATE FUNCTION s_content_meta.f_lock_db() RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM nextval('public.test_lock_calls'); UPDATE public.test_db_lock SET locked = true; END $$; "
            "CREATE FUNCTION s_content_meta.f_unlock_db() RETURNS void LANGUAGE sql AS "
            "$$ UPDATE public.test_db_lock SET locked = false $$; "
            "CREATE FUNCTION s_content_meta.f_islocked_db() RETURNS integer LANGUAGE sql AS "
            "$$ SELECT CASE WHEN locked THEN 1 ELSE 0 END FROM public.test_db_lock $$;")));
        if (heldByAnother) {
            QVERIFY(m_db.runSql(QStringLiteral("UPDATE public.test_db_lock SET locked = true")));
            QTimer::singleShot(1500, this, [this]() { runOther(QStringLiteral("f_unlock_db")); });
        }
        // A wait that does not end by itself is given up after some five
        // seconds (the wait looks at the dialog every 50 ms).
        int steps = 0;
        const QMetaObject::Connection giveUp = connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
                                                       [&steps](qlonglong, bool *isRunning, bool) {
                                                           if (++steps > 100)
                                                               *isRunning = false;
                                                       });
        Locker locker;
        const bool answer = locker.lockDB(false);
        disconnect(giveUp);
        const int asked = m_db.query(QStringLiteral("SELECT last_value FROM public.test_lock_calls")).value(0).toInt();
        const QString locked = m_db.query(QStringLiteral("SELECT locked::text FROM public.test_db_lock")).value(0);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DROP FUNCTION s_content_meta.f_lock_db(); DROP FUNCTION s_content_meta.f_unlock_db(); "
            "DROP FUNCTION s_content_meta.f_islocked_db(); "
            "ALTER FUNCTION s_content_meta.f_lock_db_kept() RENAME TO f_lock_db; "
            "ALTER FUNCTION s_content_meta.f_unlock_db_kept() RENAME TO f_unlock_db; "
            "ALTER FUNCTION s_content_meta.f_islocked_db_kept() RENAME TO f_islocked_db; "
            "DROP TABLE public.test_db_lock; DROP SEQUENCE public.test_lock_calls;")));
        QVERIFY(answer);
        QCOMPARE(asked, 1);
        QCOMPARE(locked, QStringLiteral("true"));
        QCOMPARE(m_dialogsShown, heldByAnother ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(DbLockerTest)
#include "tst_db_locker.moc"
