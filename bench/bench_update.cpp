// A 100 MiB build uploaded to the update server in confirmed 1 MiB blocks,
// against a bare file transfer of the command protocol (a file argument of
// one command, sent in the engine's own blocks) of the same file between
// the same kind of engines on 127.0.0.1, in the same run. Exits 1 unless
// the bare transfer delivers the file's bytes and the server stores the
// build's (a file of its data directory with the same digest).
//
//   bench_update [MiB]

#include "freeport.h"
#include "log.h"
#include "netengine.h"
#include "netenginefiletransmitter.h"
#include "systemutils.h"
#include "updateserverbase.h"
#include "updatesettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

QString ru(const char *s)
{
    return QString::fromUtf8(s);
}

// A started client engine, or null (said on stderr) when it did not start.
NetEngine *client(const QString &name, const QString &server, int port)
{
    auto *e = new NetEngine(0);
    QSignalSpy started(e, &NetEngine::started);
    e->init({{ru("ИмяКлиента"), name},
             {ru("ИмяСервера"), server},
             {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
             {ru("ПортСервера"), port}});
    if (!QTest::qWaitFor([&] { return !started.isEmpty(); }, 20000)) {
        fprintf(stderr, "client engine %s did not start\n", qPrintable(name));
        return nullptr;
    }
    return e;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SystemUtils utils;
    if (qEnvironmentVariableIsSet("ZV_BENCH_LOG"))
        setLogLevel(Log::NetError | Log::ErrorMessages);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir work;
    QDir().mkpath(work.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
    const QString path = work.filePath(QStringLiteral("build.bin"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
    }

    const QByteArray sourceDigest = digestOf(path);
    // Bare: one command whose file argument the engine sends in its blocks.
    double bareMs = 0;
    QByteArray bareDigest;
    {
        const int port = zvtest::freePort();
        NetEngine server(1);
        QSignalSpy started(&server, &NetEngine::started);
        server.init({{ru("ИмяСервера"), QStringLiteral("bare")},
                     {ru("ПортСервера"), port},
                     {ru("АдресПрослушивания"), QStringLiteral("127.0.0.1")}});
        if (!QTest::qWaitFor([&] { return !started.isEmpty(); }, 20000)) {
            fprintf(stderr, "server engine did not start\n");
            return 1;
        }
        bool arrived = false;
        QElapsedTimer t;
        // The time taken when the command arrives; the file it carries
        // hashed after it (untimed), before the engine lets it go.
        QObject::connect(&server, &NetEngine::processCommand, [&](const Command &received) {
            // Only the file's command (the engines exchange others).
            if (arrived || received.Cmd() != QLatin1String("FILE"))
                return;
            bareMs = t.elapsed();
            arrived = true;
            bareDigest = digestOf(received.GetArgument(QStringLiteral("f")).getFilePath());
        });
        NetEngine *c = client(QStringLiteral("sender"), QStringLiteral("bare"), port);
        if (!c)
            return 1;
        Command cmd(QStringLiteral("sender"), QStringLiteral("bare"), QString(), QString(), QStringLiteral("FILE"));
        // The engine may remove the file it sent: it sends a copy.
        const QString copy = work.filePath(QStringLiteral("bare.bin"));
        QFile::copy(path, copy);
        cmd.AddFileArgument(QStringLiteral("f"), copy);
        t.start();
        c->sendCommand(cmd);
        if (!QTest::qWaitFor([&] { return arrived; }, 600000)) {
            fprintf(stderr, "the file command did not arrive\n");
            return 1;
        }
        c->exit();
        c->destroy();
        QTest::qWait(100);
        server.exit();
        QTest::qWait(100);
        server.destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete c;
    }

    // Build: the publisher's upload, confirmed block by block, taken in by
    // the server into its data directory.
    double buildMs = 0;
    {
        const int port = zvtest::freePort();
        UpdateServerSettings s;
        s.general.serverName = QStringLiteral("upd");
        s.general.port = port;
        s.general.networkMode = QStringLiteral("simple");
        s.general.dataDir = work.filePath(QStringLiteral("data"));
        s.general.listenAddress = QStringLiteral("127.0.0.1");
        // Publishing needs the publishers' key: the server holds its digest.
        const QString publisherKey = QStringLiteral("publisher-key-of-the-update-bench");
        s.general.publisherKeyDigest =
            QString::fromLatin1(QCryptographicHash::hash(publisherKey.toUtf8(), QCryptographicHash::Sha256).toHex());
        UpdateServerSettingsSaver().saveSettings(work.filePath(QStringLiteral("config.xml")), &s);
        UpdateServerBase server;
        server.setConfigFilePath(work.filePath(QStringLiteral("config.xml")));
        if (!server.start()) {
            fprintf(stderr, "update server did not start\n");
            return 1;
        }
        NetEngine *c = client(QStringLiteral("publisher"), QStringLiteral("upd"), port);
        if (!c)
            return 1;
        NetEngineFileTransmitter sender(new UpdateInfo{QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("Linux"),
                                                       QStringLiteral("x86_64"), QStringLiteral("1.0.0.0"), path, QString()});
        sender.setWaitConfirmation();
        sender.setPublisherKey(publisherKey);
        QElapsedTimer t;
        t.start();
        const bool ok = sender.send(c, QStringLiteral("publisher"), QStringLiteral("upd"));
        buildMs = t.elapsed();
        if (!ok) {
            fprintf(stderr, "upload failed\n");
            return 1;
        }
        c->exit();
        c->destroy();
        QTest::qWait(1200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete c;
        server.stop();
    }
    // The server's copy of the build: a file of its data directory with the
    // source's bytes.
    bool stored = false;
    QDirIterator files(work.filePath(QStringLiteral("data")), QDir::Files, QDirIterator::Subdirectories);
    while (!stored && files.hasNext()) {
        const QString file = files.next();
        stored = QFileInfo(file).size() == mib * (1 << 20) && digestOf(file) == sourceDigest;
    }
    printf("file of %lld MiB\n", mib);
    printf("bare file transfer of the command protocol: %8.0f ms (%.1f MiB/s)\n", bareMs, mib * 1000.0 / bareMs);
    printf("build upload in confirmed 1 MiB blocks:     %8.0f ms (%.1f MiB/s)\n", buildMs, mib * 1000.0 / buildMs);
    printf("ratio build / bare: %.2f\n", buildMs / bareMs);
    const bool delivered = bareDigest == sourceDigest;
    printf("file delivered by the bare transfer: %s; build stored by the server: %s\n",
           delivered ? "the same bytes" : "DIFFERENT", stored ? "the same bytes" : "NOT FOUND");
    return delivered && stored ? 0 : 1;
}
