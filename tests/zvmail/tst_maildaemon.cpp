// The mail daemon's server on 127.0.0.1 with the project options it reads:
// its name, the outbox timer period, the link and status checks of the
// mail utilities (free, busy, down), and what destroy leaves running.

#include "command.h"
#include "log.h"
#include "nettestutil.h"
#include "maildaemon.h"
#include "mailutils.h"
#include "netengine.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QMutex>
#include <QTcpServer>
#include <QtTest>

#include <functional>

namespace {
// Option names and keys here are Cyrillic literals, so their bytes are decoded as UTF-8; read as
// Latin-1 they would make other keys and no option would be found.
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using zvnettest::freePort;
// The log lines written while it runs (the engines' threads log too).
QMutex logLock;
// Points at the local list of the logOf call in progress and is null otherwise. It is read and
// changed under logLock only, and a line that arrives while it is null is dropped.
QStringList *logLines = nullptr;
// A message handler is a plain function pointer, so the lambda can capture nothing and reaches the
// list through logLines. Calls must not nest: the inner one would leave logLines null for the rest
// of the outer run.
QStringList logOf(const std::function<void()> &run)
{
    QStringList written;
    {
        // The list is in place before the handler is installed, so the handler finds it from its
        // first line on.
        QMutexLocker lock(&logLock);
        logLines = &written;
    }
    // The error lines at least, whatever the level of the run.
    const int level = logLevel;
    Log::setLogLevel(level | Log::ErrorMessages);
    const QtMessageHandler former =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            // The handler runs in whichever thread logs, so an engine thread and the test thread
            // may append at the same time; the lock takes them one by one.
            QMutexLocker lock(&logLock);
            if (logLines)
                logLines->append(message);
        });
    run();
    qInstallMessageHandler(former);
    Log::setLogLevel(level);
    // A thread may still be inside the handler after the former one is back. Under the lock it has
    // either appended already or will find null, and the lock is held until the result has been
    // built from the list.
    QMutexLocker lock(&logLock);
    logLines = nullptr;
    return written;
}
} // namespace

// Qt Test calls init() before each test function and each data row, so every run starts from a new
// port and the same five options. A test changes an option with setOption before it creates or
// starts the daemon that reads it. The daemon, mailUtils and the static helpers share these
// options through the global objectHelper, which is why a check by mailUtils finds the daemon
// without being given an address.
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
    void aTakenPortIsNoStart();
    void messageKeyAndConfirmation();
    void recipientAddress_data();
    void recipientAddress();
    void portsThatAreNoPortsAreNotCut_data();
    void portsThatAreNoPortsAreNotCut();

private:
    void setOption(const char *name, const QVariant &value);

    SystemUtils utils;
    // Chosen by init() and written to the port option; the tests compare against it and bind it
    // themselves to see whether it is free.
    quint16 port = 0;
};

// Runs once, before the first init(), whose setOption calls already need objectHelper.
void MailDaemonTest::initTestCase()
{
    objectHelper = new ObjectHelper(QStringLiteral("s_content_meta"));
    mailUtils = new MailUtils;
}

// Released in reverse order of creation, so objectHelper still exists while mailUtils is
// destroyed; the globals are nulled so that neither is left dangling.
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

// Also undoes what the run before it wrote, such as the empty server name of serverName or the 50
// ms period of destroyStopsEverything.
void MailDaemonTest::init()
{
    port = freePort();
    setOption("ИмяСервераПочтовогоДемона", QStringLiteral("MailHub"));
    setOption("ПортСервераПочтовогоДемона", port);
    setOption("АдресСервераПочтовогоДемона", QStringLiteral("127.0.0.1"));
    setOption("ИмяКлиентаПочтовогоДемона", QStringLiteral("checker*"));
    // The null QVariant stands for a period that was not given, as in the row "absent".
    setOption("ПериодПроверки", QVariant());
}

// "said" tells whether a log line is expected. A missing period gives 1000 ms silently; 0, -5 and
// "often" also give 1000 ms, but each must be reported.
void MailDaemonTest::timerPeriod_data()
{
    QTest::addColumn<QVariant>("period");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("said");
    QTest::newRow("absent") << QVariant() << 1000 << false;
    QTest::newRow("zero") << QVariant(0) << 1000 << true;
    QTest::newRow("negative") << QVariant(-5) << 1000 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("often")) << 1000 << true;
    QTest::newRow("250 ms") << QVariant(250) << 250 << false;
}

void MailDaemonTest::timerPeriod()
{
    QFETCH(QVariant, period);
    QFETCH(int, interval);
    QFETCH(bool, said);
    setOption("ПериодПроверки", period);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    bool started = false;
    // The line is written while init() reads the options, so only that call runs inside logOf. Its
    // result is checked outside, because QVERIFY in the lambda would return from the lambda alone
    // and the test would go on.
    const QStringList lines = logOf([&] { started = daemon.init(); });
    QVERIFY(started);
    QCOMPARE(daemon.outboxTimerInterval(), interval);
    // A value it cannot take is passed over with a word in the log.
    const QStringList named = lines.filter(QStringLiteral("MailDaemon::Option ПериодПроверки is no whole number"));
    // Exactly one line is expected, so a value reported twice fails as well; on failure all
    // captured lines are printed.
    QVERIFY2(named.size() == (said ? 1 : 0), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(daemon.isOutboxTimerActive());
    QVERIFY(daemon.destroy());
}

// The name belongs to the running server: empty before init(), the option's value while it runs,
// empty again after destroy().
void MailDaemonTest::serverName()
{
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QCOMPARE(daemon.getMailServerName(), QString());
    QVERIFY(daemon.init());
    QCOMPARE(daemon.getMailServerName(), QStringLiteral("MailHub"));
    // Polled for up to 10 s with events processed meanwhile, so the test does not rely on the port
    // being reported at the moment init() returns.
    QTRY_COMPARE_WITH_TIMEOUT(daemon.listeningPort(), port, 10000);
    QVERIFY(daemon.destroy());
    QCOMPARE(daemon.getMailServerName(), QString());
    // A second destroy() on a daemon already stopped must succeed too.
    QVERIFY(daemon.destroy());

    // With an empty name option the server still starts, under the name "NetEngineServer".
    setOption("ИмяСервераПочтовогоДемона", QString());
    MailDaemon unnamed;
    unnamed.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(unnamed.init());
    QCOMPARE(unnamed.getMailServerName(), QStringLiteral("NetEngineServer"));
    QVERIFY(unnamed.destroy());
}

// Follows the answer of checkMailDaemonStatus through one life of the daemon: "sDD" with nothing
// listening, "sDF" once it runs, "sDB" while it is set busy, and "sDD" again after destroy(). The
// port stays the same throughout, so only the daemon's state can change the answer.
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
    // Only the result is fixed here: four empty strings are accepted and give true.
    QVERIFY(module.sendMessage(QString(), QString(), QString(), QString()));

    // Other commands reach the host through needProcessCommand.
    QList<Command> passedOn;
    // With this as the context, a command emitted in another thread is queued to the test's
    // thread. The list therefore needs no lock, and it fills while the QTRY macro below processes
    // events.
    connect(&daemon, &MailDaemon::needProcessCommand, this, [&](const Command &c) { passedOn.append(c); });
    NetEngine peer(0);
    // The spy is connected before init(), so a start that happens during that call is not missed.
    QSignalSpy started(&peer, &NetEngine::started);
    peer.init({{ru("ИмяКлиента"), QStringLiteral("peer")},
               {ru("ИмяСервера"), QStringLiteral("MailHub")},
               {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
               {ru("ПортСервера"), port}});
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);
    // The receiver is the server name that init() put in the options; "cCustom" stands for a
    // command the daemon does not handle itself.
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

// A period of 50 ms in place of 1000 shows that destroy() also stops a timer that ticks often.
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
    // The system may release the port a little later, so listen() is tried again for up to 10 s; a
    // failed try leaves the server free for the next.
    QVERIFY(QTest::qWaitFor([&] { return again.listen(QHostAddress(QStringLiteral("127.0.0.1")), port); }, 10000));
}

// Another program holds the daemon's port: init answers false and says
// which port, no server or outbox timer is left, and the other program's
// listener is untouched.
void MailDaemonTest::aTakenPortIsNoStart()
{
    QTcpServer other;
    QVERIFY2(other.listen(QHostAddress(QStringLiteral("127.0.0.1")), port), qPrintable(other.errorString()));
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(!daemon.init());
    QCOMPARE(daemon.getLastError(),
             QStringLiteral("Почтовый демон не запущен: не удалось открыть порт %1").arg(port));
    QCOMPARE(daemon.getMailServerName(), QString());
    QCOMPARE(daemon.listeningPort(), quint16(0));
    QVERIFY(!daemon.isOutboxTimerActive());
    QVERIFY(other.isListening());
    // destroy() must also succeed after an init() that failed, and leave the daemon fit to be
    // started again.
    QVERIFY(daemon.destroy());

    // With the port free again the same daemon starts.
    other.close();
    QVERIFY(daemon.init());
    // A successful start clears the error text of the failed one.
    QVERIFY(daemon.getLastError().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(daemon.listeningPort(), port, 10000);
    QVERIFY(daemon.destroy());
}

void MailDaemonTest::messageKeyAndConfirmation()
{
    QCOMPARE(MailDaemon::makeMessageKey(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("%1")),
             QStringLiteral("a#b#%1"));
    // Values that look like place markers must come through unchanged. Built with chained arg()
    // calls, "%1#%2#%3" would turn into "%2#%2#%3", then "%3#%3#%3" and at last "x#x#x".
    QCOMPARE(MailDaemon::makeMessageKey(QStringLiteral("%2"), QStringLiteral("%3"), QStringLiteral("x")),
             QStringLiteral("%2#%3#x"));
    // The confirmation goes back to the sender: sender and receiver change places, index "7" and
    // type "MSG" stay, and "cOM" is answered with "cOC".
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
    // Joined as name=value, the arguments are compared in one step for presence, order and value.
    // pMD is not sent back, and pMTN is there with an empty value although the message had none.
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
    QTest::newRow("port beyond 65535") << "10.0.0.5:99999" << "10.0.0.5" << -1;
    QTest::newRow("port negative") << "10.0.0.5:-25" << "10.0.0.5" << -1;
}

void MailDaemonTest::recipientAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    // -1: the port of the option "ПортСервераПочтовогоДемона".
    const QPair<QString, int> target = MailDaemon::recipientHostAndPort(address);
    QCOMPARE(target.first, host);
    // The fetched port hides the member of the same name, hence this->port; a row with -1 expects
    // the port init() stored.
    QCOMPARE(target.second, port < 0 ? int(this->port) : port);
}


// The same bad value is given as a number and as a text, since an option may hold either. An empty
// text counts as not set and gives 3100 without a log line; 65535 is the last value accepted.
void MailDaemonTest::portsThatAreNoPortsAreNotCut_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("said");
    // 99999 would reach the socket as 34463.
    QTest::newRow("beyond 65535") << QVariant(99999) << 3100 << true;
    QTest::newRow("beyond 65535, a text") << QVariant(QStringLiteral("99999")) << 3100 << true;
    QTest::newRow("0") << QVariant(0) << 3100 << true;
    QTest::newRow("negative") << QVariant(-1) << 3100 << true;
    QTest::newRow("no number") << QVariant(QStringLiteral("порт")) << 3100 << true;
    QTest::newRow("empty") << QVariant(QString()) << 3100 << false;
    QTest::newRow("a port") << QVariant(4100) << 4100 << false;
    QTest::newRow("the highest") << QVariant(QStringLiteral("65535")) << 65535 << false;
}

// Every reader of the daemon's port option (its server, its clients, a
// delivery to an address without a port) takes the default for a value
// that is no port from 1 to 65535, and the log names the option and value.
void MailDaemonTest::portsThatAreNoPortsAreNotCut()
{
    QFETCH(QVariant, value);
    QFETCH(int, taken);
    QFETCH(bool, said);
    setOption("ПортСервераПочтовогоДемона", value);
    int server = 0;
    int client = 0;
    int delivery = 0;
    // All three readers run inside one capture, so a bad value must give three lines, one from
    // each; a reader that fell back silently would make the count two.
    const QStringList lines = logOf([&] {
        server = MailDaemon::optionPort();
        client = MailUtils::daemonClientOptions().value(ru(zv::netEngineServerPort)).toInt();
        delivery = MailDaemon::recipientHostAndPort(QStringLiteral("10.0.0.5")).second;
    });
    QCOMPARE(server, taken);
    QCOMPARE(client, taken);
    QCOMPARE(delivery, taken);
    const QStringList named = lines.filter(QStringLiteral("Option ПортСервераПочтовогоДемона"))
                                  .filter(QStringLiteral("is no port from 1 to 65535, 3100 taken"));
    QVERIFY2(named.size() == (said ? 3 : 0), qPrintable(lines.join(QLatin1Char('\n'))));
    // The line ends with the value in quotes, for instance "99999", so the log shows what was
    // rejected.
    if (said)
        QVERIFY2(named.first().endsWith(QStringLiteral(" \"%1\"").arg(value.toString())), qPrintable(named.first()));
}

// Starts a QCoreApplication: the timers and sockets get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(MailDaemonTest)
#include "tst_maildaemon.moc"
