// The mail daemon's server on 127.0.0.1 with the project options it reads:
// its name, the outbox timer period, the link and status checks of the
// mail utilities (free, busy, down), and what destroy leaves running.

#include "command.h"
#include "nettestutil.h"
#include "maildaemon.h"
#include "mailutils.h"
#include "netengine.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QTcpServer>
#include <QtTest>

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using zvnettest::freePort;
} // namespace

class MailDaemonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void timerPeriod_data();
    void timerPeriod();
    void serverName();
    void linkAndStatusChecks();
    void destroyStopsEverything();
    void messageKeyAndConfirmation();
    void recipientAddress_data();
    void recipientAddress();

private:
    void setOption(const char *name, const QVariant &value);

    SystemUtils utils;
    quint16 port = 0;
};

void MailDaemonTest::initTestCase()
{
    objectHelper = new ObjectHelper(QStringLiteral("s_content_meta"));
    mailUtils = new MailUtils;
}

void MailDaemonTest::cleanupTestCase()
{
    delete mailUtils;
    mailUtils = nullptr;
    delete objectHelper;
    objectHelper = nullptr;
}

// The project options of the daemon, as the metabase cache holds them.
void MailDaemonTest::setOption(const char *name, const QVariant &value)
{
    if (objectHelper->getOptionValue(ru(name), QStringLiteral("<none>")) == QStringLiteral("<none>")) {
        ObjectHelper::OptionCache option;
        option.name = ru(name);
        option.value = value;
        objectHelper->addOption(option);
    } else {
        objectHelper->setOptionValue(ru(name), value);
    }
}

void MailDaemonTest::init()
{
    port = freePort();
    setOption("ИмяСервераПочтовогоДемона", QStringLiteral("MailHub"));
    setOption("ПортСервераПочтовогоДемона", port);
    setOption("АдресСервераПочтовогоДемона", QStringLiteral("127.0.0.1"));
    setOption("ИмяКлиентаПочтовогоДемона", QStringLiteral("checker*"));
    setOption("ПериодПроверки", QVariant());
}

void MailDaemonTest::timerPeriod_data()
{
    QTest::addColumn<QVariant>("period");
    QTest::addColumn<int>("interval");
    QTest::newRow("absent") << QVariant() << 1000;
    QTest::newRow("zero") << QVariant(0) << 1000;
    QTest::newRow("negative") << QVariant(-5) << 1000;
    QTest::newRow("not a number") << QVariant(QStringLiteral("often")) << 1000;
    QTest::newRow("250 ms") << QVariant(250) << 250;
}

void MailDaemonTest::timerPeriod()
{
    QFETCH(QVariant, period);
    QFETCH(int, interval);
    setOption("ПериодПроверки", period);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QCOMPARE(daemon.outboxTimerInterval(), interval);
    QVERIFY(daemon.isOutboxTimerActive());
    QVERIFY(daemon.destroy());
}

void MailDaemonTest::serverName()
{
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QCOMPARE(daemon.getMailServerName(), QString());
    QVERIFY(daemon.init());
    QCOMPARE(daemon.getMailServerName(), QStringLiteral("MailHub"));
    QTRY_COMPARE_WITH_TIMEOUT(daemon.listeningPort(), port, 10000);
    QVERIFY(daemon.destroy());
    QCOMPARE(daemon.getMailServerName(), QString());
    QVERIFY(daemon.destroy());

    setOption("ИмяСервераПочтовогоДемона", QString());
    MailDaemon unnamed;
    unnamed.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(unnamed.init());
    QCOMPARE(unnamed.getMailServerName(), QStringLiteral("NetEngineServer"));
    QVERIFY(unnamed.destroy());
}

void MailDaemonTest::linkAndStatusChecks()
{
    // Nothing listens yet: no link, and the status is "down".
    QVERIFY(!mailUtils->checkConnectWithMailDaemon(1));
    QCOMPARE(mailUtils->checkMailDaemonStatus(1), QStringLiteral("sDD"));

    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QTRY_VERIFY_WITH_TIMEOUT(daemon.listeningPort() != 0, 10000);
    QVERIFY(mailUtils->checkConnectWithMailDaemon(2));
    QCOMPARE(mailUtils->checkMailDaemonStatus(2), QStringLiteral("sDF"));
    daemon.setBusy(true);
    QCOMPARE(mailUtils->checkMailDaemonStatus(2), QStringLiteral("sDB"));
    // The script module forwards both.
    MailUtilsScriptHelperModule module;
    QCOMPARE(module.checkMailDaemonStatus(2), QStringLiteral("sDB"));
    daemon.setBusy(false);
    QVERIFY(module.checkConnectWithMailDaemon(2));
    QVERIFY(module.sendMessage(QString(), QString(), QString(), QString()));

    // Other commands reach the host through needProcessCommand.
    QList<Command> passedOn;
    connect(&daemon, &MailDaemon::needProcessCommand, this, [&](const Command &c) { passedOn.append(c); });
    NetEngine peer(0);
    QSignalSpy started(&peer, &NetEngine::started);
    peer.init({{ru("ИмяКлиента"), QStringLiteral("peer")},
               {ru("ИмяСервера"), QStringLiteral("MailHub")},
               {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
               {ru("ПортСервера"), port}});
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
    QVERIFY(peer.sendCommand(Command(QStringLiteral("peer"), QStringLiteral("MailHub"), QStringLiteral("0"),
                                     QStringLiteral("MSG"), QStringLiteral("cCustom"))));
    QTRY_COMPARE_WITH_TIMEOUT(passedOn.size(), 1, 10000);
    QCOMPARE(passedOn.at(0).Cmd(), QStringLiteral("cCustom"));
    peer.exit();
    peer.destroy();

    QVERIFY(daemon.destroy());
    QVERIFY(!mailUtils->checkConnectWithMailDaemon(2));
    QCOMPARE(mailUtils->checkMailDaemonStatus(0), QStringLiteral("sDD"));
}

void MailDaemonTest::destroyStopsEverything()
{
    setOption("ПериодПроверки", 50);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QVERIFY(daemon.isOutboxTimerActive());
    QVERIFY(daemon.destroy());
    // No tick runs after destroy, and the port is free again.
    QVERIFY(!daemon.isOutboxTimerActive());
    QCOMPARE(daemon.listeningPort(), quint16(0));
    QTcpServer again;
    QVERIFY(QTest::qWaitFor([&] { return again.listen(QHostAddress(QStringLiteral("127.0.0.1")), port); }, 10000));
}

void MailDaemonTest::messageKeyAndConfirmation()
{
    QCOMPARE(MailDaemon::makeMessageKey(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("%1")),
             QStringLiteral("a#b#%1"));
    QCOMPARE(MailDaemon::makeMessageKey(QStringLiteral("%2"), QStringLiteral("%3"), QStringLiteral("x")),
             QStringLiteral("%2#%3#x"));
    Command message(QStringLiteral("client"), QStringLiteral("MailHub"), QStringLiteral("7"), QStringLiteral("MSG"),
                    QStringLiteral("cOM"));
    message.AddArgument(QStringLiteral("pUuid"), QStringLiteral("u-1"));
    message.AddArgument(QStringLiteral("pMN"), QString::fromUtf8("Заказ"));
    message.AddArgument(QStringLiteral("pMD"), QStringLiteral("data"));
    message.AddArgument(QStringLiteral("pMA"), QStringLiteral("{\"a\":1}"));
    const Command confirm = MailDaemon::makeOutgoingConfirmationCmd(message);
    QCOMPARE(confirm.Sender(), QStringLiteral("MailHub"));
    QCOMPARE(confirm.Receiver(), QStringLiteral("client"));
    QCOMPARE(confirm.Index(), QStringLiteral("7"));
    QCOMPARE(confirm.CmdType(), QStringLiteral("MSG"));
    QCOMPARE(confirm.Cmd(), QStringLiteral("cOC"));
    QStringList names;
    for (const Argument &a : confirm.children())
        names.append(a.getName() + QLatin1Char('=') + a.toString());
    QCOMPARE(names, QStringList({"pUuid=u-1", QString::fromUtf8("pMN=Заказ"), "pMTN=", "pMA={\"a\":1}"}));
}

void MailDaemonTest::recipientAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "mail.example.org:4100" << "mail.example.org" << 4100;
    QTest::newRow("bare host") << "mail.example.org" << "mail.example.org" << -1;
    QTest::newRow("port 0") << "10.0.0.5:0" << "10.0.0.5" << -1;
    QTest::newRow("port not a number") << "10.0.0.5:smtp" << "10.0.0.5" << -1;
    QTest::newRow("two colons") << "10.0.0.5:4100:extra" << "10.0.0.5" << 4100;
    QTest::newRow("empty") << "" << "" << -1;
}

void MailDaemonTest::recipientAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    // -1: the port of the option "ПортСервераПочтовогоДемона".
    const QPair<QString, int> target = MailDaemon::recipientHostAndPort(address);
    QCOMPARE(target.first, host);
    QCOMPARE(target.second, port < 0 ? int(this->port) : port);
}

QTEST_GUILESS_MAIN(MailDaemonTest)
#include "tst_maildaemon.moc"
