// The local time zone read once: a program linked with zvdb that starts
// without TZ gets ":/etc/localtime" (the same zone), a TZ of its own is
// kept. Each case runs this program again as a child with the environment
// of the case, which prints its TZ after making the application object.
#include "querybindvalue.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>

class TestLocalTimeZone : public QObject
{
    Q_OBJECT

private slots:
    void zoneTakenOnce_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        const bool haveZoneFile = QFile::exists(QStringLiteral("/etc/localtime"));
        QTest::newRow("unset") << QString() << (haveZoneFile ? QStringLiteral(":/etc/localtime") : QString());
        QTest::newRow("user's own") << QStringLiteral("Asia/Tokyo") << QStringLiteral("Asia/Tokyo");
        QTest::newRow("empty kept") << QStringLiteral("") << QStringLiteral("");
    }

    void zoneTakenOnce()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TZ"));
        if (!given.isNull())
            environment.insert(QStringLiteral("TZ"), given);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-tz")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }
};

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-tz") == 0) {
        QCoreApplication app(argc, argv);
        // Keeps zvdb loaded: its start-up function runs with the application.
        const QueryBindValue linked(QStringLiteral("zone"), QVariant());
        Q_UNUSED(linked)
        std::printf("%s\n", qgetenv("TZ").constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestLocalTimeZone test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localtimezone.moc"
