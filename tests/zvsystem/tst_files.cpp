/*
 * Runs the file, directory and temporary-path helpers of SystemUtils against real files and checks
 * what is left on disk: content, modes, links and directory listings. One SystemUtils object and
 * the global project settings are shared by the tests, which Qt Test runs in the order of their
 * declaration, so a test that changes the temporary base, its subdirectory name, the umask or the
 * environment puts it back for those after it. What happens when a process ends can't be seen from
 * inside it; those tests start tmpdirprobe, read the directory path it prints and look at the disk
 * afterwards. Slots ending in _data feed the test of the same name, which runs once for each row.
 */
#include <QtTest>

#include "fulldisk.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>

#include <sys/stat.h>

namespace {

// Makes or overwrites a file, missing parent directories included, without going through the
// helpers under test. A failed QVERIFY here returns from touch() only: the failure is recorded,
// but the calling test runs on.
void touch(const QString &path, const QByteArray &content = "x")
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// A file that can't be opened reads as "<missing>" rather than as empty bytes, so a comparison
// tells a lost file from one that was emptied.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TstFiles : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, so the last directory and the ticket set in one test are still there in
    // the next.
    SystemUtils m_utils;
    // The configured temporary base; the process's own directory is made below it. QTemporaryDir
    // removes it with its content when the test object goes.
    QTemporaryDir m_configuredTmp;
    // Scratch space outside the temporary base, where the usual file modes are expected. Its
    // content stays from test to test, so each test uses names of its own.
    QTemporaryDir m_work;

    // Builds a path only; nothing is made on disk.
    QString work(const QString &rel) const { return m_work.filePath(rel); }

private slots:
    // Qt Test calls this before the first test. The base set here is what later tests restore
    // after trying another, and the archive extension is read back in lastDirectoryAndNames().
    void initTestCase()
    {
        QVERIFY(m_configuredTmp.isValid());
        QVERIFY(m_work.isValid());
        globalProjectSettings.setTemporaryDir(m_configuredTmp.path(), false);
        globalProjectSettings.setArchiveExtension("sql");
    }

    // The whole-file writers a script and the program use, on a disk that
    // takes no more bytes: false, and the file they were to replace (or
    // append to) as it was; a new file not left behind.
    void wholeFilesOnAFullDisk()
    {
        FullDisk disk;
        // Where such a disk can't be had, the test is skipped with the reason and does not count
        // as failed.
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString old = disk.filePath(QStringLiteral("old.txt"));
        const QString source = work(QStringLiteral("source.txt"));
        // Both files must exist before fill(), as there is no room afterwards. The source lies on
        // the ordinary disk, so a failing copy fails at writing and not at reading.
        touch(old, "seventeen bytes!!");
        touch(source, QByteArray(789, 's'));
        QVERIFY(disk.fill());
        const QByteArray text(789, 'n');
        QVERIFY(!m_utils.writeDataToFile(old, text));
        QVERIFY(!m_utils.writeTextToFile(old, QString::fromLatin1(text)));
        // The last page of the file has room for 789 bytes, not for 8,000.
        QVERIFY(!m_utils.appendDataToFile(old, QByteArray(8000, 'a')));
        QVERIFY(!m_utils.copyFile(source, old, true));
        // One comparison serves the four failed calls above: a truncation or a partial write by
        // any of them would show here, since none of them may put the 17 bytes back.
        QCOMPARE(contentOf(old), QByteArray("seventeen bytes!!"));
        QVERIFY(!m_utils.writeDataToFile(disk.filePath(QStringLiteral("new.txt")), text));
        QVERIFY(!m_utils.copyFile(source, disk.filePath(QStringLiteral("copy.txt")), true));
        // The full listing catches more than new.txt and copy.txt: a helper file left by a failed
        // write under another name would show as well.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("old.txt")});
    }

    // The program's own files in the user's directory are this account's
    // only; a file a user or a script names elsewhere gets the usual mode.
    void ownFilesAreOwnerOnly()
    {
        // Test mode moves the QStandardPaths locations aside, so the account's real application
        // data is neither read nor changed.
        QStandardPaths::setTestModeEnabled(true);
        m_utils.setUserAppLocalDataDirPath(QStringLiteral("zvtest-files"), QStringLiteral("own"));
        const QString dir = m_utils.getUserAppLocalDataDirPath(true);
        QVERIFY(!dir.isEmpty());
        // With 022 an ordinary new file gets 0666 & ~022 = 0644; under the umask of the calling
        // shell the expected mode could differ.
        const mode_t before = ::umask(022);
        const QString own = dir + QStringLiteral("/hints.json");
        const QString elsewhere = work(QStringLiteral("export.txt"));
        // The results are kept and checked only after the umask is back: a failing QVERIFY returns
        // at once, and the changed umask would then hold for the rest of the process.
        const bool ownWritten = m_utils.writeTextToFile(own, QStringLiteral("{}"));
        const bool elsewhereWritten = m_utils.writeTextToFile(elsewhere, QStringLiteral("x"));
        ::umask(before);
        QVERIFY(ownWritten && elsewhereWritten);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(own).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QVERIFY(::stat(QFile::encodeName(elsewhere).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
        QDir(dir).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
    }

    // Follows one file through append, read, overwrite and read again, then takes the edge cases:
    // an unknown codec, a missing parent, another encoding, a missing file and an empty one.
    void wholeFiles()
    {
        const QString nested = work("a/b/c.txt");
        // Neither the file nor a/b exists yet: appending makes both. The second append then has to
        // add to the text and not replace it.
        QVERIFY(m_utils.appendTextToFile(nested, "один"));
        QVERIFY(m_utils.appendTextToFile(nested, " два"));
        QCOMPARE(m_utils.readTextFromFile(nested), QStringLiteral("один два"));
        QVERIFY(m_utils.writeTextToFile(nested, "заново"));
        // A codec name that Qt doesn't know must not lose the text; it still reads as it was
        // written.
        QCOMPARE(m_utils.readTextFromFile(nested, "no-such-codec"), QStringLiteral("заново"));
        // With false as the third argument missing parents are not made, so the write fails.
        QVERIFY(!m_utils.writeDataToFile(work("missing/dir/f"), "x", false));

        // The bytes are made with QTextCodec directly, so the reading side is checked against Qt
        // and not against the helper's own writer.
        QVERIFY(m_utils.writeDataToFile(work("cp1251.txt"), QTextCodec::codecForName("Windows-1251")->fromUnicode("Привет")));
        QCOMPARE(m_utils.readTextFromFile(work("cp1251.txt"), "Windows-1251"), QStringLiteral("Привет"));

        // -1 stands for a file that isn't there and 0 for an empty one. Reading data can't tell
        // the two apart, as a missing file gives empty bytes too.
        QCOMPARE(m_utils.calculateFileSize(work("nothing")), qint64(-1));
        QVERIFY(m_utils.writeDataToFile(work("empty"), QByteArray()));
        QCOMPARE(m_utils.calculateFileSize(work("empty")), qint64(0));
        QVERIFY(m_utils.readDataFromFile(work("nothing")).isEmpty());
    }

    // The return value and the content are checked after each kind of copy, because a copy may
    // report failure and still have touched the target.
    void copyingAndRenamingFiles()
    {
        const QString source = work("copy/src.txt");
        touch(source, "source");
        // Copying a file onto itself counts as success and leaves it alone; removing the "existing
        // target" first would destroy the source.
        QVERIFY(m_utils.copyFile(source, source));
        QCOMPARE(contentOf(source), QByteArray("source"));

        const QString target = work("copy/deep/er/dst.txt");
        QVERIFY(m_utils.copyFile(source, target));
        QCOMPARE(contentOf(target), QByteArray("source"));
        // The source gets new content first, so a copy that ignores the false below would be seen
        // in the target.
        touch(source, "changed");
        QVERIFY(!m_utils.copyFile(source, target, false));
        QCOMPARE(contentOf(target), QByteArray("source"));
        QVERIFY(m_utils.copyFile(source, target, true));
        QCOMPARE(contentOf(target), QByteArray("changed"));
        QVERIFY(!m_utils.copyFile(work("copy/none"), target));

        // The directory copy/moved doesn't exist yet, so the rename has to make it. The outcome is
        // read from the disk: old name gone, content under the new one.
        m_utils.renameFile(source, work("copy/moved/src.txt"));
        QVERIFY(!QFile::exists(source));
        QCOMPARE(contentOf(work("copy/moved/src.txt")), QByteArray("changed"));
    }

    // The same file under another spelling of its path (a "." or ".."
    // step, a linked directory) is still the file itself: copying or
    // renaming onto it must not remove it first as an existing target.
    void aFileOntoItselfByAnotherNameStays_data()
    {
        // Paths relative to m_work, each leading to the same self/file.txt.
        QTest::addColumn<QString>("otherName");
        QTest::newRow("dot step") << QStringLiteral("self/./file.txt");
        QTest::newRow("parent step") << QStringLiteral("self/sub/../file.txt");
        QTest::newRow("linked directory") << QStringLiteral("selflink/file.txt");
    }

    void aFileOntoItselfByAnotherNameStays()
    {
        QFETCH(QString, otherName);
        const QString file = work("self/file.txt");
        touch(file, "kept");
        // The step through self/sub/.. is resolved by the file system, which needs the directory
        // sub to exist.
        QVERIFY(QDir().mkpath(work("self/sub")));
        // The link is left over from the row before, and QFile::link() fails on a name that is
        // taken. This removes the link itself, not the directory it leads to; on the first row
        // there is nothing to remove.
        QFile::remove(work("selflink"));
        QVERIFY(QFile::link(work("self"), work("selflink")));

        // Both directions are tried, since the plain name and the other spelling may each be the
        // source or the target.
        QVERIFY(m_utils.copyFile(file, work(otherName)));
        QCOMPARE(contentOf(file), QByteArray("kept"));
        QVERIFY(m_utils.copyFile(work(otherName), file));
        QCOMPARE(contentOf(file), QByteArray("kept"));

        m_utils.renameFile(file, work(otherName));
        QCOMPARE(contentOf(file), QByteArray("kept"));
        m_utils.renameFile(work(otherName), file);
        QCOMPARE(contentOf(file), QByteArray("kept"));

        // A tree copied onto itself under another name copies each file onto itself.
        m_utils.copyDir(work("self"), work(QFileInfo(otherName).path()));
        // For the three rows the target directory above was self/., self/sub/.. and selflink, each
        // of them self again.
        QCOMPARE(contentOf(file), QByteArray("kept"));
    }

    // Copies a tree over one that partly exists, removes the original and then tries the calls
    // that make and rename directories.
    void directoryTrees()
    {
        const QString tree = work("tree");
        touch(tree + "/f1", "1");
        // A directory listing leaves out dot files unless QDir::Hidden is asked for; a copy
        // without it would lose this file, and a removal would find the directory not empty.
        touch(tree + "/sub/.hidden", "h");
        touch(tree + "/sub/deeper/f2", "2");
        // A read-only file must not stop the copy, nor the removal of the tree further down.
        QFile::setPermissions(tree + "/sub/deeper/f2", QFile::ReadOwner);

        const QString copy = work("treecopy");
        // The target already holds an f1: copyDir() merges into an existing directory and replaces
        // files of the same name.
        touch(copy + "/f1", "old");
        m_utils.copyDir(tree, copy);
        QCOMPARE(contentOf(copy + "/f1"), QByteArray("1"));
        QCOMPARE(contentOf(copy + "/sub/.hidden"), QByteArray("h"));
        QCOMPARE(contentOf(copy + "/sub/deeper/f2"), QByteArray("2"));

        QVERIFY(m_utils.removeDir(tree));
        QVERIFY(!QFileInfo::exists(tree));
        // Removing a directory that isn't there is reported as false, not as done.
        QVERIFY(!m_utils.removeDir(tree));

        // prepareDir() makes the last step of a path only and fails without its parent, but takes
        // an existing directory as success. makeDirPath() makes the parents as well.
        QVERIFY(!m_utils.prepareDir(work("no/parent")));
        QVERIFY(m_utils.prepareDir(work("one")));
        QVERIFY(m_utils.prepareDir(work("one")));
        QVERIFY(m_utils.makeDirPath(work("no/parent")));

        m_utils.renameDir(work("one"), work("two"));
        QVERIFY(QFileInfo(work("two")).isDir());
    }

    // Links to directories are copied as links. Followed, "loop" would lead back into the tree
    // without end, and "outside" would pull foreign files into the copy.
    void copyingATreeKeepsLinkedDirectoriesAsLinks()
    {
        QTemporaryDir outside;
        touch(outside.filePath("precious.txt"), "keep");
        const QString tree = work("linkedtree");
        touch(tree + "/own.txt", "own");
        // A link to the tree itself, one to a directory outside it.
        QVERIFY(QFile::link(QStringLiteral("."), tree + "/loop"));
        QVERIFY(QFile::link(outside.path(), tree + "/outside"));

        const QString copy = work("linkedcopy");
        m_utils.copyDir(tree, copy);
        QCOMPARE(contentOf(copy + "/own.txt"), QByteArray("own"));
        for (const char *name : {"loop", "outside"}) {
            const QFileInfo link(copy + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(link.isSymLink(), name);
        }
        // The loop link was made with the relative target ".", so in the copy it has to lead to
        // the copy. If it had been turned into an absolute path, it would still lead to the
        // original tree.
        QCOMPARE(QFileInfo(copy + "/loop").symLinkTarget(), QFileInfo(copy).absoluteFilePath());
        QCOMPARE(QFileInfo(copy + "/outside").symLinkTarget(), QFileInfo(outside.path()).absoluteFilePath());
        QCOMPARE(contentOf(outside.filePath("precious.txt")), QByteArray("keep"));
        // Removing either tree drops the links, not what they lead to; the file outside is read
        // once more below.
        QVERIFY(m_utils.removeDir(copy));
        QVERIFY(m_utils.removeDir(tree));
        QCOMPARE(contentOf(outside.filePath("precious.txt")), QByteArray("keep"));
    }

    void removingATreeLeavesLinkedDirectoriesAlone()
    {
        QTemporaryDir outside;
        touch(outside.filePath("precious.txt"), "keep");
        const QString tree = work("links");
        touch(tree + "/own.txt");
        QVERIFY(QFile::link(outside.path(), tree + "/linked-dir"));
        QVERIFY(QFile::link(outside.filePath("precious.txt"), tree + "/linked-file"));

        // Removal has to unlink the two links and not descend through them or change what they
        // point to.
        QVERIFY(m_utils.removeDir(tree));
        QVERIFY(!QFileInfo::exists(tree));
        QCOMPARE(contentOf(outside.filePath("precious.txt")), QByteArray("keep"));
        // A removal that loosens permissions before deleting would reach the outside file through
        // linked-file. No write permission for others shows that it didn't.
        QCOMPARE(QFileInfo(outside.filePath("precious.txt")).permissions() & QFile::WriteOther, QFile::Permissions());
    }

    void goingUp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        QTest::newRow("one level") << "/a/b/c" << 1 << "/a/b";
        // Five steps up from a path two levels deep end at "/" and not in an empty path.
        QTest::newRow("stops at the root") << "/a/b" << 5 << "/";
        // The trailing slash is no level of its own: one step from /a/b/ gives /a, not /a/b.
        QTest::newRow("trailing slash") << "/a/b/" << 1 << "/a";
        QTest::newRow("empty") << "" << 1 << "";
        QTest::newRow("no move") << "/a/b" << 0 << "/a/b";
    }
    void goingUp()
    {
        QFETCH(QString, path);
        QFETCH(int, count);
        QFETCH(QString, result);
        QCOMPARE(m_utils.cdUpDir(path, count), result);
    }

    // getTmpDir(false) gives the base alone; getTmpDir() makes the process's directory below it
    // once and gives the same one on later calls.
    void temporaryDirectoryIsSharedByTheProcess()
    {
        const QString base = m_configuredTmp.path();
        QCOMPARE(m_utils.getTmpDir(false), base);
        const QString first = m_utils.getTmpDir();
        QCOMPARE(m_utils.getTmpDir(), first);
        QCOMPARE(QFileInfo(first).absolutePath(), base);
        QCOMPARE(QFileInfo(first).fileName().size(), 8);
        QVERIFY(QFileInfo(first).isDir());
        // The generated name is stored in the global settings, which is how other tests can save
        // it, clear it and set it again.
        QCOMPARE(globalProjectSettings.getTemporarySubDir(), QFileInfo(first).fileName());

        // With true the system's temporary directory is used even though a base is given; an empty
        // base, tried next, leads there too.
        globalProjectSettings.setTemporaryDir(base, true);
        QCOMPARE(m_utils.getTmpDir(false), QDir::tempPath());
        globalProjectSettings.setTemporaryDir(QString(), false);
        QCOMPARE(m_utils.getTmpDir(false), QDir::tempPath());
        // The following tests build their paths on this base.
        globalProjectSettings.setTemporaryDir(base, false);
        QCOMPARE(m_utils.getTemporaryDir(), base);
    }

    // A configured base that does not exist yet, parents and all, is made
    // with the process's directory below it, so the temporary files have a
    // place (docs/zvsystem.md "A missing temporary base").
    void missingTemporaryBaseIsMade()
    {
        // Saved so that the tests after this one get the same process directory back.
        const QString kept = globalProjectSettings.getTemporarySubDir();
        const QString base = work("missing/a/b");
        QVERIFY(!QFileInfo::exists(work("missing")));
        globalProjectSettings.setTemporaryDir(base, false);
        // An empty name makes the next getTmpDir() generate a new one; the old name would be used
        // again below the new base.
        globalProjectSettings.setTemporarySubDir(QString());
        const QString tmp = m_utils.getTmpDir();
        const QString name = globalProjectSettings.getTemporarySubDir();
        const bool written = m_utils.writeDataToFile(m_utils.generateTmpPath("x.txt"), "x");
        // The settings go back before the first comparison, because a failing one leaves the
        // function at once. Everything that depends on the new base has been read by then.
        globalProjectSettings.setTemporaryDir(m_configuredTmp.path(), false);
        globalProjectSettings.setTemporarySubDir(kept);

        QCOMPARE(name.size(), 8);
        QCOMPARE(tmp, base + QLatin1Char('/') + name);
        QVERIFY(QFileInfo(tmp).isDir());
        // In Qt's permission flags 0x7700 is read, write and execute for the owner and the current
        // user, with nothing for group and others: 0700 in octal.
        QCOMPARE(QFileInfo(tmp).permissions(), QFileDevice::Permissions(0x7700));
        QVERIFY(written);
    }

    // The process's temporary directory and what the platform writes into
    // it belong to this account only, whatever the umask; a name set
    // beforehand that is a symbolic link is not used.
    void temporaryDirectoryIsPrivate()
    {
        // lstat() doesn't follow links, so a link is judged by itself and not by its target. A
        // path that can't be examined gives -1, which equals no mode.
        auto mode = [](const QString &path) {
            struct stat st;
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // Under 022 a plain mkdir() would give 0755 and a new file 0644, so the 0700 and 0600
        // expected below can't come from the umask.
        const mode_t before = ::umask(022);
        const QString kept = globalProjectSettings.getTemporarySubDir();
        // Starts from a new, empty process directory; the name report1.txt expected further down
        // depends on it.
        globalProjectSettings.setTemporarySubDir(QString());
        const QString tmp = m_utils.getTmpDir();
        QCOMPARE(mode(tmp), 0700);
        QVERIFY(m_utils.writeDataToFile(tmp + "/plain.txt", "secret"));
        QCOMPARE(mode(tmp + "/plain.txt"), 0600);
        // Both missing parents are made by this call, and each must be private, not just the last
        // one.
        QVERIFY(m_utils.appendDataToFile(tmp + "/a/b/appended.txt", "secret", true));
        QCOMPARE(mode(tmp + "/a"), 0700);
        QCOMPARE(mode(tmp + "/a/b"), 0700);
        QCOMPARE(mode(tmp + "/a/b/appended.txt"), 0600);
        QVERIFY(m_utils.writeTextToFile(m_utils.generateTmpPath("report@.txt"), "secret"));
        QCOMPARE(mode(tmp + "/report1.txt"), 0600);
        const QString job = m_utils.makeUniqueTempDir();
        QCOMPARE(mode(job), 0700);
        // Outside it the umask decides, as before.
        QVERIFY(m_utils.writeDataToFile(work("public.txt"), "x"));
        QCOMPARE(mode(work("public.txt")), 0644);

        // A name of this account's own directory with a wide mode is narrowed.
        QVERIFY(QDir().mkdir(m_configuredTmp.filePath("widened")));
        // 0x7755 is 0755 in octal: group and others may enter and list the directory until
        // getTmpDir() takes it over.
        QVERIFY(QFile::setPermissions(m_configuredTmp.filePath("widened"), QFileDevice::Permissions(0x7755)));
        globalProjectSettings.setTemporarySubDir("widened");
        QCOMPARE(m_utils.getTmpDir(), m_configuredTmp.filePath("widened"));
        QCOMPARE(mode(m_configuredTmp.filePath("widened")), 0700);
        // A name that is a symbolic link (to a directory others may use) is
        // replaced by a directory made here.
        QVERIFY(QDir().mkdir(work("elsewhere")));
        QVERIFY(QFile::link(work("elsewhere"), m_configuredTmp.filePath("linked")));
        globalProjectSettings.setTemporarySubDir("linked");
        const QString replaced = m_utils.getTmpDir();
        // The returned path must have another name than the link, but still lie directly below the
        // configured base.
        QVERIFY2(replaced != m_configuredTmp.filePath("linked"), qPrintable(replaced));
        QCOMPARE(QFileInfo(replaced).absolutePath(), m_configuredTmp.path());
        QCOMPARE(mode(replaced), 0700);
        QVERIFY(m_utils.writeDataToFile(m_utils.generateTmpPath("x.txt"), "secret"));
        // The write just above went through generateTmpPath(); had it followed the link, x.txt
        // would now be in this directory.
        QVERIFY(QDir(work("elsewhere")).isEmpty());

        // The tests that follow go on with the directory they had before.
        globalProjectSettings.setTemporarySubDir(kept);
        ::umask(before);
    }

    void temporaryFileNames()
    {
        const QString tmp = m_utils.getTmpDir();
        // Only the file name of the given path is used, even for a path with a drive letter. The @
        // becomes the first number whose file doesn't exist yet, here 1.
        QCOMPARE(m_utils.generateTmpPath("C:/in/report@.xlsx"), tmp + "/report1.xlsx");
        touch(tmp + "/report1.xlsx");
        // report1.xlsx now exists, so the number goes on to 2. Backslashes separate directories
        // just as slashes do.
        QCOMPARE(m_utils.generateTmpPath("C:\\in\\report@.xlsx"), tmp + "/report2.xlsx");
        // The second argument goes both ways: it names the subdirectory on the way in and holds
        // its full path on the way out.
        QString subDir = "x";
        QCOMPARE(m_utils.generateTmpPath("/in/report.xlsx", subDir), tmp + "/x/report.xlsx");
        QCOMPARE(subDir, tmp + "/x");
        QString none;
        // false leaves out the process's directory, and an empty subdirectory name adds nothing,
        // so file and returned directory are those of the configured base.
        QCOMPARE(m_utils.generateTmpPath("r.txt", none, false), m_configuredTmp.path() + "/r.txt");
        QCOMPARE(none, m_configuredTmp.path());
    }

    void uniqueTemporaryDirectories()
    {
        const QString tmp = m_utils.getTmpDir();
        const QString job = m_utils.makeUniqueTempDir();
        QVERIFY(job.startsWith(tmp + "/_"));
        // The 2 is the slash and the underscore checked above; the generated part takes the other
        // 36 characters.
        QCOMPARE(job.size(), tmp.size() + 2 + 36);
        QVERIFY(QFileInfo(job).isDir());
        // With a file in a nested directory the removal has to be recursive to succeed.
        touch(job + "/inside/file");
        QVERIFY(m_utils.killUniqueTempDir(job));
        QVERIFY(!QFileInfo::exists(job));
    }

    void onlyDirectoriesBelowTheTemporaryOneAreKilled_data()
    {
        // SUB and OUT are placeholders the test fills in, as the directory names are known only at
        // run time.
        QTest::addColumn<QString>("victim"); // relative to the configured base
        QTest::newRow("outside") << "../OUT";
        // Row by row: a path with no part of the process's directory in it, one that begins with
        // that directory but leaves it through "..", and one whose name merely begins with the
        // same letters. The last two would pass a plain comparison of prefixes.
        QTest::newRow("leaving through ..") << "SUB/../../OUT";
        QTest::newRow("sibling with the same prefix") << "SUBsibling";
    }
    void onlyDirectoriesBelowTheTemporaryOneAreKilled()
    {
        QFETCH(QString, victim);
        const QString sub = QFileInfo(m_utils.getTmpDir()).fileName();
        victim.replace("SUB", sub);
        // With a base /tmp/b and a process directory s, the second row becomes
        // /tmp/b/s/../../b-outside, which is /tmp/b-outside.
        victim.replace("OUT", QFileInfo(m_configuredTmp.path()).fileName() + "-outside");
        const QString path = m_configuredTmp.path() + "/" + victim;
        touch(path + "/keep");
        QVERIFY(!m_utils.killUniqueTempDir(path));
        QVERIFY(QFileInfo::exists(path + "/keep"));
        // In two of the rows the victim lies beside the base, where the base's QTemporaryDir
        // doesn't clean up.
        QDir(path).removeRecursively();
    }

    // A link standing inside the temporary directory points out of it: the
    // directory it leads to is outside, and is neither emptied nor removed.
    void linksOutOfTheTemporaryDirectoryAreNotFollowed_data()
    {
        QTest::addColumn<QString>("link");   // made inside the temporary directory, pointing to OUT
        QTest::addColumn<QString>("victim"); // given to killUniqueTempDir
        QTest::addColumn<QString>("precious"); // relative to OUT
        QTest::newRow("the job itself is a link") << "job" << "job" << "precious.txt";
        QTest::newRow("a linked parent") << "via" << "via/job" << "job/precious.txt";
    }
    void linksOutOfTheTemporaryDirectoryAreNotFollowed()
    {
        QFETCH(QString, link);
        QFETCH(QString, victim);
        QFETCH(QString, precious);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        touch(out.filePath(precious), "keep me");
        const QString tmp = m_utils.getTmpDir();
        const QString linkPath = tmp + "/" + link;
        QVERIFY(QFile::link(out.path(), linkPath));
        // A failing check returns early, so the link is dropped by a guard. Left in place it would
        // stand in the shared process directory during later tests.
        const auto dropLink = qScopeGuard([linkPath] { QFile::remove(linkPath); });

        // Refusing is not enough: the content behind the link and the link itself must both still
        // be there.
        QVERIFY(!m_utils.killUniqueTempDir(tmp + "/" + victim));
        QCOMPARE(contentOf(out.filePath(precious)), QByteArray("keep me"));
        QVERIFY(QFileInfo(linkPath).isSymLink());
    }

    // The process's own temporary directory, with what was written there
    // (report data among it), goes when the process ends normally; a
    // directory the process found under a name set beforehand is not its
    // own and stays, and a forked child's end leaves its parent's.
    void processDirectoryGoesAtNormalEnd_data()
    {
        // Passed to tmpdirprobe as its second argument, which decides how the process ends.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("presetName"); // "" for a generated name
        QTest::addColumn<bool>("presetExists");
        QTest::addColumn<bool>("gone");
        QTest::newRow("returned from main") << "return" << "" << false << true;
        QTest::newRow("exit() below main") << "exit" << "" << false << true;
        QTest::newRow("after a forked child's exit()") << "fork" << "" << false << true;
        QTest::newRow("used under two bases") << "rebase" << "" << false << true;
        QTest::newRow("a name set beforehand, made here") << "return" << "given" << false << true;
        QTest::newRow("a name set beforehand, found there") << "return" << "given" << true << false;
    }
    // Starts the probe on a base of its own, waits for its end and compares what is left below the
    // base with what the row expects.
    void processDirectoryGoesAtNormalEnd()
    {
        QFETCH(QString, how);
        QFETCH(QString, presetName);
        QFETCH(bool, presetExists);
        QFETCH(bool, gone);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        if (presetExists) {
            QVERIFY(QDir().mkdir(base.filePath(presetName)));
            QVERIFY(QFile::setPermissions(base.filePath(presetName), QFileDevice::Permissions(0x7700)));
            // A file that was there before the probe started shows whether the directory was
            // emptied, which its mere existence would not.
            touch(base.filePath(presetName + "/theirs.txt"), "another process's");
        }
        QProcess probe;
        QStringList args{base.path(), how};
        if (!presetName.isEmpty())
            args << presetName;
        // The probe is looked for beside the test program, so both have to be built into the same
        // directory.
        probe.start(QCoreApplication::applicationDirPath() + "/tmpdirprobe", args);
        QVERIFY(probe.waitForFinished(30000));
        // Tells a crash from an ordinary end; the exit code below then rules out the probe's own
        // failures, such as 3 for a file it couldn't write.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // The first line is the process's directory. A second one follows for "fork" (kept or
        // gone) and for "rebase" (the directory below the second base).
        const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n');
        const QString dir = lines.value(0);
        QCOMPARE(QFileInfo(dir).absolutePath(), base.path());
        if (!presetName.isEmpty())
            QCOMPARE(QFileInfo(dir).fileName(), presetName);
        if (how == "fork")
            QCOMPARE(lines.value(1), QStringLiteral("kept"));
        // What the base may still hold: nothing, or the directory that was found there.
        QStringList left = gone ? QStringList() : QStringList{QFileInfo(dir).fileName()};
        if (how == "rebase") {
            // The probe had a directory below each base and both must go. The new base "second"
            // isn't one of them, so it stays as the single entry.
            QCOMPARE(QFileInfo(lines.value(1)).absolutePath(), base.filePath("second"));
            QVERIFY(!QFileInfo::exists(lines.value(1)));
            left = QStringList{"second"};
        }
        QCOMPARE(QFileInfo::exists(dir), !gone);
        if (!gone) {
            // In a directory that was only found, even the probe's own report stays beside the
            // file that was there before.
            QVERIFY(QFileInfo::exists(dir + "/report.txt"));
            QCOMPARE(contentOf(dir + "/theirs.txt"), QByteArray("another process's"));
        }
        // Nothing else under the base is touched.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), left);
    }

    // What stands at the directory's place when the process ends is not
    // the directory it made: a link (to a directory elsewhere) is not
    // followed, another directory of that name is left.
    void aDirectoryPutInItsPlaceIsLeft_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to a directory outside") << true;
        QTest::newRow("another directory") << false;
    }
    // Swaps the directory while the probe is still running: the probe prints its path, waits for a
    // line and meanwhile finds something else under the same name.
    void aDirectoryPutInItsPlaceIsLeft()
    {
        QFETCH(bool, link);
        QTemporaryDir base;
        QTemporaryDir outside;
        QVERIFY(base.isValid() && outside.isValid());
        touch(outside.filePath("precious.txt"), "keep me");
        QProcess probe;
        probe.start(QCoreApplication::applicationDirPath() + "/tmpdirprobe", {base.path(), "wait"});
        // The probe writes its files and flushes the path before it waits, so once output arrives
        // the directory is complete and can be moved.
        QVERIFY(probe.waitForReadyRead(30000));
        const QString dir = QString::fromLocal8Bit(probe.readLine()).trimmed();
        QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
        // The real directory lives on under another name, so the path the probe remembers no
        // longer leads to what it made.
        QVERIFY(QDir().rename(dir, dir + "-moved"));
        if (link) {
            QVERIFY(QFile::link(outside.path(), dir));
        } else {
            QVERIFY(QDir().mkdir(dir));
            // Has the same name as the file the probe wrote, so a cleanup that goes by known file
            // names would be caught as well.
            touch(dir + "/report.txt", "put here");
        }
        // The line ends the probe's wait and lets it return from main with 0; end of input without
        // a line would make it return 4.
        probe.write("\n");
        probe.closeWriteChannel();
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(contentOf(outside.filePath("precious.txt")), QByteArray("keep me"));
        if (link)
            QVERIFY(QFileInfo(dir).isSymLink());
        else
            QCOMPARE(contentOf(dir + "/report.txt"), QByteArray("put here"));
    }

    // Takes the last directory from its initial state through both setters, then checks the ticket
    // suffix and the file extensions.
    void lastDirectoryAndNames()
    {
        // Holds only while no last directory has been set on m_utils, so no earlier test may call
        // setLastDir() or setLastFileName().
        QCOMPARE(m_utils.getLastDir(), m_utils.getTmpDir());
        // The directory part of the file name becomes the last directory; the file doesn't have to
        // exist.
        m_utils.setLastFileName("/srv/exports/file.csv");
        QCOMPARE(m_utils.getLastDir(), QStringLiteral("/srv/exports"));
        m_utils.setLastDir("/x");
        QCOMPARE(m_utils.getLastDir(), QStringLiteral("/x"));

        QCOMPARE(m_utils.appendCurrentTicketToFileName("report"), QStringLiteral("report"));
        m_utils.setCurrentTicket("T42");
        QCOMPARE(m_utils.appendCurrentTicketToFileName("report"), QStringLiteral("report_T42"));
        // With an empty ticket names get no suffix again; left set, "T42" would go into names
        // built by later tests.
        m_utils.setCurrentTicket(QString());
        QCOMPARE(m_utils.getArchiveExtension(), QStringLiteral("sql"));
        QCOMPARE(m_utils.getLogExtension(), QStringLiteral("log"));
        QCOMPARE(m_utils.getPrintExtension(), QStringLiteral("html"));
    }

    void shaderCacheFilesAreRemoved()
    {
        QTemporaryDir home;
        // On Linux QStandardPaths takes the data directory from this variable, though not in test
        // mode, which ownFilesAreOwnerOnly() therefore switches off again. The real cache of the
        // account stays out of the test.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        const QString cache = home.path() + "/cache/qtshadercache";
        touch(cache + "/a.bin");
        touch(cache + "/b.bin");
        touch(cache + "/keep/c.bin");
        m_utils.clearShaderCache();
        QVERIFY(!QFileInfo::exists(cache + "/a.bin"));
        QVERIFY(!QFileInfo::exists(cache + "/b.bin"));
        // Only files directly in the cache directory go; subdirectories keep their content.
        QVERIFY(QFileInfo::exists(cache + "/keep/c.bin"));
        // The temporary home is removed at the end of this test, so the variable must not go on
        // pointing to it.
        qunsetenv("XDG_DATA_HOME");
    }

    // A name made of a stored text and a tail (a uuid, an extension) is cut
    // to what a file system takes, 255 bytes, at a character: the file can
    // be made, the tail stays whole, a short name stays as it is.
    void fittedFileNamesCanBeMade_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("tail");
        // Counted in QString units, not in bytes: a character beyond the basic plane counts as
        // two, hence 2 * 53 for the emoji row, where 214 bytes hold 53 whole characters of 4
        // bytes.
        QTest::addColumn<int>("keptCharacters");
        const QString tail = QStringLiteral("_0f8fad5b-d9cb-469f-a165-70867728950e.odt");
        QTest::newRow("short") << QStringLiteral("накладная.odt") << tail << 13;
        // 2 bytes a letter: (255 - 41) / 2 letters.
        QTest::newRow("long Cyrillic") << QString(130, QChar(0x0416)) << tail << 107;
        // 4 bytes a character, never split into halves.
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70) << tail << 2 * 53;
        // The tail is 41 bytes, and 214 + 41 = 255: the limit itself is still allowed, so nothing
        // is cut.
        QTest::newRow("exactly full") << QString(214, QLatin1Char('a')) << tail << 214;
        // The tail alone is over the limit. It is still kept whole and the stem is dropped
        // entirely.
        QTest::newRow("no room") << QStringLiteral("отчет") << QString(260, QLatin1Char('b')) << 0;
    }
    void fittedFileNamesCanBeMade()
    {
        QFETCH(QString, stem);
        QFETCH(QString, tail);
        QFETCH(int, keptCharacters);
        const QString name = SystemUtils::fitFileName(stem, tail);
        QCOMPARE(name, stem.left(keptCharacters) + tail);
        // Such a name is too long whatever is done to the stem, so there is no file to try.
        if (tail.toUtf8().size() > 255)
            return;
        QVERIFY(name.toUtf8().size() <= 255);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(name));
        // Making the file puts the limit to the test on a real file system and not just by
        // counting bytes.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    // The test passes "def" as the default, so a row that expects "def" is one where no value is
    // found.
    void valueBetweenMarkers_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("findLast");
        QTest::addColumn<QString>("result");
        QTest::newRow("both markers") << "a(b)c" << "(" << ")" << false << "b";
        QTest::newRow("end missing") << "a(b c" << "(" << ")" << false << "def";
        QTest::newRow("begin missing") << "ab)c" << "(" << ")" << false << "def";
        // An empty end marker matches right after the begin marker when the first match is taken,
        // which leaves an empty value and so the default. When the last match is taken, as in the
        // next row, it matches at the end of the source and the value runs up to there.
        QTest::newRow("empty end, first") << "a(b)c" << "(" << "" << false << "def";
        QTest::newRow("empty end, last") << "a(b)c" << "(" << "" << true << "b)c";
        QTest::newRow("last end") << "a(b)c)d" << "(" << ")" << true << "b)c";
        // A value of no characters counts as not found.
        QTest::newRow("empty value") << "a()c" << "(" << ")" << false << "def";
        // An empty begin marker matches at the start of the source, so the value begins with its
        // first character.
        QTest::newRow("empty begin") << "ab)c" << "" << ")" << false << "ab";
        // The last ")" is at index 1 and "(" at index 3: an end that comes before the beginning
        // gives the default, not a reversed range.
        QTest::newRow("last end before begin") << "x)a(b" << "(" << ")" << true << "def";
    }
    void valueBetweenMarkers()
    {
        QFETCH(QString, source);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, findLast);
        QFETCH(QString, result);
        QCOMPARE(m_utils.findValue(source, begin, end, "def", findLast), result);
    }
};

// Builds main() around a QCoreApplication, so no display is needed; the tests that start the probe
// ask that object for the program's directory.
QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
