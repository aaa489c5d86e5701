/*
 * Drives the process-wide log through its public functions, then reads the files back and compares
 * them with what was sent. The handler, its file and the global logLevel are shared state, so init
 * gives each run a new file name and level zero, and cleanup takes the handler away again.
 * Functions ending in _data supply rows to the test of the same name, which fetches them by column
 * name. Messages that end the process are tried in a separate program, whose log file and standard
 * error are examined afterwards.
 */
#include <QtTest>

#include "log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QDateTime>
#include <QSet>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty list, just as an empty file does. Empty parts are
// skipped so that the closing line break adds no entry: "first\nsecond\n" gives two. Blank lines
// in the log are therefore invisible here.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every number up to upTo is tried even after a gap, so a file left beyond the allowed count shows
// up in the result instead of ending the search early.
QStringList existingLogFiles(const QString &base, int upTo = 10)
{
    QStringList names;
    if (QFile::exists(base))
        names << QStringLiteral("log");
    for (int k = 1; k <= upTo; ++k) {
        if (QFile::exists(QStringLiteral("%1.%2").arg(base).arg(k)))
            names << QString::number(k);
    }
    return names;
}

// The open descriptors of this process that name the path.
int descriptorsOn(const QString &path)
{
    // The links in /proc/self/fd hold absolute paths, so the wanted path must be made absolute or
    // nothing would compare equal.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    int found = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == wanted)
            ++found;
    }
    return found;
}

// A missing file and an empty one both give an empty array, so a caller that must tell them apart
// has to test for existence as well.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstLog : public QObject
{
    Q_OBJECT

private:
    // One directory serves all the tests and is removed with its content when the test object
    // goes, so files of earlier runs are still there while later ones execute.
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // QtTest calls init before each data row too, not only before each function. The counter
        // must outlive the call so that rows get run-1.log, run-2.log and so on, and none finds
        // the files of another.
        static int run = 0;
        m_file = m_dir.filePath(QStringLiteral("run-%1.log").arg(++run));
        Log::setLogSilentMode(1);
        // With level zero, a test using ZV_LOG for anything but Force has to set logLevel itself.
        // Log::logWrite is not filtered by it, which is why the rotation tests leave it alone.
        logLevel = 0;
    }

    void cleanup()
    {
        // QtTest calls cleanup after a failed test as well, so the handler never stays attached to
        // the file of a finished run.
        Log::setLogFileName(QString(), 0, 0);
        logLevel = 0;
    }

    void linesWrittenThroughTheHandlerHaveTheCommonForm()
    {
        // The arguments are the name, the number of files including the current one, and the size
        // limit. A million bytes is far more than the test writes, so no rotation splits the
        // expected lines.
        Log::setLogFileName(m_file, 5, 1000000);
        logLevel = Log::Default;
        ZV_LOG(Log::Messages) << "Tst::Plain message" << QStringLiteral("value") << 42;
        ZV_LOG(Log::Queries) << "Tst::Not written, level off";
        ZV_LOG(Log::Force) << "Tst::Forced";
        ZV_LOG(Log::QueriesBinds | 0) << "Tst::Not written either";
        // QueriesBinds is 0x00200003, while QueriesShortBinds lacks the bit of value 2. The level
        // set here thus shares bits with QueriesBinds but does not hold them all, and a message is
        // written only when every bit of its level is set.
        logLevel = Log::Queries | Log::QueriesShortBinds;
        ZV_LOG(Log::QueriesShortBinds) << "Tst::Refined level";
        ZV_LOG(Log::QueriesBinds) << "Tst::Needs all bits of the mask";

        const QStringList lines = readLines(m_file);
        QCOMPARE(lines.size(), 3);
        // QDebug puts a streamed QString in quotes and leaves a plain literal bare. That is why
        // the whole prefix stands between quotes here, and why value is quoted in the expected
        // text while the words before it are not.
        const QRegularExpression form(
            QStringLiteral("^\"\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[(\\w+)\\]\" (.*)$"));
        const QStringList expectedLevels{"Messages", "Force", "QueriesShortBinds"};
        const QStringList expectedTexts{"Tst::Plain message \"value\" 42", "Tst::Forced", "Tst::Refined level"};
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = form.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            QCOMPARE(m.captured(1), expectedLevels.at(i));
            QCOMPARE(m.captured(2), expectedTexts.at(i));
        }
    }

    // Prefixes made across a change of second: each is the local time when
    // it was made, to the millisecond, and the level's name.
    void linePrefixIsTheTimeOfItsLine()
    {
        logLevel = Log::Default;
        QElapsedTimer timer;
        timer.start();
        QSet<int> seconds;
        int lines = 0;
        // A span over one second must cross a change of second wherever it starts; 1300 ms leaves
        // a margin. Starting at .100 it ends at 1.400 and sees two different seconds.
        while (timer.elapsed() < 1300) {
            const QDateTime before = QDateTime::currentDateTime();
            // The level alternates between calls that may fall in the same millisecond, so a
            // prefix carried over from the previous call would show the wrong name.
            const QString prefix = Log::linePrefix(lines % 2 ? Log::Messages : Log::Force, Q_FUNC_INFO, __LINE__);
            const QDateTime after = QDateTime::currentDateTime();
            // The date and time take 8 + 1 + 12 = 21 characters. Qt reads a two-digit year as
            // 19xx, so 24 becomes 1924 and needs the hundred years added before it can be compared
            // with the clock.
            const QDateTime at =
                QDateTime::fromString(prefix.left(21), QStringLiteral("dd.MM.yy hh:mm:ss.zzz")).addYears(100);
            QVERIFY2(at.isValid() && before <= at && at <= after,
                     qPrintable(prefix + QLatin1String(" made between ") + before.toString(Qt::ISODateWithMs)
                                + QLatin1String(" and ") + after.toString(Qt::ISODateWithMs)));
            QCOMPARE(prefix.mid(21), lines % 2 ? QStringLiteral(" [Messages]") : QStringLiteral(" [Force]"));
            seconds.insert(at.time().second());
            ++lines;
        }
        QVERIFY2(seconds.size() >= 2, qPrintable(QString::number(lines)));
    }

    void debugBitAddsFunctionAndLine()
    {
        Log::setLogFileName(m_file, 5, 1000000);
        logLevel = Log::MaximumWithDebug;
        // This must stay directly above the logging statement, because the expected number is that
        // of the following line.
        const int line = __LINE__ + 1;
        ZV_LOG(Log::Messages) << "Tst::With details";
        // Only the function part is checked for the lambda: the enclosing function's name followed
        // by <lambda>, without the parentheses and types that the compiler's function text
        // carries.
        auto lambda = [] { ZV_LOG(Log::Messages) << "Tst::From a lambda"; };
        lambda();

        const QStringList lines = readLines(m_file);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).contains(
                     QStringLiteral("[Messages] (TstLog::debugBitAddsFunctionAndLine: %1)\" Tst::With details").arg(line)),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QStringLiteral("(TstLog::debugBitAddsFunctionAndLine::<lambda>: ")),
                 qPrintable(lines.at(1)));
    }

    void setLogLevelAnnouncesTheNewLevelEvenFromZero()
    {
        Log::setLogFileName(m_file, 5, 1000000);
        // The level is still zero from init, so the announcement gets through only because it is
        // made with Force.
        Log::setLogLevel(0x00040000);
        QCOMPARE(logLevel, 0x00040000);
        const QStringList lines = readLines(m_file);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).endsWith(QStringLiteral("[Force]\" Log::Set log level \"0x00040000\" = 262144")),
                 qPrintable(lines.at(0)));
    }

    void messageEndingInLineBreakGetsNoSecondOne()
    {
        Log::setLogFileName(m_file, 5, 1000000);
        Log::logWrite(QStringLiteral("first\n"));
        Log::logWrite(QStringLiteral("second"));
        // The raw bytes are compared because readLines drops empty parts and would hide a doubled
        // line break.
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first\nsecond\n"));
    }

    // The count includes the current file. With a limit of 15, a file holding 10 bytes takes a
    // second message and reaches 20; the next write finds 20 > 15 and rotates first. Nine messages
    // thus fall into pairs 0-1, 2-3, 4-5, 6-7 and a single 8 in the current file. With a count of
    // two, only 6-7 survive as .1.
    void rotationKeepsCountAndSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("linesInCurrent");

        // Each message is 10 bytes with its line break.
        QTest::newRow("five files of two lines") << 5 << 15 << 9 << QStringList{"log", "1", "2", "3", "4"} << 1;
        QTest::newRow("two files: only .1 besides") << 2 << 15 << 9 << QStringList{"log", "1"} << 1;
        // A count below two leaves no place for an old file, so the size limit has no effect and
        // all nine messages stay together.
        QTest::newRow("one file grows without limit") << 1 << 15 << 9 << QStringList{"log"} << 9;
        QTest::newRow("no count grows without limit") << 0 << 15 << 9 << QStringList{"log"} << 9;
        // An empty file is not above a limit of zero, but one message makes it so, and each
        // further write rotates. Of six messages the last four remain, one in each file. A
        // negative limit is expected to give the same pattern.
        QTest::newRow("zero size: one message a file") << 4 << 0 << 6 << QStringList{"log", "1", "2", "3"} << 1;
        QTest::newRow("negative size: one message a file") << 3 << -5 << 4 << QStringList{"log", "1", "2"} << 1;
    }

    void rotationKeepsCountAndSize()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, messages);
        QFETCH(QStringList, files);
        QFETCH(int, linesInCurrent);

        Log::setLogFileName(m_file, count, size);
        for (int i = 0; i < messages; ++i)
            Log::logWrite(QStringLiteral("message-%1").arg(i));

        // The search goes up to .10, beyond the largest count in the table, so old files that
        // should have been dropped would be noticed.
        QCOMPARE(existingLogFiles(m_file), files);
        QCOMPARE(readLines(m_file).size(), linesInCurrent);
        // constLast needs a list that is not empty. The size check before it returns from the test
        // on a mismatch, and every row expects at least one line.
        QCOMPARE(readLines(m_file).constLast(), QStringLiteral("message-%1").arg(messages - 1));
        // Newest old file is .1, oldest the highest number.
        if (files.size() > 2) {
            // The number after the dash gives the age: in the first row .1 ends with message-7 and
            // .4 with message-1. At least three files are needed for .1 and the oldest to be
            // different ones.
            const int newest = readLines(m_file + ".1").constLast().section('-', 1).toInt();
            const int oldest = readLines(m_file + "." + files.constLast()).constLast().section('-', 1).toInt();
            QVERIFY(newest > oldest);
        }
        for (const QString &f : files) {
            // A file passes its limit by at most one message of 10 bytes. The bound means nothing
            // where files grow freely, and with a size of -5 it would be 5, less than a single
            // message.
            if (count >= 2 && size > 0)
                QVERIFY(QFileInfo(f == "log" ? m_file : m_file + "." + f).size() <= size + 10);
        }
    }

    // The size is compared before a line is written and without counting that line, and only a
    // file strictly above the limit is moved away.
    void fileOfExactlyMaxSizeIsNotRotated()
    {
        Log::setLogFileName(m_file, 3, 20);
        Log::logWrite(QStringLiteral("123456789")); // 10 bytes
        Log::logWrite(QStringLiteral("abcdefghi")); // 20 bytes: at the limit
        Log::logWrite(QStringLiteral("ABCDEFGHI")); // still appended
        QCOMPARE(existingLogFiles(m_file), QStringList{"log"});
        QCOMPARE(readLines(m_file).size(), 3);
        Log::logWrite(QStringLiteral("next")); // 30 > 20: rotated first
        QCOMPARE(existingLogFiles(m_file), (QStringList{"log", "1"}));
        QCOMPARE(readLines(m_file), QStringList{"next"});
    }

    void namingAnExistingFileStartsAFreshOne()
    {
        {
            // The inner scope closes the file, so its content is on disk before the log moves it.
            QFile old(m_file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old\n");
        }
        Log::setLogFileName(m_file, 3, 1000000);
        // Naming only moves the old file aside; the new one appears with the first line written.
        // This needs a count of at least two: with a count of zero the old file stays and is
        // appended to, as theLogIsPrivateAndKeptOpen relies on.
        QVERIFY(!QFile::exists(m_file));
        QCOMPARE(readLines(m_file + ".1"), QStringList{"old"});
        Log::logWrite(QStringLiteral("new"));
        QCOMPARE(readLines(m_file), QStringList{"new"});
    }

    // A link another local account plants where the log will be (the log
    // named in a shared directory) is never followed: not at the naming,
    // not after a size rotation, not when the file went away between
    // lines, not where a rotation moves a file to. The link's target is
    // neither made nor written; the lines go to a file of the log's own or
    // nowhere.
    void aLinkWhereTheLogGoesIsNeverFollowed_data()
    {
        // The text in this column selects the branch of the test. Anything other than naming,
        // rotation or removed runs the last branch, so a new case needs a branch of its own.
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("dangling link before the naming") << "naming" << false;
        QTest::newRow("link to a file before the naming") << "naming" << true;
        QTest::newRow("dangling link after a size rotation") << "rotation" << false;
        QTest::newRow("link to a file after a size rotation") << "rotation" << true;
        QTest::newRow("link once the file went away") << "removed" << false;
        QTest::newRow("link where a rotation moves the file") << "rotated-name" << true;
    }

    void aLinkWhereTheLogGoesIsNeverFollowed()
    {
        QFETCH(QString, when);
        QFETCH(bool, targetExists);
        // The target's name begins with "target-", which keeps it out of the search through the
        // log's own files at the end.
        const QString target = m_dir.filePath(QStringLiteral("target-%1").arg(QTest::currentDataTag()));
        QFile::remove(target);
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("theirs\n");
        }
        const QByteArray before = contentOf(target);
        // QFile::link does not replace an existing file, so the name must be free when this is
        // called. QVERIFY returns from the lambda only; a failure is recorded, but the test body
        // goes on.
        const auto plant = [&](const QString &at) { QVERIFY(QFile::link(target, at)); };

        if (when == QLatin1String("naming")) {
            plant(m_file);
            Log::setLogFileName(m_file, 3, 1000000);
            Log::logWrite(QStringLiteral("first"));
            Log::logWrite(QStringLiteral("second"));
        } else if (when == QLatin1String("rotation")) {
            Log::setLogFileName(m_file, 3, 1000000);
            Log::logWrite(QStringLiteral("line-0001"));
            // Rotating by hand moves the written file to .1 and frees the log's name for the link.
            // The next write then has to open a file where the link stands.
            Log::logRotate();
            plant(m_file);
            Log::logWrite(QStringLiteral("line-0002"));
            Log::logWrite(QStringLiteral("line-0003"));
        } else if (when == QLatin1String("removed")) {
            Log::setLogFileName(m_file, 3, 1000000);
            Log::logWrite(QStringLiteral("first"));
            // Removal takes away only the name; the log may still hold the open file. The second
            // message is therefore written while the name already leads elsewhere.
            QVERIFY(QFile::remove(m_file));
            plant(m_file);
            Log::logWrite(QStringLiteral("second"));
        } else {
            plant(m_file + QStringLiteral(".1"));
            // Each line is 10 bytes, above the limit of 5, so the second and third writes both
            // rotate, the first of them onto the name where the link stands.
            Log::setLogFileName(m_file, 3, 5);
            Log::logWrite(QStringLiteral("line-0001"));
            Log::logWrite(QStringLiteral("line-0002"));
            Log::logWrite(QStringLiteral("line-0003"));
        }

        // Existence is compared separately because contentOf gives the same empty result for a
        // missing target and an empty one.
        QCOMPARE(QFileInfo::exists(target), targetExists);
        QCOMPARE(contentOf(target), before);
        // What the log wrote is in regular files of its own.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::System)) {
            const QString path = m_dir.filePath(name);
            // The directory also holds files of earlier runs and the targets. Links are passed
            // over because reading one would show the target's own text, which is no sign that the
            // log copied it.
            if (!name.startsWith(QFileInfo(m_file).fileName()) || QFileInfo(path).isSymLink())
                continue;
            QVERIFY2(!contentOf(path).contains("theirs"), qPrintable(name));
        }
    }

    // The log file is the program's own (mode 0600 whatever the umask) and
    // stays open between lines: one descriptor, not one open per line.
    void theLogIsPrivateAndKeptOpen()
    {
        // This mask would leave an ordinarily created file at 0644, so finding 0600 shows that the
        // log sets the mode itself. The mask belongs to the whole process, so no check that could
        // return early stands before it is restored.
        const mode_t formerMask = ::umask(022);
        Log::setLogFileName(m_file, 3, 1000000);
        Log::logWrite(QStringLiteral("first"));
        ::umask(formerMask);
        struct stat st;
        // lstat describes the name itself and does not follow a link, so the check for a regular
        // file also rules out a link.
        QCOMPARE(::lstat(QFile::encodeName(m_file).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(descriptorsOn(m_file), 1);
        Log::logWrite(QStringLiteral("second"));
        QCOMPARE(descriptorsOn(m_file), 1);
        QCOMPARE(readLines(m_file), (QStringList{"first", "second"}));
        // A file the log finds in place (an older one, 0644) is made private.
        Log::setLogFileName(QString(), 0, 0);
        QCOMPARE(descriptorsOn(m_file), 0);
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                  | QFile::ReadOther));
        // The count of zero keeps the existing file in place. With three files it would be moved
        // to .1 and a new one created, and the change from 0644 to 0600 would not be tried.
        Log::setLogFileName(m_file, 0, 1000000);
        Log::logWrite(QStringLiteral("third"));
        QCOMPARE(::lstat(QFile::encodeName(m_file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(readLines(m_file), (QStringList{"first", "second", "third"}));
    }

    void emptyNameRemovesTheHandler()
    {
        Log::setLogFileName(m_file, 3, 1000000);
        // Count and size keep their usual values, so the empty name alone must cause the removal.
        // The log file is created only by a write, hence its absence after qDebug shows that
        // nothing reached the old handler.
        Log::setLogFileName(QString(), 3, 1000000);
        qDebug("after removal");
        QVERIFY(!QFile::exists(m_file));
    }

    void concurrentWritersKeepLinesWholeAndRotateOnce()
    {
        // A line here is at most 58 bytes, so a file takes at least 35 lines before it passes
        // 2000. The 800 lines need at most 23 files, well below 50, so none is dropped and any
        // missing line is a real loss.
        Log::setLogFileName(m_file, 50, 2000);
        logLevel = Log::Default;
        const int threads = 4;
        const int perThread = 200;
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run. perThread needs no capture only as long as it is a constant.
            workers << QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    ZV_LOG(Log::Messages) << "Tst::Worker" << t << "line" << i;
            });
            workers.last()->start();
        }
        for (QThread *w : workers) {
            // All workers must have finished before the files are read, or the line count would be
            // taken too early.
            QVERIFY(w->wait());
            delete w;
        }
        QStringList all = readLines(m_file);
        for (int k = 1; k < 50; ++k)
            all += readLines(QStringLiteral("%1.%2").arg(m_file).arg(k));
        QCOMPARE(all.size(), threads * perThread);
        // The pattern is anchored at both ends, so a line cut short or run together with another
        // fails. The single digit for the worker limits the test to ten threads.
        const QRegularExpression whole(QStringLiteral("^\"[^\"]+ \\[Messages\\]\" Tst::Worker \\d line \\d+$"));
        for (const QString &line : qAsConst(all))
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

    void standardErrorCopyAndSilentMode_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("copied") << false << false;
        QTest::newRow("silent") << true << false;
        QTest::newRow("fatal aborts") << false << true;
        QTest::newRow("fatal aborts when silent") << true << true;
    }

    // A fatal message aborts the process that sends it, so the messages come from a helper program
    // that must lie in the same directory as this test.
    void standardErrorCopyAndSilentMode()
    {
        QFETCH(bool, silent);
        QFETCH(bool, fatal);
        QStringList args{m_file, silent ? "1" : "0"};
        if (fatal)
            args << "fatal";
        QProcess probe;
        probe.start(QCoreApplication::applicationDirPath() + "/logprobe", args);
        QVERIFY(probe.waitForFinished(60000));
        // Both directions are checked: the fatal rows must end in a crash, and the others must
        // not.
        QCOMPARE(probe.exitStatus() == QProcess::CrashExit, fatal);
        if (!fatal)
            QCOMPARE(probe.exitCode(), 0);

        const QStringList lines = readLines(m_file);
        // The third line in the fatal rows shows that the message reaches the file before the
        // process aborts.
        QCOMPARE(lines.size(), fatal ? 3 : 2);
        QVERIFY(lines.at(0).endsWith(QStringLiteral("[Messages]\" Probe::A message \"Значение\"")));
        // A message sent without ZV_LOG has no time or level in the file, whereas the copy on
        // standard error starts with its type.
        QCOMPARE(lines.at(1), QStringLiteral("a warning"));

        const QString err = QString::fromUtf8(probe.readAllStandardError());
        if (silent) {
            QVERIFY2(!err.contains("Probe::A message") && !err.contains("a warning"), qPrintable(err));
        } else {
            // The copy holds several lines, so the multiline option is needed for ^ to match at
            // the start of each one and not only at the start of the text.
            QVERIFY2(err.contains(QRegularExpression("^Debug: \"[^\"]+ \\[Messages\\]\" Probe::A message",
                                                     QRegularExpression::MultilineOption)),
                     qPrintable(err));
            QVERIFY2(err.contains(QRegularExpression("^Warning: a warning", QRegularExpression::MultilineOption)),
                     qPrintable(err));
            if (fatal)
                QVERIFY2(err.contains("Fatal: a fatal message"), qPrintable(err));
        }
    }

    // The levels of all named parts are joined by OR: 0x00040000 and 0x00010000 give 0x00050000.
    // An empty part, as between two adjacent bars, is skipped, but a part of blanks counts as an
    // unknown name. One unknown name makes the whole result -1, whatever the other parts say.
    void levelNamesConvertBothWays_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("level");

        QTest::newRow("one") << "Messages" << 0x00040000;
        QTest::newRow("blanks and double bar") << "  Messages ||  ErrorMessages " << 0x00050000;
        QTest::newRow("composite key") << "Default" << 0x000f0000;
        QTest::newRow("refined includes coarse") << "QueriesBinds" << 0x00200003;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("unknown name gives all bits") << "Messages | Nonsense" << -1;
        QTest::newRow("blank-only part is a bad name") << "Messages | | " << -1;
        QTest::newRow("case matters") << "messages" << -1;
        QTest::newRow("class-qualified name is no key") << "Messages | Log::ErrorMessages" << -1;
    }

    void levelNamesConvertBothWays()
    {
        QFETCH(QString, names);
        QFETCH(int, level);
        QCOMPARE(Log::logLevelFromLogLevels(names), level);
    }

    // A name is listed only when all its bits are in the level. The bit of value 2 alone completes
    // no key, and its absence from the maximum is why QueriesBinds is missing there. Default is
    // not listed for its own value; the four levels that make it up are.
    void levelToNames_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("names");

        QTest::newRow("zero") << 0 << "Force";
        QTest::newRow("default")
            << 0x000f0000 << "ErrorMessages | AppMessages | Messages | SecurityMessages";
        QTest::newRow("refined") << 0x00200003 << "Queries | QueriesShortBinds | QueriesBinds";
        QTest::newRow("maximum")
            << 0x0fff3ffd
            << "ErrorMessages | AppMessages | Messages | SecurityMessages | MetaQueries | Queries | "
               "QueriesShortBinds | QueriesExecution | Scripts | ScriptsTexts | Objects | ObjectsData | "
               "ObjectsErrors | Net | NetError | NetCommands";
        QTest::newRow("no key contained") << 0x00000002 << "";
    }

    // The way back is tried only where it can succeed: 0x00000002 gives an empty text, which would
    // read as 0.
    void levelToNames()
    {
        QFETCH(int, level);
        QFETCH(QString, names);
        QCOMPARE(Log::logLevelsFromLogLevel(level), names);
        // A level made of whole keys comes back; Maximum holds bits no key names.
        if (level != 0 && !names.isEmpty() && level != Log::Maximum)
            QCOMPARE(Log::logLevelFromLogLevels(names), level);
    }

    // Text that cannot be read gives 0, the same as a valid zero. 0x80000000 is 2147483648, one
    // above the largest int, and so counts as unreadable.
    void hexConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::newRow("prefixed") << "0x00040000" << 262144;
        QTest::newRow("bare digits") << "40000" << 262144;
        QTest::newRow("not hexadecimal") << "0xzz" << 0;
        QTest::newRow("above int range") << "0x80000000" << 0;
    }

    void hexConversions()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QCOMPARE(Log::logLevelFromHex(text), level);
    }

    void hexText()
    {
        // The text is padded to eight digits, and a negative level is shown by its bit pattern,
        // without a minus sign.
        QCOMPARE(Log::logLevelToHex(983040), QStringLiteral("0x000f0000"));
        QCOMPARE(Log::logLevelToHex(-1), QStringLiteral("0xffffffff"));
        QCOMPARE(Log::levelName(Log::Force), QStringLiteral("Force"));
        // levelName knows single levels only; a combination such as this one gives an empty
        // string, while logLevelsFromLogLevel would list its parts.
        QCOMPARE(Log::levelName(0x00050000), QString());
    }
};

// The guiless main creates a QCoreApplication, which applicationDirPath needs, and requires no
// display. The moc file is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TstLog)
#include "tst_log.moc"
