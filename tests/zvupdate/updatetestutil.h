#pragma once

// Shared pieces of the update tests: a free loopback port, files with
// random content, SHA-256 of files, configuration files and a plain
// command-protocol client on 127.0.0.1.

#include "command.h"
#include "nettestutil.h"
#include "netengine.h"
#include "updatesettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace zvupdatetest {

inline QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using zvnettest::freePort;

inline bool writeRandomFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        const int n = int(qMin<qint64>(left, chunk.size()));
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (f.write(chunk.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

inline QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// The publishers' key of the test servers.
inline QString publisherKey()
{
    return QStringLiteral("publisher-key-of-the-update-tests");
}

// A server configuration listening on 127.0.0.1 only, accepting builds from
// the holder of publisherKey().
inline bool writeConfig(const QString &path, const QString &serverName, int port, const QString &dataDir,
                        const UpdateServerProducts &products = UpdateServerProducts(),
                        const QList<UpdateServer> &upstream = QList<UpdateServer>())
{
    UpdateServerSettings s;
    s.general.serverName = serverName;
    s.general.port = port;
    s.general.networkMode = QStringLiteral("simple");
    s.general.dataDir = dataDir;
    s.general.listenAddress = QStringLiteral("127.0.0.1");
    s.general.publisherKeyDigest =
        QString::fromLatin1(QCryptographicHash::hash(publisherKey().toUtf8(), QCryptographicHash::Sha256).toHex());
    s.products = products;
    s.updateServers = upstream;
    UpdateServerSettingsSaver saver;
    return saver.saveSettings(path, &s);
}

// Starts the update server's host program on a configuration and waits for
// its "listening" line.
inline bool startUpdateHost(QProcess &host, const QString &program, const QString &config)
{
    host.start(program, {QStringLiteral("--config"), config});
    if (!host.waitForStarted(10000) || !QTest::qWaitFor([&] { return host.canReadLine(); }, 20000))
        return false;
    return host.readLine().startsWith("listening");
}

// One product with one component and one version entry whose locations
// are the given builds (version text, path).
inline Product productWithBuilds(const QString &product, const QString &component,
                                 const QList<QPair<QString, QString>> &builds)
{
    Product p;
    p.name = product;
    ProductComponent c;
    c.name = component;
    ComponentVersion v;
    v.platform = QStringLiteral("Linux");
    v.architecture = QStringLiteral("x86_64");
    for (const auto &b : builds)
        v.locations.append({BuildVersion::fromString(b.first), b.second, QString()});
    if (!builds.isEmpty())
        v.current = BuildVersion::fromString(builds.last().first);
    c.versions = {v};
    p.components = {c};
    return p;
}

// The raw request line of a lookup or download of Linux/x86_64.
inline QByteArray rawUpdateRequest(const QByteArray &sender, const QByteArray &receiver, const QByteArray &cmd,
                                   const QByteArray &product, const QByteArray &component,
                                   const QByteArray &version = QByteArray())
{
    QByteArray params = "<param name=\"aProductName\" val=\"" + product + "\"/><param name=\"aComponentName\" val=\"" +
                        component + "\"/><param name=\"aPlatformName\" val=\"Linux\"/><param "
                                    "name=\"aArchitectureName\" val=\"x86_64\"/>";
    if (!version.isEmpty())
        params += "<param name=\"aVersion\" val=\"" + version + "\"/>";
    return "<cmd sender=\"" + sender + "\" receiver=\"" + receiver + "\" index=\"\"><body type=\"\" cmd=\"" + cmd +
           "\">" + params + "</body></cmd>\n";
}

// A client engine registered with the server, or null.
inline NetEngine *connectClient(const QString &name, const QString &serverName, int port)
{
    auto *engine = new NetEngine(0);
    QSignalSpy started(engine, &NetEngine::started);
    engine->init({{ru("ИмяКлиента"), name},
                  {ru("ИмяСервера"), serverName},
                  {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
                  {ru("ПортСервера"), port}});
    if (!QTest::qWaitFor([&] { return !started.isEmpty(); }, 20000)) {
        delete engine;
        return nullptr;
    }
    return engine;
}

inline void closeClient(NetEngine *engine)
{
    if (!engine)
        return;
    engine->exit();
    engine->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete engine;
}

// Stops a server engine the way its threads expect: connections gone,
// exited, then the deferred deletions, then the engine. Answers what did
// not come in time (empty when the engine closed); an engine whose threads
// did not exit is left alone rather than deleted under them.
[[nodiscard]] inline QString closeServer(NetEngine *engine)
{
    if (!engine)
        return QString();
    QString missed;
    if (!QTest::qWaitFor([&] { return engine->getConnections().isEmpty(); }, 20000))
        missed = QStringLiteral("the server's connections did not close");
    QSignalSpy exited(engine, &NetEngine::exited);
    engine->exit();
    if (!QTest::qWaitFor([&] { return !exited.isEmpty(); }, 20000))
        return QStringLiteral("the server engine did not exit");
    engine->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete engine;
    return missed;
}

} // namespace zvupdatetest
