// Batch mode of the viewer controller: the program's command line names a
// script ("--e") and an archive ("--zip"); the script runs in a fresh
// temporary directory holding the unpacked archive, the directory is gone
// afterwards, and createGui answers false (the program ends without a
// window); an archive that does not unpack whole runs no script; a script
// answering anything but "SUCCESS" is logged as an error. The
// command line is the process's own, so this test builds it
// before the application object and hands QTest only its own arguments.
#include "guicontroltestenv.h"

#include "dbviewerbasecontroller.h"
#include "platformtestenv.h"
#include "zip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QTemporaryDir *work = nullptr;
// The program's argument vector, which QCoreApplication::arguments() reads
// anew on every call: the archive's entry is swapped to run once more.
char **programArguments = nullptr;

QString inWork(const char *name)
{
    return work->filePath(QLatin1String(name));
}

class BatchController : public DBViewerBaseController
{
public:
    BatchController()
        : DBViewerBaseController(QStringLiteral("1.2.0"), QStringLiteral("1.0.0.296"), QStringLiteral("ZVTest"),
                                 QStringLiteral("zvdbviewerbatch"), QStringLiteral("s_content_meta"))
    {
    }
};

} // namespace

class TestDbViewerBatch : public QObject
{
    Q_OBJECT

private slots:
    void scriptRunsInTheUnpackedArchive()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::TestDatabase db{QStringLiteral("zvdbviewerbatch")};
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
        BatchController controller;
        QVERIFY2(zvguicontroltest::startUp(&controller, db, &error), qPrintable(error));
        const QString before = QDir::currentPath();
        QVERIFY(!controller.createGui());
        QCOMPARE(controller.getMainWindowObject(), nullptr);
        // The script read the archive's file from its working directory.
        QFile marker(inWork("marker.txt"));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(marker.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("из архива"));
        // It ran in a directory of its own, which is gone now.
        const QString runDir = lines.value(1);
        QVERIFY(!runDir.isEmpty() && runDir != before);
        QVERIFY(runDir.startsWith(QDir::tempPath()));
        QVERIFY(!QDir(runDir).exists());
        // The program is back in the directory above it.
        QCOMPARE(QDir::currentPath(), QFileInfo(runDir).absolutePath());
        const QStringList log = zvtest::takeLogLines();
        // The outcome's own line (not the "from file" one logged before the run).
        QVERIFY(log.join(QLatin1Char('\n')).contains(QStringLiteral("DBViewerBaseController::Execute script \"SUCCESS\"")));
        QVERIFY(!log.join(QLatin1Char('\n')).contains(QStringLiteral("DBViewerBaseController::Execute script error")));

        // An archive that does not unpack whole: the script is not run over
        // part of it, its directory is gone all the same, and the program
        // still ends without a window.
        QVERIFY(marker.remove());
        QFile whole(inWork("batch.zip"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile broken(inWork("broken.zip"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(bytes.left(bytes.size() / 2));
        broken.close();
        QByteArray brokenPath = inWork("broken.zip").toUtf8();
        char *const wholePath = programArguments[4];
        programArguments[4] = brokenPath.data();
        const auto restore = qScopeGuard([&] { programArguments[4] = wholePath; });
        QCOMPARE(QCoreApplication::arguments().value(4), inWork("broken.zip"));
        QVERIFY(!controller.createGui());
        QVERIFY(!QFile::exists(inWork("marker.txt")));
        const QStringList brokenLog = zvtest::takeLogLines();
        QString brokenDir;
        for (const QString &line : brokenLog) {
            const int at = line.indexOf(QStringLiteral("DBViewerBaseController::Work dir "));
            if (at >= 0)
                brokenDir = line.mid(at + 33).remove(QLatin1Char('"')).trimmed();
        }
        QVERIFY2(!brokenDir.isEmpty(), qPrintable(brokenLog.join(QLatin1Char('\n'))));
        QVERIFY(!QDir(brokenDir).exists());
        QVERIFY(brokenLog.join(QLatin1Char('\n')).contains(QStringLiteral("DBViewerBaseController::Can't extract zip file")));
        QVERIFY(!brokenLog.join(QLatin1Char('\n')).contains(QStringLiteral("DBViewerBaseController::Execute script from file")));

        // A script that answers anything but "SUCCESS", an empty answer
        // included, is logged as an error; the program still ends without a
        // window.
        programArguments[4] = wholePath;
        const struct {
            const char *name;
            const char *body;
            const char *logged;
        } failing[] = {{"other.js", "\"FAILURE\";\n", "DBViewerBaseController::Execute script error \"FAILURE\""},
                       {"empty.js", "var nothing;\n", "DBViewerBaseController::Execute script error \"\""}};
        char *const scriptPath = programArguments[2];
        const auto restoreScript = qScopeGuard([&] { programArguments[2] = scriptPath; });
        for (const auto &row : failing) {
            QFile script(inWork(row.name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(row.body);
            script.close();
            QByteArray path = inWork(row.name).toUtf8();
            programArguments[2] = path.data();
            QVERIFY(!controller.createGui());
            const QString failedLog = zvtest::takeLogLines().join(QLatin1Char('\n'));
            QVERIFY2(failedLog.contains(QLatin1String(row.logged)), qPrintable(failedLog.right(600)));
            QVERIFY2(!failedLog.contains(QStringLiteral("DBViewerBaseController::Execute script \"")),
                     qPrintable(failedLog.right(600)));
        }
        controller.destroyFinished();
    }
};

int main(int argc, char **argv)
{
    // The archive and the script come first: the program's command line
    // names them.
    QTemporaryDir dir;
    work = &dir;
    {
        QDir().mkpath(inWork("pack"));
        QFile input(inWork("pack/input.txt"));
        if (!input.open(QIODevice::WriteOnly))
            return 2;
        input.write(QString::fromUtf8("из архива").toUtf8());
    }
    if (!Zip::zipCompress(inWork("batch.zip"), inWork("pack"), QString(), QString(), true))
        return 2;
    {
        QFile script(inWork("batch.js"));
        if (!script.open(QIODevice::WriteOnly))
            return 2;
        script.write(QStringLiteral("var text = scriptHelper.readTextFromFile(\"input.txt\");\n"
                                    "scriptHelper.writeTextToFile(\"%1\", text + \"\\n\" + scriptHelper.getCurrentDir());\n"
                                    "\"SUCCESS\";\n")
                         .arg(inWork("marker.txt"))
                         .toUtf8());
    }
    QList<QByteArray> programArgs;
    programArgs << QByteArray(argv[0]) << "--e" << inWork("batch.js").toUtf8() << "--zip" << inWork("batch.zip").toUtf8();
    QVector<char *> programArgv;
    for (QByteArray &arg : programArgs)
        programArgv.append(arg.data());
    programArgv.append(nullptr);
    programArguments = programArgv.data();
    int programArgc = programArgs.size();
    QApplication app(programArgc, programArgv.data());
    TestDbViewerBatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_dbviewer_batch.moc"
