/*
 * Round-trips a value through a scratch database, then looks from a second one to see that the
 * first has left the server.
 */
#include <QtTest>
#include "testdatabase.h"

class TstTestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void fixtureCreatesAndDropsDatabase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QString name;
        {
            // This inner block ends the object's life before the probe counts, so its destructor
            // must do the drop.
            zvtest::TestDatabase db;
            QVERIFY2(db.create(&error), qPrintable(error));
            name = db.name();
            QVERIFY2(db.runSql("CREATE TABLE t (v text); INSERT INTO t VALUES ('a''b;c')", &error), qPrintable(error));
            QCOMPARE(db.query("SELECT v FROM t", &error), QStringList{"a'b;c"});
        }
        zvtest::TestDatabase probe;
        QVERIFY(probe.create(&error));
        QVERIFY(probe.query(QString("SELECT count(*) FROM pg_database WHERE datname='%1'").arg(name)) == QStringList{"0"});
    }
};

QTEST_GUILESS_MAIN(TstTestDatabase)
#include "tst_testdatabase.moc"
