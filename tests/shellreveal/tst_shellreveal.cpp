// shellreveal: the argument it takes, and the real xdg-open running a
// desktop entry of a private XDG data and config home as the associated
// program of plain text files.

#include "shellreveal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestShellReveal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_home.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        file.close();
        return path;
    }

    // Runs the built program with the private desktop set-up: the stub
    // program "Exec" of zvstub.desktop gets the path.
    int run(const QStringList &arguments, QString *errors = nullptr)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "XDG_SESSION_DESKTOP", "BROWSER", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share")); // the MIME database
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0")); // xdg-open asks the desktop entries only with one
        env.insert(QStringLiteral("ZV_STUB_OUT"), m_home.filePath(QStringLiteral("opened.txt")));
        // No mailcap program of the machine stands in for a missing desktop entry.
        env.insert(QStringLiteral("MAILCAPS"), m_home.filePath(QStringLiteral("mailcap")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_home.path());
        process.start(qEnvironmentVariable("ZV_BINARY_DIR") + QStringLiteral("/bin/shellreveal"), arguments);
        if (!process.waitForFinished(30000))
            return -1;
        if (errors)
            *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    }

    QStringList opened()
    {
        QFile file(m_home.filePath(QStringLiteral("opened.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void useHandler(const QByteArray &body)
    {
        const QString stub = write(QStringLiteral("bin/zvstub"), "#!/bin/sh\n" + body);
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("data/applications/zvstub.desktop"),
              "[Desktop Entry]\nType=Application\nName=Stub\nExec=" + stub.toUtf8() + " %f\nMimeType=text/plain;\n");
        write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=zvstub.desktop\n");
        QFile::remove(m_home.filePath(QStringLiteral("opened.txt")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        if (shellreveal::openerProgram().isEmpty())
            QSKIP("xdg-open (xdg-utils) is needed");
    }

    void argumentsTakeOneExistingFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");  // relative to the home; empty: refused
        QTest::newRow("none") << QStringList{QStringLiteral("shellreveal")} << QString();
        QTest::newRow("empty") << QStringList{QStringLiteral("shellreveal"), QStringLiteral(" ")} << QString();
        QTest::newRow("missing") << QStringList{QStringLiteral("shellreveal"), QStringLiteral("no/such.txt")} << QString();
        QTest::newRow("a directory") << QStringList{QStringLiteral("shellreveal"), QStringLiteral("docs")} << QString();
        QTest::newRow("relative") << QStringList{QStringLiteral("shellreveal"), QStringLiteral("docs/a.txt"),
                                                 QStringLiteral("ignored")}
                                  << QStringLiteral("docs/a.txt");
        QTest::newRow("back slashes") << QStringList{QStringLiteral("shellreveal"), QStringLiteral("docs\\a.txt")}
                                      << QStringLiteral("docs/a.txt");
        QTest::newRow("a back slash in the name")
            << QStringList{QStringLiteral("shellreveal"), QStringLiteral("docs/b\\c.txt")} << QStringLiteral("docs/b\\c.txt");
    }

    void argumentsTakeOneExistingFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        write(QStringLiteral("docs/a.txt"), "a");
        write(QStringLiteral("docs/b\\c.txt"), "b");
        const QString saved = QDir::currentPath();
        QDir::setCurrent(m_home.path());
        const shellreveal::Request request = shellreveal::parseArguments(arguments);
        QDir::setCurrent(saved);
        if (path.isEmpty()) {
            QVERIFY(request.path.isEmpty());
            QVERIFY(!request.error.isEmpty());
        } else {
            QVERIFY2(request.error.isEmpty(), qPrintable(request.error));
            QCOMPARE(request.path, QDir::cleanPath(m_home.filePath(path)));
        }
    }

    // A name full of shell syntax reaches the program as one argument, and
    // nothing of it is run.
    void theAssociatedProgramGetsThePathAsOneArgument()
    {
        useHandler("for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$ZV_STUB_OUT\"; done\n");
        const QString path = write(QStringLiteral("docs/a b;$(touch INJ)'\"`touch INJ2`.txt"), "text\n");
        QString errors;
        QCOMPARE(run({path}, &errors), int(shellreveal::Opened));
        QCOMPARE(opened(), QStringList{path});
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("INJ"))));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("docs/INJ2"))));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("INJ2"))));
    }

    void failuresGiveTheirExitCodes()
    {
        useHandler("exit 1\n");
        QString errors;
        QCOMPARE(run({m_home.filePath(QStringLiteral("docs/none.txt"))}, &errors), int(shellreveal::NoFile));
        QVERIFY2(errors.contains(QStringLiteral("docs/none.txt")), qPrintable(errors));
        QCOMPARE(run({}, &errors), int(shellreveal::NoFile));
        // The associated program fails: xdg-open says so, and so does shellreveal.
        const QString path = write(QStringLiteral("docs/plain.txt"), "text\n");
        QCOMPARE(run({path}, &errors), int(shellreveal::OpenFailed));
        QVERIFY2(errors.contains(QStringLiteral("xdg-open")), qPrintable(errors));
        // A type no program is set up for has a code and a reason of its own.
        const QString odd = write(QStringLiteral("docs/odd.zvnothing"), QByteArray("\x01\x02\x03", 3));
        QCOMPARE(run({odd}, &errors), int(shellreveal::NoProgram));
        QVERIFY2(errors.contains(QStringLiteral("не настроена программа")), qPrintable(errors));
    }

    // Without a desktop environment xdg-open waits for the program it runs:
    // shellreveal ends once the program runs, and the program goes on.
    void aProgramStillRunningCountsAsOpened()
    {
        useHandler("printf '%s\\n' \"$1\" >> \"$ZV_STUB_OUT\"; sleep 5; printf 'done\\n' >> \"$ZV_STUB_OUT\"\n");
        const QString path = write(QStringLiteral("docs/long.txt"), "text\n");
        QCOMPARE(run({path}), int(shellreveal::Opened));
        // Ended while the program still runs: it has not written its end.
        QCOMPARE(opened(), QStringList{path});
        QTRY_COMPARE_WITH_TIMEOUT(opened(), (QStringList{path, QStringLiteral("done")}), 15000);
    }
};

QTEST_GUILESS_MAIN(TestShellReveal)
#include "tst_shellreveal.moc"
