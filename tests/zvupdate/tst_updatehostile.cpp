// The update server's host program on 127.0.0.1 against hostile peers and
// another local account ("nobody", when the test runs as root): uploads
// that another account prepares the temporary directory for, versions that
// differ in the fourth number, names that climb out of the data directory,
// the modes of what the server receives, a --config that is not there, and
// publishing without the publisher's credential.

#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "updatecommands.h"
#include "updatetestutil.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using namespace zvupdatetest;
using namespace zvupdate;

namespace {
const qint64 MiB = 1048576;
const int waitMs = 30000;
const QString serverName = QStringLiteral("hosted");

QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The attacking account's side: small file-system steps in the shared
// temporary directory, run as "nobody" by setpriv.
const char *const attacker = R"(
import os, sys
step = sys.argv[1]
if step == "symlink":           # /tmp/P exists, /tmp/P/C points at a directory of root's
    p = os.path.join("/tmp", sys.argv[2]); os.mkdir(p, 0o777); os.chmod(p, 0o777)
    os.symlink(sys.argv[4], os.path.join(p, sys.argv[3]))
elif step == "dir":             # /tmp/P/C is a directory of the attacker's
    p = os.path.join("/tmp", sys.argv[2], sys.argv[3]); os.makedirs(p, 0o777); os.chmod(p, 0o777)
    os.chmod(os.path.dirname(p), 0o777)
elif step == "swap":            # every file there is replaced by the attacker's
    d = os.path.join("/tmp", sys.argv[2], sys.argv[3]); n = 0
    for name in os.listdir(d):
        tmp = os.path.join(d, ".x"); open(tmp, "wb").write(b"EVIL" * 1000)
        os.rename(tmp, os.path.join(d, name)); n += 1
    print("swapped %d" % n)
elif step == "look":            # what the attacker can read of a path
    try:
        print(sorted(os.listdir(sys.argv[2])))
    except OSError as e:
        print("denied")
)";

int runAsNobody(const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/setpriv"),
            QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                        QString::fromLatin1(attacker)} +
                args);
    if (!p.waitForFinished(20000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return p.exitCode();
}

struct Build
{
    QString product;
    QString component = QStringLiteral("viewer");
    QString platform = QStringLiteral("Linux");
    QString architecture = QStringLiteral("x86_64");
    QString version = QStringLiteral("3.1.4.1");
    QString fileName = QStringLiteral("viewer.run");
};

Command block(const QString &from, const Build &b, const QByteArray &bytes, qint64 size, qint64 count, qint64 number,
              const QString &key, const QString &digest)
{
    Command c(from, serverName, QString(), QString(), QString::fromLatin1(cmdGetUpdateRsp));
    c.AddArgument(QString::fromLatin1(argProductName), b.product);
    c.AddArgument(QString::fromLatin1(argComponentName), b.component);
    c.AddArgument(QString::fromLatin1(argPlatformName), b.platform);
    c.AddArgument(QString::fromLatin1(argArchitectureName), b.architecture);
    c.AddArgument(QString::fromLatin1(argVersion), b.version);
    c.AddArgument(QString::fromLatin1(argResultCode), QString::fromLatin1(resultSuccess));
    c.AddArgument(QString::fromLatin1(argFileName), b.fileName);
    c.AddArgument(QString::fromLatin1(argFileSize), QString::number(size));
    c.AddArgument(QString::fromLatin1(argBlockCount), QString::number(count));
    c.AddArgument(QString::fromLatin1(argBlockCount), QString::number(number));
    c.AddArgument(QString::fromLatin1(argBlockDataSize), QString::number(bytes.size()));
    if (!key.isEmpty())
        c.AddArgument(QString::fromLatin1(argPublisherKey), key);
    if (!digest.isEmpty())
        c.AddArgument(QString::fromLatin1(argFileDigest), digest);
    c.AddRawArgument(QString::fromLatin1(argBlockData), bytes);
    return c;
}

// Sends one block and answers the server's result code ("<none>" when no
// confirmation came).
QString sendBlock(NetEngine *peer, const Command &c)
{
    Command expected(QString(), QString(), QStringLiteral("0"), QString::fromLatin1(typeMessage),
                     QString::fromLatin1(cmdGetUpdateRspConfirm));
    if (!peer->sendCommandAndWaitCommand(c, expected, 20))
        return QStringLiteral("<none>");
    return expected.GetArgument(QString::fromLatin1(argResultCode)).toString();
}

// Downloads one version of a build as a client would; the bytes, or
// "<refused>" / "<none>".
QByteArray download(NetEngine *peer, const Build &b, QString *digest = nullptr)
{
    Command ask(peer->selfName(), serverName, QString(), QString(), QString::fromLatin1(cmdGetUpdate));
    ask.AddArgument(QString::fromLatin1(argProductName), b.product);
    ask.AddArgument(QString::fromLatin1(argComponentName), b.component);
    ask.AddArgument(QString::fromLatin1(argPlatformName), b.platform);
    ask.AddArgument(QString::fromLatin1(argArchitectureName), b.architecture);
    ask.AddArgument(QString::fromLatin1(argVersion), b.version);
    NetEngineFileTransmitter receiver;
    bool done = false;
    bool refused = false;
    const auto connection = QObject::connect(peer, &NetEngine::processCommand, [&](const Command &c) {
        if (done)
            return;
        if (c.Cmd() == QLatin1String(cmdGetUpdate)) {
            refused = done = true;
            return;
        }
        if (c.Cmd() != QLatin1String(cmdGetUpdateRsp))
            return;
        if (digest && digest->isEmpty())
            *digest = c.GetArgument(QString::fromLatin1(argFileDigest)).toString();
        if (!receiver.processBlock(c)) {
            refused = done = true;
            return;
        }
        receiver.sendConfirm(c, peer);
        done = receiver.isOperationFinished();
    });
    receiver.setWaitConfirmation();
    peer->sendCommand(ask);
    const bool finished = QTest::qWaitFor([&] { return done; }, waitMs);
    QObject::disconnect(connection);
    if (!finished)
        return "<none>";
    if (refused)
        return "<refused>";
    QFile f(receiver.getInfo()->filePath);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    f.remove();
    QDir().rmdir(receiver.getReceiveDir());
    return bytes;
}

// The current version and throw-down flag the server offers.
QString offered(NetEngine *peer, const Build &b)
{
    Command ask(peer->selfName(), serverName, QString(), QString(), QString::fromLatin1(cmdGetListUpdates));
    ask.AddArgument(QString::fromLatin1(argProductName), b.product);
    ask.AddArgument(QString::fromLatin1(argComponentName), b.component);
    ask.AddArgument(QString::fromLatin1(argPlatformName), b.platform);
    ask.AddArgument(QString::fromLatin1(argArchitectureName), b.architecture);
    Command answer(QString(), QString(), QString(), QString(), QString::fromLatin1(cmdGetListUpdates));
    if (!peer->sendCommandAndWaitCommand(ask, answer, 20))
        return QStringLiteral("<none>");
    if (answer.GetArgument(QString::fromLatin1(argResultCode)).toString() != QLatin1String(resultSuccess))
        return QStringLiteral("<not found>");
    return answer.GetArgument(QString::fromLatin1(argVersion)).toString();
}

} // namespace

class UpdateHostileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sharedTemporaryDirectory_data();
    void sharedTemporaryDirectory();
    void everyVersionKeepsItsBytes();
    void refusedNamesAreRefused_data();
    void refusedNamesAreRefused();
    void receivedFilesArePrivate();
    void publishingNeedsThePublisher_data();
    void publishingNeedsThePublisher();
    void missingConfigurationAndUsage();

private:
    bool upload(const Build &b, const QByteArray &bytes, const QString &key = zvupdatetest::publisherKey());
    QString product() { return QStringLiteral("P%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)); }

    SystemUtils utils;
    QTemporaryDir work;
    QString dataDir;
    QProcess host;
    int port = 0;
    NetEngine *peer = nullptr;
    QStringList sharedLeftovers;
};

void UpdateHostileTest::initTestCase()
{
    QVERIFY(work.isValid());
    dataDir = work.filePath(QStringLiteral("data"));
    const QString config = work.filePath(QStringLiteral("config.xml"));
    port = freePort();
    QVERIFY(writeConfig(config, serverName, port, dataDir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, 20000));
    QCOMPARE(host.readLine().trimmed(), QByteArray("listening ") + QByteArray::number(port));
    peer = connectClient(QStringLiteral("peer"), serverName, port);
    QVERIFY(peer);
}

void UpdateHostileTest::cleanupTestCase()
{
    closeClient(peer);
    host.terminate();
    host.waitForFinished(20000);
    for (const QString &dir : qAsConst(sharedLeftovers))
        QDir(dir).removeRecursively();
}

bool UpdateHostileTest::upload(const Build &b, const QByteArray &bytes, const QString &key)
{
    const qint64 count = (bytes.size() + blockSize - 1) / blockSize;
    const QString digest = digestOf(bytes);
    for (qint64 n = 1; n <= count; ++n)
        if (sendBlock(peer, block(peer->selfName(), b, bytes.mid(int((n - 1) * blockSize), int(blockSize)),
                                  bytes.size(), count, n, key, digest)) != QLatin1String(resultSuccess))
            return false;
    return true;
}

void UpdateHostileTest::sharedTemporaryDirectory_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<bool>("wrongFirstBlock");
    // The other account points /tmp/<product>/<component> at a directory
    // of root's that holds a file of the build's name.
    QTest::newRow("symlinked directory, upload") << "symlink" << false;
    QTest::newRow("symlinked directory, wrong-sized first block") << "symlink" << true;
    // The other account owns /tmp/<product>/<component> and swaps the file
    // between the first and the second block.
    QTest::newRow("own directory, swap mid-upload") << "dir" << false;
}

void UpdateHostileTest::sharedTemporaryDirectory()
{
    QFETCH(QString, attack);
    QFETCH(bool, wrongFirstBlock);
    if (::geteuid() != 0)
        QSKIP("needs root to act as a second local account");
    Build b;
    b.product = product();
    sharedLeftovers << QStringLiteral("/tmp/") + b.product;
    QTemporaryDir rootOnly;
    QVERIFY(rootOnly.isValid());
    QVERIFY(::chmod(QFile::encodeName(rootOnly.path()).constData(), 0700) == 0);
    const QString precious = rootOnly.filePath(b.fileName);
    {
        QFile f(precious);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QCOMPARE(runAsNobody({attack, b.product, b.component, rootOnly.path()}), 0);

    QByteArray bytes(int(2 * MiB + 17), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 3);
    const QString digest = digestOf(bytes);
    if (wrongFirstBlock) {
        QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes.left(100), bytes.size(), 3, 1, publisherKey(), digest)),
                 QString::fromLatin1(resultBlockRefused));
    } else {
        QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes.left(int(MiB)), bytes.size(), 3, 1, publisherKey(),
                                       digest)),
                 QString::fromLatin1(resultSuccess));
        if (attack == QLatin1String("dir")) {
            QByteArray said;
            QCOMPARE(runAsNobody({QStringLiteral("swap"), b.product, b.component}, &said), 0);
            QCOMPARE(said, QByteArray("swapped 0"));
        }
        for (qint64 n = 2; n <= 3; ++n)
            QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes.mid(int((n - 1) * MiB), int(MiB)), bytes.size(),
                                           3, n, publisherKey(), digest)),
                     QString::fromLatin1(resultSuccess));
        // What is published is what was sent.
        QTRY_COMPARE_WITH_TIMEOUT(offered(peer, b), b.version, waitMs);
        QCOMPARE(digestOf(download(peer, b)), digest);
    }
    // Root's file is neither replaced nor removed.
    QFile f(precious);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
    QCOMPARE(QDir(rootOnly.path()).entryList(QDir::Files | QDir::Hidden), QStringList{b.fileName});
}

void UpdateHostileTest::everyVersionKeepsItsBytes()
{
    Build first;
    first.product = product();
    Build second = first;
    second.version = QStringLiteral("3.1.4.2");
    QVERIFY(upload(first, QByteArray(1000, 'a')));
    QTRY_COMPARE_WITH_TIMEOUT(offered(peer, first), first.version, waitMs);
    QVERIFY(upload(second, QByteArray(1000, 'b')));
    QTRY_COMPARE_WITH_TIMEOUT(offered(peer, second), second.version, waitMs);
    QCOMPARE(download(peer, first), QByteArray(1000, 'a'));
    QCOMPARE(download(peer, second), QByteArray(1000, 'b'));
}

void UpdateHostileTest::refusedNamesAreRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("platform ../") << "platform" << "../";
    QTest::newRow("platform ..") << "platform" << "..";
    QTest::newRow("absolute platform") << "platform" << "/etc";
    QTest::newRow("architecture ../x") << "architecture" << "../x";
    QTest::newRow("absolute architecture") << "architecture" << "/root";
    QTest::newRow("version with a path") << "version" << "1/../../2";
    QTest::newRow("version not a number") << "version" << "latest";
}

void UpdateHostileTest::refusedNamesAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    Build b;
    b.product = product();
    if (field == QLatin1String("platform"))
        b.platform = value;
    else if (field == QLatin1String("architecture"))
        b.architecture = value;
    else
        b.version = value;
    const QByteArray bytes(300, 'r');
    QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes, bytes.size(), 1, 1, publisherKey(), digestOf(bytes))),
             QString::fromLatin1(resultBlockRefused));
    QTest::qWait(1500); // the server publishes on its one-second tick
    QCOMPARE(offered(peer, b), QStringLiteral("<not found>"));
    // Nothing of it anywhere in the data directory.
    QCOMPARE(QDir(dataDir).entryList({b.product}, QDir::AllEntries | QDir::Hidden), QStringList());
}

void UpdateHostileTest::receivedFilesArePrivate()
{
    Build b;
    b.product = product();
    QByteArray bytes(int(MiB + 5), 'p');
    const QString digest = digestOf(bytes);
    QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes.left(int(MiB)), bytes.size(), 2, 1, publisherKey(),
                                   digest)),
             QString::fromLatin1(resultSuccess));
    // Half-way: the file sits in a directory of the server's own, private.
    const QStringList receiving = QDir(dataDir).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(receiving.size(), 1);
    const QString receiveDir = QDir(dataDir).filePath(receiving.first());
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(receiveDir).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    const QStringList files = QDir(receiveDir).entryList(QDir::Files);
    QCOMPARE(files, QStringList{b.fileName});
    QVERIFY(::stat(QFile::encodeName(QDir(receiveDir).filePath(files.first())).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    if (::geteuid() == 0) {
        QByteArray said;
        runAsNobody({QStringLiteral("look"), receiveDir}, &said);
        QCOMPARE(said, QByteArray("denied"));
    }
    QCOMPARE(sendBlock(peer, block(peer->selfName(), b, bytes.mid(int(MiB)), bytes.size(), 2, 2, publisherKey(), digest)),
             QString::fromLatin1(resultSuccess));
    QTRY_COMPARE_WITH_TIMEOUT(offered(peer, b), b.version, waitMs);
    // Published: the receive directory is gone, the build is the owner's.
    QVERIFY(!QFileInfo::exists(receiveDir));
    const QString stored = QDir(dataDir).filePath(b.product + QStringLiteral("/viewer/Linux_x86_64/3/1/4/1/viewer.run"));
    QVERIFY(::stat(QFile::encodeName(stored).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0077, mode_t(0));
}

void UpdateHostileTest::publishingNeedsThePublisher_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("rightDigest");
    QTest::addColumn<bool>("published");
    QTest::newRow("no key") << QString() << true << false;
    QTest::newRow("wrong key") << QStringLiteral("guess") << true << false;
    QTest::newRow("publisher, bytes not as announced") << publisherKey() << false << false;
    QTest::newRow("publisher") << publisherKey() << true << true;
}

void UpdateHostileTest::publishingNeedsThePublisher()
{
    QFETCH(QString, key);
    QFETCH(bool, rightDigest);
    QFETCH(bool, published);
    Build b;
    b.product = product();
    const QByteArray bytes(500, 'k');
    const QString digest = rightDigest ? digestOf(bytes) : digestOf("something else");
    const QString code =
        sendBlock(peer, block(peer->selfName(), b, bytes, bytes.size(), 1, 1, key, digest));
    QCOMPARE(code, QString::fromLatin1(published ? resultSuccess : resultBlockRefused));
    QTest::qWait(1500);
    QCOMPARE(offered(peer, b), published ? b.version : QStringLiteral("<not found>"));
    if (!published)
        return;
    // The offer carries the digest the publisher gave; a client checks the
    // download against it.
    QString offeredDigest;
    QCOMPARE(download(peer, b, &offeredDigest), bytes);
    QCOMPARE(offeredDigest, digestOf(bytes));

    // Setting the current version needs the publisher too.
    Build older = b;
    older.version = QStringLiteral("3.1.4.0");
    QVERIFY(upload(older, QByteArray(10, 'o')));
    QTRY_COMPARE_WITH_TIMEOUT(offered(peer, older), older.version, waitMs);
    for (const QString &k : {QString(), QStringLiteral("guess"), publisherKey()}) {
        Command set(peer->selfName(), serverName, QString(), QString(), QString::fromLatin1(cmdSetCurrentVersion));
        set.AddArgument(QString::fromLatin1(argProductName), b.product);
        set.AddArgument(QString::fromLatin1(argComponentName), b.component);
        set.AddArgument(QString::fromLatin1(argPlatformName), b.platform);
        set.AddArgument(QString::fromLatin1(argArchitectureName), b.architecture);
        set.AddArgument(QString::fromLatin1(argVersion), b.version);
        if (!k.isEmpty())
            set.AddArgument(QString::fromLatin1(argPublisherKey), k);
        QVERIFY(peer->sendCommand(set));
        QTest::qWait(1500);
        QCOMPARE(offered(peer, b), k == publisherKey() ? b.version : older.version);
    }
}

void UpdateHostileTest::missingConfigurationAndUsage()
{
    const QString besideProgram = QFileInfo(QStringLiteral(ZV_UPDATE_HOST)).absolutePath() + QStringLiteral("/config.xml");
    const bool existedBefore = QFileInfo::exists(besideProgram);
    QProcess missing;
    missing.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), work.filePath(QStringLiteral("typo.xml"))});
    QVERIFY(missing.waitForFinished(20000));
    QCOMPARE(missing.exitCode(), 1);
    QVERIFY(missing.readAllStandardError().contains("does not exist"));
    QCOMPARE(QFileInfo::exists(besideProgram), existedBefore);
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("typo.xml"))));

    QProcess help;
    help.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(20000));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    QVERIFY2(text.contains("--config") && text.contains("--listen"), text.constData());
}

QTEST_GUILESS_MAIN(UpdateHostileTest)
#include "tst_updatehostile.moc"
