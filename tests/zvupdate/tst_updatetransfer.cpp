// Block transfer of build files: block counts and sizes on the wire, the
// received file byte for byte, and blocks that must be refused.

#include "netenginefiletransmitter.h"
#include "updateclientbase.h"
#include "systemutils.h"
#include "updatecommands.h"
#include "updatetestutil.h"

#include <QDir>
#include <QTemporaryDir>

using namespace zvupdatetest;

namespace {
// Equals 2^20, the size of a full block on the wire. It is a qint64 on purpose: rows such as 2 *
// MiB go into qint64 columns, and QtTest wants the streamed type to match the column's.
const qint64 MiB = 1048576;

// A block as a sender would build it, with every field open to change.
Command block(qint64 number, qint64 count, qint64 fileSize, const QByteArray &data,
              const QString &product = QStringLiteral("prod"), const QString &fileName = QStringLiteral("b.bin"),
              const QByteArray &whole = QByteArray())
{
    // Unless whole is given, the digest argument covers fileSize bytes of 'z', the same fill
    // refusedSequences sends, so a refusal there need not come from foreign content. Pass whole
    // when the data is anything else.
    Command c(QStringLiteral("pub"), QStringLiteral("srv"), QString(), QString(), QStringLiteral("cGetUpdateRsp"));
    c.AddArgument(QStringLiteral("aProductName"), product);
    c.AddArgument(QStringLiteral("aComponentName"), QStringLiteral("comp"));
    c.AddArgument(QStringLiteral("aPlatformName"), QStringLiteral("Linux"));
    c.AddArgument(QStringLiteral("aArchitectureName"), QStringLiteral("x86_64"));
    c.AddArgument(QStringLiteral("aVersion"), QStringLiteral("1.0.0.1"));
    c.AddArgument(QStringLiteral("aResultCode"), QStringLiteral("aResultSuccess"));
    c.AddArgument(QStringLiteral("aFileName"), fileName);
    c.AddArgument(QStringLiteral("aFileSize"), QString::number(fileSize));
    // The same argument name is added twice and told apart by position: first the total, then this
    // block's number. Swapping the two lines would turn block 1 of 2 into block 2 of 1.
    c.AddArgument(QStringLiteral("aBlockCount"), QString::number(count));
    c.AddArgument(QStringLiteral("aBlockCount"), QString::number(number));
    // Taken from the data itself, so the size field agrees with the payload; the tests make blocks
    // wrong through number, count, fileSize or the length of data.
    c.AddArgument(QStringLiteral("aBlockDataSize"), QString::number(data.size()));
    // The SHA-256 of the whole file the sender announces (of what it holds).
    c.AddArgument(QStringLiteral("aFileDigest"),
                  QString::fromLatin1(QCryptographicHash::hash(whole.isNull() ? QByteArray(int(fileSize), 'z') : whole,
                                                               QCryptographicHash::Sha256)
                                          .toHex()));
    c.AddRawArgument(QStringLiteral("aBlockData"), data);
    return c;
}

// A server engine named "srv" listening on the loopback at port; null when
// it did not start within 20 s. Commands it receives go to received when
// given (connected before it starts).
NetEngine *startServer(quint16 port, QObject *context = nullptr, QList<Command> *received = nullptr)
{
    // The 1 goes with the server settings below; connectClient passes 0 with client settings.
    auto *server = new NetEngine(1);
    // A received list needs a context too, since Qt refuses a connection with a null one. The
    // context also makes Qt run the lambda in that object's thread, so the test can read the list
    // without locking. The list must outlive the engine.
    if (received)
        QObject::connect(server, &NetEngine::processCommand, context,
                         [received](const Command &c) { received->append(c); });
    // Created before init() so that a start signalled during init() is counted as well.
    QSignalSpy started(server, &NetEngine::started);
    server->init({{ru("ИмяСервера"), QStringLiteral("srv")},
                 {ru("ПортСервера"), port},
                 {ru("АдресПрослушивания"), QStringLiteral("127.0.0.1")}});
    // wait() reports just signals that arrive after it is called, so the count is looked at first;
    // without that an engine already started would cost 20 s and count as failed.
    if (!started.count() && !started.wait(20000)) {
        delete server;
        return nullptr;
    }
    // The caller now owns the engine and ends it with closeServer(), which also deletes it.
    return server;
}
} // namespace

// Runs block transfers at two levels: real engines over the loopback, and hand-made commands fed
// straight to a receiver. The cases share one temporary directory, and several of them judge
// cleanup by listing the zvupdate-* directories in it. QtTest runs the slots in the order
// declared, and refusedSequences expects that listing to be empty, so whatever runs before it must
// remove its received files and their directory.
class UpdateTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocksOnTheWire_data();
    void blocksOnTheWire();
    void refusedSequences_data();
    void refusedSequences();
    void refusalAndSecondBlock();
    void serverCannotRunAheadOfTheClient();
    void stalledDownloadEndsTheCheck();
    void trustedLinks_data();
    void trustedLinks();
    void offerDecision_data();
    void offerDecision();

private:
    SystemUtils utils;
    // Holds the generated builds and the redirected temp directory; it is deleted with its
    // contents when the test object goes.
    QTemporaryDir work;
};

void UpdateTransferTest::initTestCase()
{
    QVERIFY(work.isValid());
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("tmp"))));
    // QDir::tempPath() follows TMPDIR on Unix, so received files land inside work. Without this,
    // zvupdate-* directories of other processes in the system's temp directory would upset the
    // listings compared below.
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
}

void UpdateTransferTest::blocksOnTheWire_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("blocks");
    QTest::newRow("empty file: nothing sent") << qint64(0) << 0;
    QTest::newRow("one byte") << qint64(1) << 1;
    // The boundary case: a size that divides evenly must not gain an empty third block.
    QTest::newRow("exactly two blocks") << 2 * MiB << 2;
    QTest::newRow("two blocks and a byte") << 2 * MiB + 1 << 3;
}

// Sends a random file through two engines, collects the commands the server gets, then hands them
// one by one to a receiver and compares the result with the source. Sending and receiving are
// checked apart, so a failure shows which side is wrong.
void UpdateTransferTest::blocksOnTheWire()
{
    QFETCH(qint64, size);
    QFETCH(int, blocks);
    const quint16 port = freePort();
    QList<Command> received;
    NetEngine *server = startServer(port, this, &received);
    QVERIFY(server);
    NetEngine *client = connectClient(QStringLiteral("pub"), QStringLiteral("srv"), port);
    QVERIFY(client);

    const QString path = work.filePath(QStringLiteral("build-%1.bin").arg(size));
    QVERIFY(writeRandomFile(path, size));
    auto *info = new UpdateInfo{QStringLiteral("prod"), QStringLiteral("comp"), QStringLiteral("Linux"),
                                QStringLiteral("x86_64"), QStringLiteral("1.0.0.1"), path, QString()};
    NetEngineFileTransmitter sender(info);
    // Missing names send nothing and count as done.
    QVERIFY(sender.send(client, QString(), QStringLiteral("srv")));
    // Uses the same sender again, so the call with a missing name must also leave it able to send.
    QVERIFY(sender.send(client, QStringLiteral("pub"), QStringLiteral("srv")));
    if (blocks > 0)
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), blocks, 20000);
    // Gives a surplus block time to arrive; the wait above ends as soon as the expected number is
    // there. For the empty file this is the whole wait.
    QTest::qWait(100);
    QCOMPARE(received.size(), blocks);

    NetEngineFileTransmitter receiver;
    for (int i = 0; i < received.size(); ++i) {
        const Command &c = received.at(i);
        const QList<Argument> counts = c.GetArgs(QStringLiteral("aBlockCount"));
        QCOMPARE(counts.size(), 2);
        QCOMPARE(counts.at(0).toString(), QString::number(blocks));
        QCOMPARE(counts.at(1).toString(), QString::number(i + 1));
        // All but the last block are full and the last carries the rest. For 2 * MiB + 1 in 3
        // blocks that is MiB, MiB and 2097153 - 2 * 1048576 = 1; for exactly 2 * MiB the last is
        // again a full MiB.
        const qint64 expected = i + 1 < blocks ? MiB : size - (blocks - 1) * MiB;
        QCOMPARE(c.GetArgument(QStringLiteral("aBlockDataSize")).toString(), QString::number(expected));
        QCOMPARE(c.GetArgument(QStringLiteral("aFileName")).toString(), QFileInfo(path).fileName());
        QVERIFY(receiver.processBlock(c));
        // Finished must turn true with the last block and not before: for three blocks false,
        // false, true.
        QCOMPARE(receiver.isOperationFinished(), i + 1 == blocks);
    }
    // For the empty file the receiver was given no block, so there is no transfer to inspect.
    if (blocks > 0) {
        QCOMPARE(receiver.getBlockCount(), blocks);
        QCOMPARE(receiver.getBlockNumber(), qint64(blocks));
        const QString target = receiver.getInfo()->filePath;
        // Received into a directory of its own, made for this transfer.
        const QFileInfo dir(QFileInfo(target).absolutePath());
        // Here dir describes the directory itself, so absolutePath() is its parent and fileName()
        // its own name.
        QCOMPARE(dir.absolutePath(), QDir(QDir::tempPath()).absolutePath());
        QVERIFY(dir.fileName().startsWith(QLatin1String("zvupdate-")));
        QCOMPARE(receiver.getReceiveDir(), dir.absoluteFilePath());
        // In Qt's flags 0x7000 is the file's owner and 0x0700 the current user; the mask drops the
        // first and keeps user, group and others. Expected is full access for the user on the
        // directory, read and write on the file, and nothing for anybody else.
        QCOMPARE(QFile::permissions(dir.absoluteFilePath()) & 0x0777, QFileDevice::Permissions(0x0700));
        QCOMPARE(QFile::permissions(target) & 0x0777, QFileDevice::Permissions(0x0600));
        QCOMPARE(QFileInfo(target).fileName(), QFileInfo(path).fileName());
        QCOMPARE(sha256(target), sha256(path));
        QCOMPARE(receiver.getInfo()->version, QStringLiteral("1.0.0.1"));
        QVERIFY(QFile::remove(target));
        // rmdir takes an empty directory only, so this also proves that the transfer left nothing
        // beside the file.
        QVERIFY(QDir().rmdir(dir.absoluteFilePath()));
    }
    // A missing file is a failure, not a silent success.
    auto *gone = new UpdateInfo(*info);
    // The copy differs from the info that was just sent in its path alone, so the failure below
    // can be put down to the missing file.
    gone->filePath = work.filePath(QStringLiteral("no-such-build"));
    NetEngineFileTransmitter missing(gone);
    QVERIFY(!missing.send(client, QStringLiteral("pub"), QStringLiteral("srv")));
    // The client goes first: closeServer() waits up to 20 s for the server's connections to
    // disappear and reports them if they stay.
    closeClient(client);
    const QString unclosed = closeServer(server);
    QVERIFY2(unclosed.isEmpty(), qPrintable(unclosed));
}

// Sequences of blocks (number/count/size/bytes) whose last block must be
// refused; every earlier block is taken.
void UpdateTransferTest::refusedSequences_data()
{
    // numbers and bytes run in parallel, one entry per block; count, fileSize and product are the
    // same for all blocks of a row.
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QList<qint64>>("bytes");
    QTest::addColumn<QString>("product");
    // Makes a proper transfer of two blocks, MiB and then 100 bytes; the rows using it depart from
    // that in one respect.
    const qint64 size = MiB + 100;
    QTest::newRow("repeated block") << QList<qint64>{1, 1} << qint64(2) << size << QList<qint64>{MiB, MiB}
                                    << "prod";
    QTest::newRow("skipped block") << QList<qint64>{1, 3} << qint64(3) << 2 * MiB + 5
                                   << QList<qint64>{MiB, MiB} << "prod";
    QTest::newRow("first block is not 1") << QList<qint64>{2} << qint64(2) << size << QList<qint64>{100} << "prod";
    // After block 1 there are 100 bytes left, yet block 2 brings a whole MiB.
    QTest::newRow("past the announced size") << QList<qint64>{1, 2} << qint64(2) << size
                                             << QList<qint64>{MiB, MiB} << "prod";
    // Blocks 1 and 2 complete the file, so this is the one row that ends with a finished file and
    // a refused block.
    QTest::newRow("block after the last") << QList<qint64>{1, 2, 3} << qint64(2) << size
                                          << QList<qint64>{MiB, 100, 100} << "prod";
    // MiB + 100 bytes take 2 blocks, not 5, so the contradiction shows in the first block already.
    QTest::newRow("count does not fit the size") << QList<qint64>{1} << qint64(5) << size << QList<qint64>{MiB}
                                                 << "prod";
    // Of 2 * MiB + 5 bytes in three blocks the middle one must be full; 10 bytes would leave a gap
    // even though number and count are right.
    QTest::newRow("short middle block") << QList<qint64>{1, 2} << qint64(3) << 2 * MiB + 5
                                        << QList<qint64>{MiB, 10} << "prod";
    QTest::newRow("short first block") << QList<qint64>{1} << qint64(2) << size << QList<qint64>{100} << "prod";
    // Number, count and size all fit (one block of 10 bytes), which leaves the product name as the
    // reason for the refusal. The same holds for the next row.
    QTest::newRow("product leaves the directory") << QList<qint64>{1} << qint64(1) << qint64(10)
                                                  << QList<qint64>{10} << "..";
    QTest::newRow("product with a slash") << QList<qint64>{1} << qint64(1) << qint64(10) << QList<qint64>{10}
                                          << "a/b";
}

// Feeds a row's blocks to one receiver, expects all but the last to be taken, then checks what the
// refusal left in the receiver and on disk.
void UpdateTransferTest::refusedSequences()
{
    QFETCH(QList<qint64>, numbers);
    QFETCH(qint64, count);
    QFETCH(qint64, fileSize);
    QFETCH(QList<qint64>, bytes);
    QFETCH(QString, product);
    NetEngineFileTransmitter receiver;
    receiver.setWaitConfirmation();
    for (int i = 0; i < numbers.size(); ++i) {
        const bool taken =
            receiver.processBlock(block(numbers.at(i), count, fileSize, QByteArray(int(bytes.at(i)), 'z'), product));
        if (i + 1 < numbers.size())
            QVERIFY2(taken, qPrintable(QStringLiteral("block %1 refused").arg(i)));
        else
            QVERIFY(!taken);
    }
    // Failed and finished do not exclude each other: the row with a block after the last must
    // report both.
    QVERIFY(receiver.isFailed());
    // A complete file stays complete; a partial one is removed, and nothing
    // is written outside the tree.
    const bool complete = QByteArray(QTest::currentDataTag()) == "block after the last";
    QCOMPARE(receiver.isOperationFinished(), complete);
    // The info may be null when the very first block is refused, so it is tested before its path
    // is used.
    if (receiver.getInfo() && !complete)
        QVERIFY(!QFileInfo::exists(receiver.getInfo()->filePath));
    // Nor is a directory of the refused transfer left behind.
    if (complete) {
        // File before directory, as rmdir would fail otherwise; a leftover would break the empty
        // listing expected of the other rows.
        QFile::remove(receiver.getInfo()->filePath);
        QDir().rmdir(receiver.getReceiveDir());
    } else {
        QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs), QStringList());
    }
    QVERIFY(!QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("b.bin"))));
    // Once refused, even a proper next block is not taken.
    QVERIFY(!receiver.processBlock(block(1, 1, 10, QByteArray(10, 'z'))));
}

void UpdateTransferTest::refusalAndSecondBlock()
{
    // A refusal of the sender (build not readable) changes nothing.
    NetEngineFileTransmitter receiver;
    Command refusal(QStringLiteral("srv"), QStringLiteral("cl"), QString(), QString(), QStringLiteral("cGetUpdateRsp"));
    refusal.AddArgument(QStringLiteral("aResultCode"), QStringLiteral("aResultBuildNotFound"));
    QVERIFY(!receiver.processBlock(refusal));
    // No transfer has begun, and the same receiver takes a proper first block next. A sender's
    // refusal is thus not final, unlike a refused block in refusedSequences.
    QVERIFY(!receiver.getInfo());

    // The second block keeps the identity and size of the first.
    const qint64 size = MiB + 3;
    // The content is not 'z', so block() needs the real bytes to announce a digest that matches;
    // both blocks are given the same whole.
    const QByteArray whole = QByteArray(int(MiB), 'a') + QByteArray(3, 'b');
    QVERIFY(receiver.processBlock(block(1, 2, size, QByteArray(int(MiB), 'a'), QStringLiteral("prod"),
                                        QStringLiteral("b.bin"), whole)));
    const QString path = receiver.getInfo()->filePath;
    // Number, size and digest continue the transfer properly, while the file name and version
    // differ from the first block's. The block must be taken and those differences ignored.
    Command second = block(2, 2, size, QByteArray(3, 'b'), QStringLiteral("prod"), QStringLiteral("other.bin"), whole);
    second.GetArgument(QStringLiteral("aVersion")).setFilePath(QStringLiteral("9.9.9.9"));
    QVERIFY(receiver.processBlock(second));
    QVERIFY(receiver.isOperationFinished());
    QCOMPARE(receiver.getInfo()->filePath, path);
    QCOMPARE(receiver.getInfo()->version, QStringLiteral("1.0.0.1"));
    QCOMPARE(QFileInfo(path).size(), size);
}

// A server that answers the lookup and at once pushes a second, different
// answer and the blocks of a build nobody asked for: while the owner has
// not chosen to download, the client takes neither (one question, naming
// the first version; no file received). Once it asks, the build comes.
void UpdateTransferTest::serverCannotRunAheadOfTheClient()
{
    const quint16 port = freePort();
    NetEngine *server = startServer(port);
    QVERIFY(server);
    const QString path = work.filePath(QStringLiteral("pushed.bin"));
    QVERIFY(writeRandomFile(path, MiB + 5));
    // Serves both the unrequested push and the answer to a real request, so the two send the same
    // build and differ in timing alone.
    auto sendBuild = [&](const QString &to) {
        NetEngineFileTransmitter sender(new UpdateInfo{QStringLiteral("prod"), QStringLiteral("comp"),
                                                       QStringLiteral("Linux"), QStringLiteral("x86_64"),
                                                       QStringLiteral("9.0.0.0"), path, QString()});
        return sender.send(server, QStringLiteral("srv"), to);
    };
    int downloadsAsked = 0;
    connect(server, &NetEngine::processCommand, this, [&](const Command &c) {
        if (c.Cmd() == QLatin1String("cGetListUpdates")) {
            // The client below reports 5.0. The second answer is older but carries the "true"
            // flag, so isOffered() would accept it by itself; its being ignored therefore shows
            // that the first answer was already settled.
            for (const char *version : {"9.0.0.0", "1.0.0.0"}) {
                Command answer(QStringLiteral("srv"), c.Sender(), QString(), QString(), c.Cmd());
                answer.AddArgument(QStringLiteral("aResultCode"), QStringLiteral("aResultSuccess"));
                answer.AddArgument(QStringLiteral("aVersion"), QString::fromLatin1(version));
                answer.AddArgument(QStringLiteral("aThrowDown"), QStringLiteral("true"));
                answer.AddArgument(QStringLiteral("aFileDigest"), QString::fromLatin1(sha256(path)));
                server->sendCommand(answer);
            }
            // Follows the answers directly, before any cGetUpdate has come in.
            sendBuild(c.Sender());
        } else if (c.Cmd() == QLatin1String("cGetUpdate")) {
            ++downloadsAsked;
            sendBuild(c.Sender());
        }
    });
    // Compared with a listing taken now instead of an empty one, so directories already there do
    // not matter.
    const QStringList dirsBefore = QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs);
    auto *client = new UpdateClientBase(QStringLiteral("srv"), QStringLiteral("127.0.0.1"), port, false);
    QStringList questions;
    QList<UpdateInfo *> finished;
    connect(client, &UpdateClientBase::questionMessage, this,
            [&](QString message, QString, QString, QString, int) { questions.append(message); });
    connect(client, &UpdateClientBase::updateFinished, this, [&](UpdateInfo *info) { finished.append(info); });
    client->checkForUpdates(QStringLiteral("prod"), QStringLiteral("comp"), QStringLiteral("Linux"),
                           QStringLiteral("x86_64"), QStringLiteral("5.0"));
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 20000);
    // Time for the second answer and the pushed blocks to arrive.
    QTest::qWait(1500);
    // Still one question after the pause. The wait before it ended at the first question and could
    // not have noticed a second.
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.at(0).contains(QStringLiteral("9.0.0.0")));
    QCOMPARE(client->getOfferedVersion(), QStringLiteral("9.0.0.0"));
    QVERIFY(finished.isEmpty());
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs), dirsBefore);

    // Stands for the owner's consent; from here on the same blocks that were ignored before must
    // be taken.
    client->sendLoadUpdateCommand();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(downloadsAsked, 1);
    // A failed check hands over a null info, as the stalled download below does, so this guards
    // the lines that use it.
    QVERIFY(finished.at(0));
    QCOMPARE(sha256(finished.at(0)->filePath), sha256(path));
    QFile::remove(finished.at(0)->filePath);
    // The path is read from the info, which the test must delete itself, so the directory goes
    // before the info.
    QDir().rmdir(QFileInfo(finished.at(0)->filePath).absolutePath());
    delete finished.at(0);
    // The check's connection stays open until the client goes.
    delete client;
    const QString unclosed = closeServer(server);
    QVERIFY2(unclosed.isEmpty(), qPrintable(unclosed));
}

// A server that stops sending in the middle of a download, its connection
// still open: the client waits for each next block no longer than for an
// answer, so the check (and a program start that waits for it) ends.
void UpdateTransferTest::stalledDownloadEndsTheCheck()
{
    const quint16 port = freePort();
    NetEngine *server = startServer(port);
    QVERIFY(server);
    const QString path = work.filePath(QStringLiteral("stalled.bin"));
    QVERIFY(writeRandomFile(path, 2 * MiB + 5));
    // Lives outside the handler because it keeps its place in the file between beginSend() and
    // nextBlock(), and it must stay valid as long as the server can call the handler.
    NetEngineFileTransmitter sender(new UpdateInfo{QStringLiteral("prod"), QStringLiteral("comp"),
                                                   QStringLiteral("Linux"), QStringLiteral("x86_64"),
                                                   QStringLiteral("9.0.0.0"), path, QString()});
    int blocksSent = 0;
    connect(server, &NetEngine::processCommand, this, [&](const Command &c) {
        if (c.Cmd() == QLatin1String("cGetListUpdates")) {
            Command answer(QStringLiteral("srv"), c.Sender(), QString(), QString(), c.Cmd());
            answer.AddArgument(QStringLiteral("aResultCode"), QStringLiteral("aResultSuccess"));
            answer.AddArgument(QStringLiteral("aVersion"), QStringLiteral("9.0.0.0"));
            answer.AddArgument(QStringLiteral("aThrowDown"), QStringLiteral("false"));
            answer.AddArgument(QStringLiteral("aFileDigest"), QString::fromLatin1(sha256(path)));
            server->sendCommand(answer);
        } else if (c.Cmd() == QLatin1String("cGetUpdate")
                   && sender.beginSend(server, QStringLiteral("srv"), c.Sender())
                          == NetEngineFileTransmitter::SendStart::Ready) {
            // The first of three blocks, then nothing.
            if (server->sendCommand(sender.nextBlock()))
                ++blocksSent;
        }
    });
    const QStringList dirsBefore = QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs);
    auto *client = new UpdateClientBase(QStringLiteral("srv"), QStringLiteral("127.0.0.1"), port, false);
    // Kept small so that the client gives up well within the 20 s the test waits below.
    client->setWaitTimeout(2);
    QList<UpdateInfo *> finished;
    // Agrees to the offer at once: the question itself starts the download.
    connect(client, &UpdateClientBase::questionMessage, client, &UpdateClientBase::sendLoadUpdateCommand);
    connect(client, &UpdateClientBase::updateFinished, this, [&](UpdateInfo *info) { finished.append(info); });
    client->checkForUpdates(QStringLiteral("prod"), QStringLiteral("comp"), QStringLiteral("Linux"),
                           QStringLiteral("x86_64"), QStringLiteral("5.0"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // One block went out, so the client failed in the middle of the download and not at the lookup
    // or before the first block.
    QCOMPARE(blocksSent, 1);
    // A failed check still emits updateFinished, with a null info; the reason is then read from
    // the client.
    QVERIFY(!finished.at(0));
    QVERIFY(client->hasError());
    QCOMPARE(client->getErrorText(), QStringLiteral("Нет ответа от сервера"));
    // The part received goes with the client.
    delete client;
    // Listed after the client is deleted, since the partial file may stay until then.
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("zvupdate-*")}, QDir::Dirs), dirsBefore);
    const QString unclosed = closeServer(server);
    QVERIFY2(unclosed.isEmpty(), qPrintable(unclosed));
}

// Covers both ways to be trusted, TLS to any address or a plain link to this machine; the rows
// call a static function and open no connection.
void UpdateTransferTest::trustedLinks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("TLS to another machine") << "updates.example.org" << true << true;
    QTest::newRow("plain to another machine") << "updates.example.org" << false << false;
    QTest::newRow("plain to an address of the network") << "10.0.0.7" << false << false;
    QTest::newRow("plain to 127.0.0.1") << "127.0.0.1" << false << true;
    QTest::newRow("plain to 127.1.2.3") << "127.1.2.3" << false << true;
    QTest::newRow("plain to ::1") << "::1" << false << true;
    QTest::newRow("plain to localhost") << "localhost" << false << true;
    QTest::newRow("plain to a v4-mapped other") << "::ffff:10.0.0.7" << false << false;
}

void UpdateTransferTest::trustedLinks()
{
    QFETCH(QString, address);
    QFETCH(bool, secure);
    QFETCH(bool, trusted);
    // A client fetches a build only where the offered digest can be
    // trusted: over TLS, or from this machine.
    QCOMPARE(UpdateClientBase::isTrustedLink(address, secure), trusted);
}

void UpdateTransferTest::offerDecision_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("throwDown");
    QTest::addColumn<bool>("offer");
    QTest::newRow("newer") << "1.2.3.5" << "1.2.3.4" << "false" << true;
    QTest::newRow("the same") << "1.2.3.4" << "1.2.3.4" << "false" << false;
    // The flag permits going back to another build, not offering the one already in place.
    QTest::newRow("the same, thrown down") << "1.2.3.4" << "1.2.3.4" << "true" << false;
    // As numbers 9 is below 10, so 1.9 is older than 1.10; compared as text it would look newer
    // and be offered by mistake.
    QTest::newRow("older") << "1.9.0.0" << "1.10.0.0" << "false" << false;
    QTest::newRow("older, thrown down") << "1.9.0.0" << "1.10.0.0" << "true" << true;
    QTest::newRow("flag in another case") << "1.9.0.0" << "1.10.0.0" << "True" << false;
    // The first two parts are equal and the offered version goes on with 0.1, which makes it newer
    // than one that stops there.
    QTest::newRow("short current version") << "1.2.0.1" << "1.2" << "false" << true;
    // With no current version even the lowest build counts as newer, and an empty flag does not
    // stand in the way.
    QTest::newRow("empty current version") << "0.0.0.1" << "" << "" << true;
}

void UpdateTransferTest::offerDecision()
{
    QFETCH(QString, offered);
    QFETCH(QString, current);
    QFETCH(QString, throwDown);
    QFETCH(bool, offer);
    // Only a newer build, or with the server's flag exactly "true" any other
    // build, is offered; versions compare part by part as numbers.
    QCOMPARE(UpdateClientBase::isOffered(offered, current, throwDown), offer);
}

// Builds a main with QCoreApplication: the engines and timed waits need an event loop, but no
// display.
QTEST_GUILESS_MAIN(UpdateTransferTest)
#include "tst_updatetransfer.moc"
