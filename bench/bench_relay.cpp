// Relaying a large file block through the command protocol's server.
//
// A 14 MB raw block travels as one command line. Two figures, each against
// a bare baseline doing the same work in the same run:
//  - the server's relay step alone: read the header of the received line,
//    change the receiver, write the line for the next connection; against a
//    bare byte copy of the same line;
//  - the whole trip from client A through a server on 127.0.0.1 to client B
//    (sending, relaying and B's full read of the arguments); against the
//    same line sent from a plain socket through a plain relay (every byte
//    read and written on) on 127.0.0.1 to a plain socket that reads all of
//    it. Both trips must deliver the block unchanged (exits 1).
// Run by hand: build/bench/bench_relay [rounds]

#include "command.h"
#include "netclient.h"
#include "netserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int blockSize = 14 * 1024 * 1024;

QByteArray makeBlock()
{
    QByteArray block(blockSize, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (int i = 0; i < blockSize; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        block[i] = char(x);
    }
    return block;
}

Command blockCommand(const QByteArray &block, int n)
{
    Command c(QStringLiteral("A"), QStringLiteral("B"), QString::number(n), QStringLiteral("MSG"),
              QStringLiteral("SendFileBlock"));
    c.AddArgument(QStringLiteral("File"), QStringLiteral("netEngineFile-x.dat"));
    c.AddRawArgument(QStringLiteral("Data"), block);
    return c;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both sides write into a buffer of their own that keeps its capacity from
// round to round, so that the figures compare the work and not the memory
// allocator (fresh 19 MB buffers cost page faults of a varying amount).

// Copies the line: what a relay costs at the least.
double bareCopyMs(const QByteArray &line, QByteArray &out)
{
    out.truncate(0);
    QElapsedTimer t;
    t.start();
    out.append(line.constData(), line.size());
    const double ms = t.nsecsElapsed() / 1e6;
    if (out.size() != line.size())
        std::printf("copy mismatch\n");
    return ms;
}

// The server's relay step: header read, receiver changed, line written.
double relayStepMs(const QByteArray &line, QByteArray &out)
{
    out.truncate(0);
    QElapsedTimer t;
    t.start();
    Command c;
    if (!c.ParseHeaderFromData(line, true))
        return -1;
    c.SetReceiver(QStringLiteral("B2"));
    c.MakeXmlToData(out, false);
    return t.nsecsElapsed() / 1e6;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The bare trip: plain sockets and a plain relay that reads what A sends
// and writes it on to B.
struct BareTrip
{
    QTcpServer relay;
    QTcpSocket a, b;
    QTcpSocket *fromA = nullptr;
    QTcpSocket *toB = nullptr;
    QByteArray got;

    bool open()
    {
        if (!relay.listen(QHostAddress::LocalHost))
            return false;
        QObject::connect(&relay, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *peer = relay.nextPendingConnection()) {
                if (!toB) {
                    toB = peer;
                } else {
                    fromA = peer;
                    QObject::connect(fromA, &QTcpSocket::readyRead, [this] { toB->write(fromA->readAll()); });
                }
            }
        });
        QObject::connect(&b, &QTcpSocket::readyRead, [this] { got += b.readAll(); });
        b.connectToHost(QHostAddress::LocalHost, relay.serverPort());
        if (!waitFor([this] { return toB != nullptr; }, 10000))
            return false;
        a.connectToHost(QHostAddress::LocalHost, relay.serverPort());
        return waitFor([this] { return fromA != nullptr && a.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    // Milliseconds until B has the whole line; -1 when it does not come
    // whole or unchanged.
    double send(const QByteArray &line)
    {
        got.clear();
        got.reserve(line.size());
        QElapsedTimer t;
        t.start();
        a.write(line);
        if (!waitFor([&] { return got.size() >= line.size(); }, 60000))
            return -1;
        const double ms = t.nsecsElapsed() / 1e6;
        return got == line ? ms : -1;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    zvnet::registerCommandTypes();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const QByteArray block = makeBlock();
    QByteArray line;
    blockCommand(block, 1).MakeXmlToData(line, false);
    std::printf("block %d bytes, command line %d bytes, %d rounds (medians)\n", blockSize, int(line.size()), rounds);

    // The relay step alone.
    std::vector<double> copyMs, stepMs;
    QByteArray copied, relayed;
    copied.reserve(line.size() + 4096);
    relayed.reserve(line.size() + 4096);
    for (int i = 0; i < rounds; ++i) {
        copyMs.push_back(bareCopyMs(line, copied));
        stepMs.push_back(relayStepMs(line, relayed));
    }
    Command check;
    if (!check.ParseXmlFromData(relayed) || check.Receiver() != QLatin1String("B2") ||
        check.GetArgument(QStringLiteral("Data")).toRaw() != block) {
        std::printf("relayed line does not read back\n");
        return 1;
    }
    const double copy = median(copyMs), step = median(stepMs);
    std::printf("relay step:  bare copy %.2f ms, relay %.2f ms, ratio %.2f (goal <= 2)\n", copy, step,
                step / copy);

    // The whole trip A -> server -> B on 127.0.0.1.
    NetServer server(QStringLiteral("Srv"), 0);
    server.setListenAddress(QStringLiteral("127.0.0.1"));
    QObject::connect(&server, &NetServer::ProcessCommandFromNetServer, &app,
                     [&server](Command cmd) {
                         // A plain relay: the arguments stay in the kept text.
                         const QString to = cmd.Receiver();
                         server.SendCommand(cmd, to);
                     },
                     Qt::QueuedConnection);
    if (!server.Init()) {
        std::printf("server did not start\n");
        return 1;
    }
    NetClient a(QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    NetClient b(QStringLiteral("B"), QStringLiteral("127.0.0.1"), server.serverPort(), 3, 200, false);
    int received = 0;
    QByteArray lastData;
    QObject::connect(&b, &NetClient::ProcessCommand, &app,
                     [&](Command cmd) {
                         if (cmd.Cmd() == QLatin1String("SendFileBlock")) {
                             lastData = cmd.GetArgument(QStringLiteral("Data")).toRaw();
                             ++received;
                         }
                     },
                     Qt::QueuedConnection);
    a.Init();
    b.Init();
    if (!waitFor([&] { return a.HaveConnection() && b.HaveConnection(); }, 10000)) {
        std::printf("clients did not connect\n");
        return 1;
    }
    QTimer::singleShot(200, &app, [] {});
    waitFor([] { return false; }, 300); // both registrations settle

    std::vector<double> tripMs, tripCopyMs;
    for (int i = 0; i < rounds; ++i) {
        tripCopyMs.push_back(bareCopyMs(line, copied));
        const int before = received;
        QElapsedTimer t;
        t.start();
        a.SendCommand(blockCommand(block, i + 2));
        if (!waitFor([&] { return received > before; }, 60000)) {
            std::printf("block %d did not arrive\n", i);
            return 1;
        }
        tripMs.push_back(t.nsecsElapsed() / 1e6);
        if (lastData != block) {
            std::printf("block %d arrived damaged\n", i);
            return 1;
        }
    }
    BareTrip bareTrip;
    if (!bareTrip.open()) {
        std::printf("the bare relay did not connect\n");
        return 1;
    }
    std::vector<double> bareTripMs;
    for (int i = 0; i < rounds; ++i) {
        const double ms = bareTrip.send(line);
        if (ms < 0) {
            std::printf("the bare trip did not deliver the line\n");
            return 1;
        }
        bareTripMs.push_back(ms);
    }
    const double trip = median(tripMs), bareTripTime = median(bareTripMs);
    std::printf("whole trip:  bare relay of the same line %.2f ms, A -> server -> B %.2f ms, ratio %.2f (a bare "
                "copy of it %.2f ms)\n",
                bareTripTime, trip, trip / bareTripTime, median(tripCopyMs));
    a.Exit();
    b.Exit();
    waitFor([] { return false; }, 200);
    return 0;
}
