// The git commands and the module repository operations, in temporary
// repositories with a bare repository as the remote. HOME points at a
// temporary directory whose .gitconfig holds the committer, so a commit
// succeeds only when git really runs with HOME set to the user's home.

#include "eitestenv.h"

#include "exportimporthelper.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QScopeGuard>

namespace {
const QString git = QStringLiteral("/usr/bin/git");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// Runs git directly, for preparing and inspecting repositories.
QString gitOutput(const QString &dir, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(git, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QVariantMap in(const QString &dir)
{
    return QVariantMap{{QStringLiteral("workingDirectory"), dir}};
}
}

// Accepts connections and never answers; lets them go after 20 s.
class SilentServer : public QThread
{
public:
    QAtomicInt port;

protected:
    void run() override
    {
        QTcpServer server;
        QList<QTcpSocket *> held;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                held << socket;
        });
        if (!server.listen(QHostAddress::LocalHost))
            return;
        QTimer::singleShot(20000, [&] {
            for (QTcpSocket *socket : qAsConst(held))
                socket->abort();
            server.close();
        });
        port.storeRelease(server.serverPort());
        exec();
    }
};

class GitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void initAddCommitPushPullClone();
    void commitMessageWithQuotesStaysOneValue();
    void homeIsAlwaysTheUsersHome();
    void failuresGiveTheErrorText();
    void aRemoteThatNeverAnswersEndsInAnError();
    void moduleRepositoryOperations();

private:
    ExportImportHelper helper;
    QTemporaryDir home;
    QByteArray oldHome;
    QScopedPointer<QTemporaryDir> work;
    QString remote;
};

void GitTest::initTestCase()
{
    eitest::initGlobals();
    QVERIFY(QFileInfo(git).isExecutable());
    oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QVERIFY(writeFile(home.filePath(".gitconfig"),
                      "[user]\n\tname = Export Tester\n\temail = tester@example.invalid\n"
                      "[init]\n\tdefaultBranch = main\n"));
    QCOMPARE(QDir::homePath(), home.path());
}

void GitTest::cleanupTestCase()
{
    qputenv("HOME", oldHome);
}

void GitTest::init()
{
    work.reset(new QTemporaryDir);
    remote = work->filePath("remote repo.git");
    QProcess::execute(git, {"init", "--bare", "-q", remote});
    QVERIFY(QFileInfo(remote + "/HEAD").isFile());
}

void GitTest::initAddCommitPushPullClone()
{
    // A new repository, pointed at the bare remote.
    const QString first = work->filePath("first copy");
    QCOMPARE(helper.gitInit(git, first, QVariantMap()), QString());
    QVERIFY(QFileInfo(first + "/.git").isDir());
    gitOutput(first, {"remote", "add", "origin", remote});

    QVERIFY(writeFile(first + "/a.txt", "a"));
    QVERIFY(writeFile(first + "/b c.txt", "b"));
    QVERIFY(writeFile(first + "/left.txt", "not added"));
    // Several paths separated by blanks, one of them quoted.
    QCOMPARE(helper.gitAdd(git, "a.txt \"b c.txt\"", in(first)), QString());
    QCOMPARE(helper.gitCommit(git, "first", in(first)), QString());
    QCOMPARE(gitOutput(first, {"ls-files"}), QStringLiteral("a.txt\nb c.txt"));
    QCOMPARE(helper.gitStatus(git, in(first)), QString());

    gitOutput(first, {"push", "-u", "origin", "main"});
    QVERIFY(writeFile(first + "/a.txt", "a2"));
    QCOMPARE(helper.gitAdd(git, "a.txt", in(first)), QString());
    QCOMPARE(helper.gitCommit(git, "second", in(first)), QString());
    // Push writes its progress to standard error and still succeeds.
    QCOMPARE(helper.gitPush(git, in(first)), QString());
    QCOMPARE(gitOutput(remote, {"log", "--format=%s", "main"}), QStringLiteral("second\nfirst"));

    // A clone into a path with a blank, then a pull of a later commit.
    const QString second = work->filePath("second copy");
    QCOMPARE(helper.gitClone(git, remote, second, QVariantMap()), QString());
    QCOMPARE(gitOutput(second, {"log", "--format=%s"}), QStringLiteral("second\nfirst"));
    QVERIFY(writeFile(first + "/d.txt", "d"));
    QCOMPARE(helper.gitAdd(git, "d.txt", in(first)), QString());
    QCOMPARE(helper.gitCommit(git, "third", in(first)), QString());
    QCOMPARE(helper.gitPush(git, in(first)), QString());
    QCOMPARE(helper.gitPull(git, in(second)), QString());
    QVERIFY(QFileInfo(second + "/d.txt").isFile());

    QCOMPARE(helper.gitRemoteShow(git, "origin", in(second)), QString());
    QVERIFY(helper.gitRemoteShow(git, "no such remote", in(second)).startsWith(QString::fromUtf8("Код ошибки: ")));
}

void GitTest::commitMessageWithQuotesStaysOneValue()
{
    const QString repo = work->filePath("r");
    QCOMPARE(helper.gitInit(git, repo, QVariantMap()), QString());
    QVERIFY(writeFile(repo + "/f.txt", "f"));
    QCOMPARE(helper.gitAdd(git, "f.txt", in(repo)), QString());
    const QString message = QStringLiteral("fix \"quoted\" part -m other --amend %1 $HOME");
    QCOMPARE(helper.gitCommit(git, message, in(repo)), QString());
    QCOMPARE(gitOutput(repo, {"log", "-1", "--format=%B"}), message);
    QCOMPARE(gitOutput(repo, {"rev-list", "--count", "HEAD"}), QStringLiteral("1"));
}

void GitTest::homeIsAlwaysTheUsersHome()
{
    const QString repo = work->filePath("h");
    QCOMPARE(helper.gitInit(git, repo, QVariantMap()), QString());
    QVERIFY(writeFile(repo + "/f.txt", "f"));
    QVariantMap settings = in(repo);
    settings.insert("HOME", work->filePath("not a home"));
    QCOMPARE(helper.gitAdd(git, "f.txt", settings), QString());
    // The committer comes from the .gitconfig of the user's home only.
    QCOMPARE(helper.gitCommit(git, "with identity", settings), QString());
    QCOMPARE(gitOutput(repo, {"log", "-1", "--format=%an <%ae>"}),
             QStringLiteral("Export Tester <tester@example.invalid>"));
    QCOMPARE(settings.value("HOME").toString(), work->filePath("not a home"));

    // Without a working directory git runs in the current directory.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(repo);
    QCOMPARE(helper.gitStatus(git, QVariantMap()), QString());
    QDir::setCurrent(work->path());
    QVERIFY(!helper.gitStatus(git, QVariantMap()).isEmpty());
    QDir::setCurrent(oldCurrent);
}

void GitTest::failuresGiveTheErrorText()
{
    // No program: the runner cannot start it.
    QCOMPARE(helper.gitStatus(QString(), in(work->path())),
             QString::fromUtf8("Код ошибки: -1\nСообщение ошибки: \nВывод процесса: Не удалось выполнить процесс"));
    const QString error = helper.gitStatus(git, in(work->path()));
    QVERIFY2(error.startsWith(QString::fromUtf8("Код ошибки: 128\nСообщение ошибки: fatal: not a git repository")),
             qPrintable(error));
    // A remote that looks like an option is still a remote.
    QVERIFY(!helper.gitClone(git, "--upload-pack=touch " + work->filePath("owned"), work->filePath("c"), QVariantMap())
                 .isEmpty());
    QVERIFY(!QFileInfo::exists(work->filePath("owned")));
}

// The git runs have no cancel button: a remote that accepts and never
// answers (a dropped VPN, a stalled proxy) held the program for good. A
// transfer that moves nothing for the stall time (ZV_GIT_STALL_SECONDS, 2
// here) ends with git's own error. The server, on a thread of its own (the
// run does not turn this thread's event loop), lets go after 20 s, so a
// run without the bound fails another way instead of hanging the test.
void GitTest::aRemoteThatNeverAnswersEndsInAnError()
{
    SilentServer silent;
    silent.start();
    QTRY_VERIFY(silent.port.loadAcquire() != 0);
    qputenv("ZV_GIT_STALL_SECONDS", "2");
    const auto restore = qScopeGuard([&] {
        qunsetenv("ZV_GIT_STALL_SECONDS");
        silent.quit();
        silent.wait();
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/modules.git").arg(silent.port.loadAcquire());
    const QString error = helper.gitClone(git, url, work->filePath("clone"), QVariantMap());
    QVERIFY2(error.contains(QLatin1String("too slow")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(work->filePath("clone/.git")));
}

void GitTest::moduleRepositoryOperations()
{
    const QString local = work->filePath("modules");
    QVERIFY(!helper.haveLocalModulesRepository(local, git));

    // The remote holds a first commit (a stash needs one).
    const QString seed = work->filePath("seed");
    gitOutput(work->path(), {"clone", "-q", remote, seed});
    QVERIFY(writeFile(seed + "/README", "modules"));
    gitOutput(seed, {"add", "README"});
    gitOutput(seed, {"commit", "-q", "-m", "start"});
    gitOutput(seed, {"push", "-q", "origin", "main"});

    // A fresh clone of the remote replaces whatever was there.
    QVERIFY(writeFile(local + "/stale.txt", "old"));
    QCOMPARE(helper.updateModulesLocalRepository(local, remote, git), QString());
    QVERIFY(!QFileInfo::exists(local + "/stale.txt"));
    QVERIFY(helper.haveLocalModulesRepository(local, git));

    // New files are added and committed, then pushed.
    QVERIFY(writeFile(local + "/module1.xml", "<m/>"));
    QCOMPARE(helper.commitModulesLocalRepository("modules", "module1.xml", local, git), QString());
    QVERIFY(writeFile(local + "/module2.xml", "<m/>"));
    QCOMPARE(helper.commitModulesLocalRepository("more", ".", local, git), QString());
    QCOMPARE(helper.updateModulesRemoteRepository(local, git), QString());
    QCOMPARE(gitOutput(remote, {"log", "--format=%s", "main"}), QStringLiteral("more\nmodules\nstart"));

    // Changes to tracked files only are stashed away: nothing is left to commit.
    QVERIFY(writeFile(local + "/module1.xml", "<changed/>"));
    const QString error = helper.commitModulesLocalRepository("tracked only", ".", local, git);
    QVERIFY(error.startsWith(QString::fromUtf8("Код ошибки: 1\n")));
    QCOMPARE(gitOutput(local, {"log", "-1", "--format=%s"}), QStringLiteral("more"));

    // A clone that fails leaves no local repository behind.
    QVERIFY(!helper.updateModulesLocalRepository(local, work->filePath("no remote"), git).isEmpty());
    QVERIFY(!QFileInfo::exists(local + "/module1.xml"));

    // No local directory named (a configuration file without one): nothing
    // is deleted, least of all the program's current directory, and the
    // clone reports its failure.
    const QString current = work->filePath("current");
    QVERIFY(writeFile(current + "/keep.txt", "mine"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current));
    const QString cloneError = helper.updateModulesLocalRepository(QString(), remote, git);
    QDir::setCurrent(before);
    QVERIFY(!cloneError.isEmpty());
    QVERIFY(QFileInfo::exists(current + "/keep.txt"));
}

QTEST_GUILESS_MAIN(GitTest)
#include "tst_git.moc"
