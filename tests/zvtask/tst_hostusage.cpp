// The service host programs answer --help with their usage (and exit 0
// without starting anything: no database, no listening socket).

#include <QProcess>
#include <QtTest>

// Starts each service host program as a separate process with --help and checks that it ends
// normally with code 0 and prints the expected fragments on standard output. usage_data() supplies
// one row per program, its path and the fragments, and usage() runs once for each row.
class TestHostUsage : public QObject
{
    Q_OBJECT

private slots:
    void usage_data();
    void usage();
};

void TestHostUsage::usage_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("update server") << QStringLiteral(ZV_UPDATE_HOST) << QStringList{"--config", "--listen"};
    QTest::newRow("mail daemon") << QStringLiteral(ZV_MAILDAEMON_HOST)
                                 << QStringList{"Usage: zvmaildaemon-host", "--listen", "-d <name>"};
    QTest::newRow("task daemon") << QStringLiteral(ZV_TASKDAEMON_HOST)
                                 << QStringList{"Usage: zvtaskdaemon-host", "-d <name>", "--LFN"};
    QTest::newRow("CGI host") << QStringLiteral(ZV_APPCLIENT_HOST)
                              << QStringList{"Usage: zvappclient-host", "QUERY_STRING"};
}

void TestHostUsage::usage()
{
    QFETCH(QString, program);
    QFETCH(QStringList, mentions);
    // An empty path skips this row alone; the other hosts are still checked.
    if (program.isEmpty())
        QSKIP("this host is not built");
    QProcess host;
    // Without a database to reach: --help must not try one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq takes a PGHOST that begins with a slash as a socket directory, so a connection attempt
    // fails at once instead of reaching a server on the test machine.
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("/nonexistent"));
    host.setProcessEnvironment(env);
    host.start(program, {QStringLiteral("--help")});
    // False after 20 seconds or when the program could not be started, so the exit status and code
    // below are read from a finished process only.
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    const QString text = QString::fromUtf8(host.readAllStandardOutput());
    for (const QString &m : mentions)
        QVERIFY2(text.contains(m), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestHostUsage)
#include "tst_hostusage.moc"
