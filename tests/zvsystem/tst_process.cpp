/*
 * Runs real commands through SystemUtils and checks exit codes, captured output, the child's
 * environment and the calls made to a wait dialog. FakeWaitDialog sits at the other end of four
 * signals of m_utils and answers through the pointers it is handed, so a test steers a wait by
 * setting its flags beforehand. Each test gets a fresh dialog from init, but the dialog hears
 * nothing until the test calls connectDialog. The commands are POSIX ones such as sh, printf,
 * sleep and timeout, found through PATH.
 */
#include <QtTest>

#include "projectsettings.h"
#include "systemutils.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>

namespace {

// The GUI side of the wait dialog: whether one is running, whether the user
// has cancelled, and what it was asked to do.
class FakeWaitDialog : public QObject
{
    Q_OBJECT
public:
    // Set by show and cleared by hide; a test that sets it beforehand poses as a dialog somebody
    // else has opened.
    bool running = false;
    // Makes refresh report the dialog as gone while running stays as it was.
    bool cancel = false;
    QStringList calls;
public slots:
    void check(bool *isRunning)
    {
        *isRunning = running;
    }
    void show(int, bool canCancel, bool, QString *id)
    {
        // The flag is written as 0 or 1, so a dialog without a cancel button is recorded as
        // "show:0".
        calls << QStringLiteral("show:%1").arg(canCancel);
        running = true;
        *id = QStringLiteral("w1");
    }
    void hide(QString id, bool)
    {
        calls << QStringLiteral("hide:%1").arg(id);
        running = false;
    }
    // Leaves no entry in calls, so the number of refreshes, which depends on timing, cannot
    // disturb the comparisons of that list.
    void refresh(qlonglong, bool *isRunning, bool)
    {
        *isRunning = !cancel;
    }
};

// A QVERIFY that fails in here marks the test as failed but returns only from this helper, so the
// caller runs on. The file is closed on return, so a script written here is complete before an
// interpreter opens it.
void touch(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TstProcess : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests, unlike the dialog.
    SystemUtils m_utils;
    FakeWaitDialog *m_dialog = nullptr;

    void connectDialog()
    {
        // Sender and dialog live in the same thread, so the slots run inside the emit and the bool
        // and QString behind the pointers are filled in when it returns.
        connect(&m_utils, &SystemUtils::checkWaitDialogInGui, m_dialog, &FakeWaitDialog::check);
        connect(&m_utils, &SystemUtils::showWaitDialogInGui, m_dialog, &FakeWaitDialog::show);
        connect(&m_utils, &SystemUtils::hideWaitDialogInGui, m_dialog, &FakeWaitDialog::hide);
        connect(&m_utils, &SystemUtils::refreshWaitDialogInGui, m_dialog, &FakeWaitDialog::refresh);
    }

private slots:
    void init() { m_dialog = new FakeWaitDialog; }
    void cleanup()
    {
        // Deleting the receiver also drops its connections, so the next test starts with no dialog
        // attached to m_utils.
        delete m_dialog;
        m_dialog = nullptr;
    }

    void exitCodesAndFailures()
    {
        QString out;
        // The text is there to show that a failed start leaves err alone, while out receives the
        // message.
        QString err = "kept";
        QCOMPARE(m_utils.execProcess("/no/such/program --x", out, err), -1);
        QCOMPARE(out, QStringLiteral("Не удалось выполнить процесс"));
        QCOMPARE(err, QStringLiteral("kept"));
        QCOMPARE(m_utils.execProcess(QString(), out, err), -1);

        QCOMPARE(m_utils.execProcess("sh -c \"echo out; echo err >&2; exit 3\"", out, err), 3);
        QCOMPARE(out, QStringLiteral("out\n"));
        QCOMPARE(err, QStringLiteral("err\n"));
        // The shell expands $$ to its own process id and so ends by a signal, without an exit
        // code; this gives -1, as a failed start does.
        QCOMPARE(m_utils.execProcess("sh", {"-c", "kill -SEGV $$"}, out, err), -1);
    }

    void argumentListKeepsEachValueWhole()
    {
        QString out;
        QString err;
        const QString awkward = "name with blanks \"and quotes\" 'and more'; $(rm -rf /)";
        // printf repeats its format for each argument left, so a "|" marks where each one ended.
        // The $(...) comes back as plain text because no shell stands between.
        QCOMPARE(m_utils.execProcess("printf", {"%s|", awkward, "second"}, out, err), 0);
        QCOMPARE(out, awkward + "|second|");
        // The single-string form splits at blanks outside double quotes.
        QCOMPARE(m_utils.execProcess("printf \"%s|\" \"a b\" c", out, err), 0);
        QCOMPARE(out, QStringLiteral("a b|c|"));
    }

    void propertiesReachOnlyTheChild()
    {
        QTemporaryDir dir;
        QString out;
        QString err;
        // The first two keys reach the child as PGPASSWORD and PGCLIENTENCODING, HOME goes under
        // its own name, and workingDirectory sets where the child starts.
        const QVariantMap properties{{"connectionPassword", "pw-secret"},
                                     {"connectionClientEncoding", "UTF8"},
                                     {"HOME", "/home/child"},
                                     {"workingDirectory", dir.path()}};
        QCOMPARE(m_utils.execProcess("sh", {"-c", "printf '%s|%s|%s|%s' \"$PGPASSWORD\" \"$PGCLIENTENCODING\" \"$HOME\" \"$(pwd -P)\""},
                                     out, err, properties),
                 0);
        // pwd -P prints the path with links resolved, so the expected side has to be the canonical
        // path.
        QCOMPARE(out, QStringLiteral("pw-secret|UTF8|/home/child|%1").arg(QDir(dir.path()).canonicalPath()));
        QVERIFY(!qEnvironmentVariableIsSet("PGPASSWORD"));
        QVERIFY(qgetenv("HOME") != "/home/child");
    }

    void outputEncoding()
    {
        // A local 8-bit encoding that differs from UTF-8 tells the two decodings apart.
        QTextCodec *local = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("Windows-1251"));
        QString out;
        QString err;
        const QString utf8Bytes = "printf '\\320\\237\\321\\200\\320\\270'"; // "При" in UTF-8
        const QString cp1251Bytes = "printf '\\317\\360\\350'";               // "При" in Windows-1251
        const QVariantMap utf8{{"connectionClientEncoding", "UTF8"}};

        m_utils.execProcess("sh", {"-c", utf8Bytes}, out, err, utf8);
        QCOMPARE(out, QStringLiteral("При"));
        // Without the key the same six bytes are read as Windows-1251, one character each, instead
        // of three Cyrillic letters.
        m_utils.execProcess("sh", {"-c", utf8Bytes}, out, err);
        QVERIFY(out != QStringLiteral("При"));
        // With the key, bytes that are no UTF-8 still come in the local encoding.
        m_utils.execProcess("sh", {"-c", cp1251Bytes}, out, err, utf8);
        QCOMPARE(out, QStringLiteral("При"));
        // The locale codec belongs to the whole process, so later tests would decode their output
        // with it.
        QTextCodec::setCodecForLocale(local);
    }

    void nothingRunsOutsideTheGuiThread()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        // A value no outcome here uses, so the 0 expected below must have come from the call
        // itself. The marker file then tells that this 0 does not mean "touch" ran.
        int result = -5;
        QThread *worker = QThread::create([&] {
            QString out;
            QString err;
            result = m_utils.execProcess("touch", {marker}, out, err);
        });
        worker->start();
        // The lambda holds references to locals of this function and writes result, so the thread
        // must have ended before result is read.
        QVERIFY(worker->wait());
        delete worker;
        QCOMPARE(result, 0);
        QVERIFY(!QFile::exists(marker));
    }

    void ownWaitDialogIsShownAndHidden()
    {
        connectDialog();
        QString out;
        QString err;
        QCOMPARE(m_utils.execProcess("true", out, err, {}, false), 0);
        QCOMPARE(m_dialog->calls, (QStringList{"show:0", "hide:w1"}));

        // A dialog already running is used as it is.
        m_dialog->calls.clear();
        // check now answers true, so neither show nor hide is expected.
        m_dialog->running = true;
        QCOMPARE(m_utils.execProcess("true", out, err), 0);
        QVERIFY(m_dialog->calls.isEmpty());
    }


    // A client program that asks for a password on its input when none is
    // given (psql without a terminal) must find the input ended, not wait on
    // it for ever: nothing is ever written to a child. "timeout" bounds the
    // child, so the fault shows as its code 124.
    void aChildReadingItsInputFindsItEnded_data()
    {
        QTest::addColumn<bool>("canCancel");
        QTest::newRow("with a cancel button") << true;
        QTest::newRow("without a cancel button") << false;
    }

    void aChildReadingItsInputFindsItEnded()
    {
        QFETCH(bool, canCancel);
        connectDialog();
        QString out;
        QString err;
        // "read" fails at the end of input, which leads to "ended"; a line arriving from anywhere
        // would print "read" instead.
        QCOMPARE(m_utils.execProcess("timeout", {"10", "sh", "-c", "if read line; then echo read; else echo ended; fi"}, out,
                                     err, {}, canCancel),
                 0);
        QCOMPARE(out, QStringLiteral("ended\n"));
    }

    void cancellingTheWaitDialogEndsTheChild()
    {
        connectDialog();
        // With both flags set the dialog is taken as already open, and its first refresh reports
        // it gone, long before the 600 seconds are over.
        m_dialog->running = true;
        m_dialog->cancel = true;
        QString out;
        QString err;
        QCOMPARE(m_utils.execProcess("sleep 600", out, err), -1);
        QCOMPARE(out, QStringLiteral("Процесс прерван"));
        QVERIFY(!m_utils.getChildProcesses().values().contains("sleep"));
    }

    void childProcessesAreListedAndAwaited()
    {
        QVERIFY(m_utils.getChildProcesses().isEmpty());
        m_utils.waitForChildProcessesFinished(60000);

        // Started past SystemUtils, so the list must come from the system's view of the children
        // and not from a record kept by execProcess.
        QProcess child;
        child.start("sleep", {"600"});
        QVERIFY(child.waitForStarted());
        const QMap<qint64, QString> children = m_utils.getChildProcesses();
        QCOMPARE(children.value(child.processId()), QStringLiteral("sleep"));

        // Giving up leaves the child running.
        m_utils.waitForChildProcessesFinished(200);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        // Waiting collects the ended process; until then it could still count as a child.
        QVERIFY(child.waitForFinished());
        QVERIFY(!m_utils.getChildProcesses().contains(child.processId()));
    }

    void pythonScriptsOfTheStorage()
    {
        QTemporaryDir storages;
        globalProjectSettings.setDataDir(0, storages.filePath("halcyon"));
        globalProjectSettings.setDataDir(1, storages.filePath("app"));
        const QByteArray writer = "import sys\nopen(sys.argv[1], 'w').write('%1:' + sys.argv[2])\n";
        // Both storages hold a script of the same name that writes a different prefix, so the
        // "app:" expected below shows that the app storage goes before the platform one.
        touch(storages.filePath("halcyon/qtscripts/py/writer.py"), QByteArray(writer).replace("%1", "platform"));
        touch(storages.filePath("app/qtscripts/py/writer.py"), QByteArray(writer).replace("%1", "app"));

        const QString output = storages.filePath("out.txt");
        // The default interpreter name works whether or not "python" is on the path.
        QVERIFY(m_utils.runPythonScript("writer", {output, "x y"}));
        // The script may still be running when the call returns. Its size is polled, not its
        // existence, because open() creates the file empty before anything is written.
        QTRY_VERIFY(QFileInfo(output).size() > 0);
        QCOMPARE(m_utils.readTextFromFile(output), QStringLiteral("app:x y"));

        // Where only "python3" is installed, as on Debian, the default still runs.
        const QString python3 = QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                                      : QStandardPaths::findExecutable("python3");
        QVERIFY(!python3.isEmpty());
        QTemporaryDir bin;
        // The only entry in this directory, so with PATH cut down to it "python3" is found and
        // "python" is not.
        QVERIFY(QFile::link(python3, bin.filePath("python3")));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        QVERIFY(QStandardPaths::findExecutable("python").isEmpty());
        const QString second = storages.filePath("second.txt");
        const bool started = m_utils.runPythonScript("writer", {second, "debian"});
        // PATH is put back before the result is checked, so a failed start does not leave the
        // short PATH to later tests.
        qputenv("PATH", path);
        QVERIFY(started);
        QTRY_VERIFY(QFileInfo(second).size() > 0);
        QCOMPARE(m_utils.readTextFromFile(second), QStringLiteral("app:debian"));

        QVERIFY(!m_utils.runPythonScript("missing"));
        QVERIFY(!m_utils.runPythonScript("writer", {output, "z"}, "/no/such/interpreter"));
    }

    void environmentAndStopwatch()
    {
        qputenv("ZV_TEST_VALUE", "значение");
        QCOMPARE(m_utils.getEnv("ZV_TEST_VALUE"), QStringLiteral("значение"));
        QCOMPARE(m_utils.getEnv("ZV_TEST_UNSET_VALUE"), QString());
        SystemUtils fresh;
        // A stopwatch that was never started reads 0; this needs an object no other test has
        // touched.
        QCOMPARE(fresh.elapsedTime(), qint64(0));
        fresh.startTimeCalculating();
        fresh.mSleep(1);
        QVERIFY(fresh.elapsedTime() >= 0);
    }
};

QTEST_GUILESS_MAIN(TstProcess)
#include "tst_process.moc"
