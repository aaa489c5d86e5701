// The host program of the update server: it serves on 127.0.0.1 until
// SIGTERM, and ends with exit code 1 when the port is taken or the
// configuration cannot be read.

#include "systemutils.h"
#include "updatetestutil.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace zvupdatetest;

class UpdateServerHostTest : public QObject
{
    Q_OBJECT

private slots:
    void servesUntilTerminated();
    void refusesToStart_data();
    void refusesToStart();

private:
    SystemUtils utils;
    QTemporaryDir work;
};

void UpdateServerHostTest::servesUntilTerminated()
{
    const QString config = work.filePath(QStringLiteral("config.xml"));
    const int port = freePort();
    UpdateServerProducts products;
    Product p;
    p.name = QStringLiteral("Склад");
    products.products = {p};
    QVERIFY(writeConfig(config, QStringLiteral("hosted"), port, work.filePath(QStringLiteral("data")), products));
    QProcess host;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return host.canReadLine(); }, 20000));
    QCOMPARE(host.readLine().trimmed(), QByteArray("listening ") + QByteArray::number(port));

    NetEngine *client = connectClient(QStringLiteral("asker"), QStringLiteral("hosted"), port);
    QVERIFY(client);
    Command info(QString(), QString(), QString(), QString(), QStringLiteral("cGetServerProductsInfo"));
    QVERIFY(client->sendCommandAndWaitCommand(
        Command(QStringLiteral("asker"), QStringLiteral("hosted"), QString(), QString(),
                QStringLiteral("cGetServerProductsInfo")),
        info, 20));
    QVERIFY(QString::fromUtf8(info.GetArgument(QStringLiteral("aProductsInfo")).toRaw())
                .contains(QString::fromUtf8("<product name=\"Склад\">")));
    closeClient(client);

    host.terminate();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
}

void UpdateServerHostTest::refusesToStart_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("port taken") << true;
    QTest::newRow("configuration not XML") << false;
}

void UpdateServerHostTest::refusesToStart()
{
    QFETCH(bool, portTaken);
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString config = work.filePath(QStringLiteral("refused.xml"));
    QVERIFY(writeConfig(config, QStringLiteral("hosted"), holder.serverPort(), work.filePath(QStringLiteral("data"))));
    if (!portTaken) {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("general: none\n");
    }
    QProcess host;
    host.start(QStringLiteral(ZV_UPDATE_HOST), {QStringLiteral("--config"), config});
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(host.readAllStandardError().contains("did not start"));
}

QTEST_GUILESS_MAIN(UpdateServerHostTest)
#include "tst_updateserverhost.moc"
