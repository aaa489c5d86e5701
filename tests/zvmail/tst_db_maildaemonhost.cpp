// The mail daemon's host program against its demo database, faced with
// peers on 127.0.0.1 that do not play by the rules: where it listens,
// confirmations that are not the recipient's answer, exchange-data requests
// by a name alone, file paths written into a message, and the modes of what
// it receives.

#include "command.h"
#include "maildaemon.h"
#include "nettestutil.h"
#include "netengine.h"
#include "platformtestenv.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {
// Option names, message texts and SQL here are Cyrillic, so literals are decoded explicitly as
// UTF-8.
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Shared by the host under test and the recipient engine in onlyTheRecipientConfirms: both are
// addressed by this name and told apart by port.
const QString daemonName = QStringLiteral("MailDaemon");
// Only its SHA-256 digest goes into the host's options. The text itself is sent by a peer and must
// not turn up in the host's log.
const QString exporterSecret = QStringLiteral("the exporter's own secret");
// The upper limit for most waits, in milliseconds. A wait ends as soon as its condition holds.
const int waitMs = 30000;

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The local addresses (hex as the kernel lists them) of the sockets that
// listen on the port.
QStringList listeningAddresses(int port)
{
    QStringList found;
    // IPv4 and IPv6 sockets are listed in separate tables, so a listener on an IPv6 address would
    // be missed if only the first were read.
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Skips the heading line of the table.
        f.readLine();
        for (const QByteArray &line : f.readAll().split('\n')) {
            // Columns are padded with spaces, which simplified() reduces to one each. Column 1 is
            // then the local address and column 3 the socket state, where 0A means listening.
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() < 4 || cols.at(3) != "0A")
                continue;
            // Address and port are both hexadecimal: "0100007F:1F90" is port 8080.
            const QList<QByteArray> local = cols.at(1).split(':');
            if (local.size() == 2 && local.at(1).toInt(nullptr, 16) == port)
                found.append(QString::fromLatin1(local.at(0)));
        }
    }
    // An empty list means nobody listens on the port yet, which callers use to wait for a server
    // to come up.
    return found;
}

// Connects a peer under the given name to a server on 127.0.0.1. Returns null if the engine has
// not started in time; otherwise the caller owns the engine and hands it to close().
NetEngine *client(const QString &name, int port, const QString &server = daemonName)
{
    auto *engine = new NetEngine(0);
    // The spy has to exist before init(), or a signal emitted early would be missed and the wait
    // would run to its limit.
    QSignalSpy started(engine, &NetEngine::started);
    engine->init({{ru("ИмяКлиента"), name},
                  {ru("ИмяСервера"), server},
                  {ru("АдресСервера"), QStringLiteral("127.0.0.1")},
                  {ru("ПортСервера"), port}});
    if (!QTest::qWaitFor([&] { return !started.isEmpty(); }, waitMs)) {
        delete engine;
        return nullptr;
    }
    return engine;
}

// Stops the engine, then frees it; the pointer must not be used afterwards. Null is accepted.
void close(NetEngine *engine)
{
    if (!engine)
        return;
    engine->exit();
    engine->destroy();
    // Objects that were handed to deleteLater() are destroyed now, while the engine still exists,
    // and not at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete engine;
}

// Builds an ordinary mail message to the host. The uuid names the message, while the index belongs
// to this one command; the confirmation tests vary the two separately.
Command message(const QString &from, const QString &uuid, const QString &index)
{
    Command c(from, daemonName, index, QStringLiteral("MSG"), QStringLiteral("cOM"));
    c.AddArgument(QStringLiteral("pUuid"), uuid);
    c.AddArgument(QStringLiteral("pMN"), ru("Заказ"));
    c.AddArgument(QStringLiteral("pMTN"), ru("Заказы"));
    c.AddArgument(QStringLiteral("pMD"), ru("Заказ №7"));
    c.AddArgument(QStringLiteral("pMA"), QStringLiteral("{}"));
    c.AddArgument(QStringLiteral("pS"), from);
    return c;
}
} // namespace

// One host process and one database serve the whole run: initTestCase starts the host, the tests
// act as its peers, and cleanupTestCase stops it and inspects its log. Tests keep apart by using
// their own message uuids.
class DbMailDaemonHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listensOnLoopbackOnly();
    void onlyTheRecipientConfirms();
    void exchangeDataNeedsTheSecret_data();
    void exchangeDataNeedsTheSecret();
    void onlyTransferredFilesReachTheProcedure();
    void usage();

private:
    // Gives the row as "delivered|processed" in PostgreSQL's short form, for example "f|t" for a
    // message given up undelivered. A uuid without a row gives an empty string.
    QString outbox(const QString &uuid)
    {
        return db.query(QStringLiteral("SELECT delivered, processed FROM s_content.dict_mail_outbox WHERE "
                                       "message_uuid = '%1'")
                            .arg(uuid))
            .join(QLatin1Char(';'));
    }
    // Counts journal rows whose text matches exactly, so a comparison with 1 also catches an event
    // logged twice.
    int events(const QString &text)
    {
        return db.query(ru("SELECT count(*) FROM s_content.dict_events WHERE name = 'Почта' AND message = '%1'")
                            .arg(text))
            .value(0)
            .toInt();
    }
    bool putOutbox(const QString &uuid, const QString &address, int seconds);

    zvtest::TestDatabase db{QStringLiteral("zvmailhost")};
    zvtest::DbServer server;
    QTemporaryDir work;
    QString tmpDir;
    // Members are destroyed in reverse order, so a host still running is killed by QProcess before
    // the work directory and the database object go.
    QProcess host;
    int mailPort = 0;
};

void DbMailDaemonHostTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    // Comes before the first spy on processCommand: QSignalSpy keeps signal arguments as QVariant
    // and needs the Command type registered.
    zvnet::registerCommandTypes();
    server = zvtest::DbServer::fromEnvironment();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    QVERIFY(QFile::exists(QStringLiteral(ZV_MAILDAEMON_HOST)));
    mailPort = zvnettest::freePort();
    // Changes the stored default of an option. This is done before the host starts, so the values
    // are in place when it comes up.
    const auto option = [&](const char *alias, const QString &value) {
        return db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' WHERE alias = '%2'")
                             .arg(value, ru(alias)));
    };
    QVERIFY(option("ПортСервераПочтовогоДемона", QString::number(mailPort)));
    QVERIFY(option("ПериодПроверки", QStringLiteral("100")));
    // The exporter with its secret's digest; "namedonly" the way the list
    // used to name peers, by name alone.
    QVERIFY(option("КлиентыЗапросаДанныхОбмена",
                   QStringLiteral("exporter:%1, namedonly").arg(sha256Hex(exporterSecret))));
    // A temporary directory just for the host, passed as TMPDIR below.
    // onlyTransferredFilesReachTheProcedure can then examine everything under it without meeting
    // files of other programs.
    tmpDir = work.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmpDir));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    // Kept in the work directory so that cleanupTestCase can search it once the host has stopped.
    const QString logFile = work.filePath(QStringLiteral("mail.log"));
    host.start(QStringLiteral(ZV_MAILDAEMON_HOST),
               {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"),
                server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"), db.name(),
                QStringLiteral("-U"), server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"),
                QString::number(0x00070000), QStringLiteral("--LFN"), logFile});
    QVERIFY(host.waitForStarted());
    // waitForStarted() only says that the process was launched. The tests need the port, so
    // readiness is read from the kernel's socket table.
    QTRY_VERIFY_WITH_TIMEOUT(!listeningAddresses(mailPort).isEmpty(), 60000);
}

void DbMailDaemonHostTest::cleanupTestCase()
{
    // Ends the host with SIGTERM and waits, so that the log is read after the last line was
    // written.
    if (host.state() == QProcess::Running) {
        ::kill(pid_t(host.processId()), SIGTERM);
        host.waitForFinished(20000);
    }
    // The host's log of the whole run holds neither the database password
    // nor the exporter's secret.
    QFile log(work.filePath(QStringLiteral("mail.log")));
    // Without a log, as when the setup stopped before the host ran, there is nothing to check.
    if (!log.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = log.readAll();
    // contains() is true for an empty text, hence the checks for emptiness: the secret must not be
    // empty, and an empty database password is left out of the search.
    QVERIFY(!exporterSecret.isEmpty() && !text.contains(exporterSecret.toUtf8()));
    QVERIFY(server.password.isEmpty() || !text.contains(server.password.toUtf8()));
}

bool DbMailDaemonHostTest::putOutbox(const QString &uuid, const QString &address, int seconds)
{
    return db.runSql(ru("INSERT INTO s_content.dict_mail_outbox (message_uuid, message_name, document_table, "
                        "message_data, sender, sender_address, receiver, receiver_address, processing_start, "
                        "processing_deadline, delivered, processed, row_version, attributes) VALUES ('%1', 'Заказ', "
                        "'Заказы', 'Заказ №9', 'A', '127.0.0.1', 'B', '%2', now(), now() + interval '%3 seconds', "
                        "false, false, now(), '{}')")
                         .arg(uuid, address)
                         .arg(seconds));
}

void DbMailDaemonHostTest::listensOnLoopbackOnly()
{
    // 127.0.0.1 as the kernel writes it; nothing on any other address.
    QCOMPARE(listeningAddresses(mailPort), QStringList{QStringLiteral("0100007F")});
}

// A delivery counts as confirmed only by an answer that has the right sender, the right uuid and
// the index of that delivery. Each false confirmation below gets at least one of these wrong, and
// a genuine one follows to show that the link still works.
void DbMailDaemonHostTest::onlyTheRecipientConfirms()
{
    // The recipient's daemon (B) on its own port, and a stranger (H)
    // connected to it: B relays H's commands to the host's delivery link.
    const int portB = zvnettest::freePort();
    NetEngine recipient(1);
    // Records from before init(), so a message that arrives early is not lost to takeMessage.
    QSignalSpy atRecipient(&recipient, &NetEngine::processCommand);
    recipient.init({{ru("ИмяСервера"), daemonName},
                    {ru("ПортСервера"), portB},
                    {ru("АдресПрослушивания"), QStringLiteral("127.0.0.1")}});
    QTRY_VERIFY_WITH_TIMEOUT(!listeningAddresses(portB).isEmpty(), waitMs);
    NetEngine *stranger = client(QStringLiteral("stranger"), portB);
    QVERIFY(stranger);

    // Searches everything the recipient has received so far, up to 600 times at 50 ms, about 30
    // seconds. If the message does not come, an empty Command is returned and the caller's check
    // of Cmd() fails.
    const auto takeMessage = [&](const QString &uuid) -> Command {
        for (int i = 0; i < 600; ++i) {
            for (const QList<QVariant> &args : qAsConst(atRecipient)) {
                const Command c = args.at(0).value<Command>();
                if (c.Cmd() == QLatin1String("cOM") && c.GetArgument(QStringLiteral("pUuid")).toString() == uuid)
                    return c;
            }
            QTest::qWait(50);
        }
        return Command();
    };
    // Swaps sender and receiver of the delivered command, as an answer would. The uuid and index
    // are free, so that a wrong one can be combined with an otherwise proper answer.
    const auto confirmation = [](const Command &of, const QString &uuid, const QString &index) {
        Command c(of.Receiver(), of.Sender(), index, QStringLiteral("MSG"), QStringLiteral("cOC"));
        c.AddArgument(QStringLiteral("pUuid"), uuid);
        c.AddArgument(QStringLiteral("pMN"), ru("Заказ"));
        c.AddArgument(QStringLiteral("pMTN"), ru("Заказы"));
        c.AddArgument(QStringLiteral("pMA"), QStringLiteral("{}"));
        return c;
    };

    QVERIFY(putOutbox(QStringLiteral("m-16"), QStringLiteral("127.0.0.1:%1").arg(portB), 60));
    const Command delivered = takeMessage(QStringLiteral("m-16"));
    QCOMPARE(delivered.Cmd(), QStringLiteral("cOM"));
    // The stranger's confirmation, relayed by B onto the host's link, and
    // one from B that does not answer this delivery: neither counts.
    Command forged = confirmation(delivered, QStringLiteral("m-16"), QStringLiteral("1"));
    // The first false confirmation names the stranger as its sender. The second, below, comes from
    // the recipient itself but with index "0".
    forged.SetSender(stranger->selfName());
    QVERIFY(stranger->sendCommand(forged));
    QVERIFY(recipient.sendCommand(confirmation(delivered, QStringLiteral("m-16"), QStringLiteral("0"))));
    // That nothing happens cannot be waited for, so the host gets a fixed time to react wrongly.
    QTest::qWait(2000);
    // Still pending: neither accepted as delivered nor given up.
    QCOMPARE(outbox(QStringLiteral("m-16")), QStringLiteral("f|f"));
    QCOMPARE(events(ru("Сообщение доставлено: m-16")), 0);
    // The recipient's own answer to that delivery does.
    QVERIFY(recipient.sendCommand(MailDaemon::makeOutgoingConfirmationCmd(delivered)));
    QTRY_COMPARE_WITH_TIMEOUT(outbox(QStringLiteral("m-16")), QStringLiteral("t|t"), waitMs);
    // Polled separately, as the journal row need not be visible at the same moment as the change
    // in the outbox.
    QTRY_COMPARE_WITH_TIMEOUT(events(ru("Сообщение доставлено: m-16")), 1, waitMs);

    // A message past its deadline is finished undelivered; its confirmation
    // arriving afterwards (here on another message's link) changes nothing.
    QVERIFY(putOutbox(QStringLiteral("m-16-late"), QStringLiteral("127.0.0.1:%1").arg(portB), -1));
    // An overdue message is closed without delivery: processed becomes true, delivered stays
    // false.
    QTRY_COMPARE_WITH_TIMEOUT(outbox(QStringLiteral("m-16-late")), QStringLiteral("f|t"), waitMs);
    QVERIFY(putOutbox(QStringLiteral("m-16-next"), QStringLiteral("127.0.0.1:%1").arg(portB), 60));
    const Command next = takeMessage(QStringLiteral("m-16-next"));
    QCOMPARE(next.Cmd(), QStringLiteral("cOM"));
    // The index is right for this link but the uuid is that of the expired message, so a valid
    // index alone must not mark another message as delivered.
    QVERIFY(recipient.sendCommand(confirmation(next, QStringLiteral("m-16-late"), next.Index())));
    QTest::qWait(2000);
    QCOMPARE(outbox(QStringLiteral("m-16-late")), QStringLiteral("f|t"));
    QCOMPARE(events(ru("Сообщение доставлено: m-16-late")), 0);
    QCOMPARE(events(ru("Сообщение не доставлено: m-16-late")), 1);
    // The wrong confirmation has not used up this delivery: its proper answer is still accepted.
    QVERIFY(recipient.sendCommand(MailDaemon::makeOutgoingConfirmationCmd(next)));
    QTRY_COMPARE_WITH_TIMEOUT(outbox(QStringLiteral("m-16-next")), QStringLiteral("t|t"), waitMs);

    // The stranger is connected to the recipient and goes first. The recipient lives on the stack,
    // so it is only shut down; close() would delete it.
    close(stranger);
    recipient.shutdown();
}

void DbMailDaemonHostTest::exchangeDataNeedsTheSecret_data()
{
    // The name a peer connects under and the sender it writes into its command are separate
    // columns, so that they can disagree.
    QTest::addColumn<QString>("registeredAs");
    QTest::addColumn<QString>("senderField");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<bool>("granted");
    QTest::newRow("exporter with its secret") << "exporter" << "exporter" << exporterSecret << true;
    QTest::newRow("exporter, wrong secret") << "exporter" << "exporter" << "guess" << false;
    QTest::newRow("exporter, no secret") << "exporter" << "exporter" << QString() << false;
    // Its entry in the option has no digest, so there is no secret that could match and the name
    // alone grants nothing.
    QTest::newRow("listed by name alone") << "namedonly" << "namedonly" << QString() << false;
    // Even the correct secret does not help when the connection was opened under another name.
    QTest::newRow("stranger naming the exporter") << "stranger" << "exporter" << exporterSecret << false;
}

void DbMailDaemonHostTest::exchangeDataNeedsTheSecret()
{
    QFETCH(QString, registeredAs);
    QFETCH(QString, senderField);
    QFETCH(QString, secret);
    QFETCH(bool, granted);
    NetEngine *peer = client(registeredAs, mailPort);
    QVERIFY(peer);
    QSignalSpy answers(peer, &NetEngine::processCommand);
    Command ask(senderField, daemonName, QStringLiteral("5"), QStringLiteral("MSG"), QStringLiteral("cDC"));
    // No such protocol: a granted request is answered that it is not found.
    ask.AddArgument(QStringLiteral("pMN"), QStringLiteral("NO-SUCH"));
    // For an empty secret the argument is left out altogether, so those rows test a request
    // without it and not one with an empty value.
    if (!secret.isEmpty())
        ask.AddArgument(QStringLiteral("pK"), secret);
    QVERIFY(peer->sendCommand(ask));
    // The answer goes to the peer the sender field names: one that names
    // another hears nothing, whatever the daemon decided.
    const bool answered = QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000);
    // With matching names an answer is required even for a refusal. Otherwise silence would pass
    // as a refusal below and hide a daemon that does not respond.
    if (registeredAs == senderField)
        QVERIFY2(answered, "the daemon did not answer the request for exchange data");
    QString text;
    for (const QList<QVariant> &args : qAsConst(answers)) {
        const Command c = args.at(0).value<Command>();
        if (c.Cmd() == QLatin1String("cDC"))
            text = c.GetArgument(QStringLiteral("pMD")).toString();
    }
    // The "didn't find" text shows that the request got past the secret check and reached the
    // protocol lookup. A refused peer must not see it, as it would learn which protocols exist.
    if (granted)
        QCOMPARE(text, QStringLiteral("Error. MailDaemon didn't find the exchange protocol."));
    else
        QVERIFY2(text.isEmpty() || text == QLatin1String("Error. MailDaemon refused the request."), qPrintable(text));
    close(peer);
}

// Sends one message with four entries under pF, three plain paths and one real file transfer, and
// reads from the confirmation which files the host's procedure was given.
void DbMailDaemonHostTest::onlyTransferredFilesReachTheProcedure()
{
    NetEngine *peer = client(QStringLiteral("sender18"), mailPort);
    QVERIFY(peer);
    QSignalSpy answers(peer, &NetEngine::processCommand);
    // 70000 bytes, more than 64 KiB, with i * 13 wrapping at 256. The pattern runs through all
    // byte values, zero and line breaks included, so text handling or truncation would change the
    // digest.
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 13));
    const QString local = work.filePath(QStringLiteral("invoice.bin"));
    {
        // The inner block closes the file, so its contents are on disk before the engine reads it.
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Command cmd = message(peer->selfName(), QStringLiteral("m-18"), QStringLiteral("18"));
    // A reference into the command: the entries added to it below become part of cmd, so they must
    // be added before it is sent.
    Argument &files = cmd.AddArgument(QStringLiteral("pF"), QString());
    // Paths the peer wrote itself: a file of the host's machine, one in
    // the engine's temporary tree, and a relative climb.
    files.AddArgument(QStringLiteral("shadow"), QStringLiteral("/etc/shadow"));
    files.AddArgument(QStringLiteral("passwd"), QStringLiteral("/etc/passwd"));
    files.AddArgument(QStringLiteral("climb"), QStringLiteral("../../../../etc/hostname"));
    // And one file the engine transfers.
    files.AddFileArgument(QStringLiteral("invoice.bin"), local);
    QVERIFY(peer->sendCommand(cmd));
    Command answer;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : qAsConst(answers)) {
                const Command c = args.at(0).value<Command>();
                if (c.Cmd() == QLatin1String("cOC")) {
                    answer = c;
                    return true;
                }
            }
            return false;
        },
        waitMs));
    // The confirmation carries its extra data as JSON text. If it is missing or unreadable, the
    // object is empty and the size check below fails.
    const QJsonObject extra = QJsonDocument::fromJson(answer.GetArgument(QStringLiteral("pMAA")).toString().toUtf8()).object();
    const QJsonArray received = extra.value(ru("Файлы")).toArray();
    // Of the four entries only the transferred one is left.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).toObject().value(ru("Имя")).toString(), QStringLiteral("invoice.bin"));
    // The digest reported by the host equals that of the bytes sent, so the procedure saw the
    // file's full contents and not just its name.
    QCOMPARE(received.at(0).toObject().value(QStringLiteral("SHA1")).toString(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));

    // What the host received sits in a directory of its own account.
    QStringList modes;
    // Hidden entries and subdirectories are included. The walk covers what the whole run has left
    // there, not only this message.
    QDirIterator it(tmpDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // lstat() looks at a link itself and not at its target. An entry that vanishes between
        // listing and checking is skipped, as the host is still running.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // 0077 covers the rights of group and others: 0600 & 0077 is 0 and passes, 0640 & 0077 is
        // 040 and is reported with its mode in octal.
        if ((st.st_mode & 0077) != 0)
            modes.append(QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 0777, 0, 8));
    }
    QVERIFY2(modes.isEmpty(), qPrintable(modes.join(QLatin1Char('\n'))));
    close(peer);
}

// Runs a second, short-lived host without any database arguments: the help must work without them,
// go to standard output and end with code 0.
void DbMailDaemonHostTest::usage()
{
    QProcess help;
    help.start(QStringLiteral(ZV_MAILDAEMON_HOST), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(20000));
    QCOMPARE(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    QVERIFY2(text.contains("Usage: zvmaildaemon-host") && text.contains("--listen"), text.constData());
}

// Uses a QCoreApplication, so the test runs on machines without a display.
QTEST_GUILESS_MAIN(DbMailDaemonHostTest)
#include "tst_db_maildaemonhost.moc"
