// sendEMail against an SMTP server on 127.0.0.1 (aiosmtpd): plain, STARTTLS
// and TLS from the start with AUTH; the stored message read back by Python's
// e-mail parser; wrong passwords, header injection, and a log without the
// password.

#include "log.h"
#include "mailutils.h"
#include "nettestutil.h"
#include "smtp/smtpclient.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Collects the lines of the whole run, from initTestCase to cleanupTestCase, where they are
// searched for the passwords.
QStringList logLines;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines.append(text);
}

// The same interpreter answers the import probe, runs the servers and reads the stored mail, so a
// module found by the probe is also there for the server. The fixed path comes first, so another
// Python earlier in PATH is not picked up.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3");
}

using zvnettest::freePort;

// The pair the server is told to accept. The secret must stay distinctive, since cleanupTestCase
// looks for it as a substring of every log line.
const char *const user = "mailer";
const char *const secret = "S3cr3t-pa55";
} // namespace

class SendEMailTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sending_data();
    void sending();
    void headerInjectionIsRefused_data();
    void headerInjectionIsRefused();
    void encodedWords();
    void longHeadersAreFolded_data();
    void longHeadersAreFolded();
    void hostileServerEndsTheCall_data();
    void hostileServerEndsTheCall();

private:
    bool startServer(const QString &mode, QProcess &process, quint16 &port, QString &maildir);

    SystemUtils utils;
    // Holds the certificate, the key and the mail directories, and is removed together with the
    // test object.
    QTemporaryDir work;
    QString certFile;
    QString keyFile;
    QString sourceDir;
    // Counted up by startServer, so each server writes to a directory of its own (mail1, mail2 and
    // so on) and 1.eml is always the message of the current row.
    int serial = 0;
    int savedLogLevel = 0;
};

void SendEMailTest::initTestCase()
{
    QVERIFY(work.isValid());
    sourceDir = QStringLiteral(ZV_MAIL_TEST_DIR);
    QProcess probe;
    probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    QVERIFY(probe.waitForFinished(30000));
    if (probe.exitCode() != 0)
        QSKIP("python3-aiosmtpd is not installed (scripts/setup.sh)");
    certFile = work.filePath(QStringLiteral("smtp.crt"));
    keyFile = work.filePath(QStringLiteral("smtp.key"));
    QProcess openssl;
    // The client connects to an IP address, so the certificate names it as an IP entry in
    // subjectAltName, not only in the CN. The -nodes option leaves the key unencrypted, so the
    // server can load it without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    // The test's own certificate is trusted; nothing else is relaxed.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The default configuration holds for the whole process and is taken over by sockets created
    // later, so this must come before the first sendEMail. The certificate is added to the present
    // list, which keeps the system's authorities.
    conf.setCaCertificates(conf.caCertificates() + QSslCertificate::fromPath(certFile));
    QSslConfiguration::setDefaultConfiguration(conf);

    savedLogLevel = logLevel;
    // Every level bit but the sign bit is set, so the search for passwords also covers the most
    // talkative lines.
    setLogLevel(0x7fffffff);
    // Installed before MailUtils is created, so lines from its constructor are captured too.
    qInstallMessageHandler(captureLog);
    mailUtils = new MailUtils;
}

void SendEMailTest::cleanupTestCase()
{
    // Handler, level and mailUtils are put back first: a failing QVERIFY leaves the function at
    // once and would skip whatever stood below it.
    qInstallMessageHandler(nullptr);
    setLogLevel(savedLogLevel);
    delete mailUtils;
    mailUtils = nullptr;
    // Whatever was logged, the password is in no line, neither in clear
    // nor as the AUTH token.
    const QByteArray token =
        (QByteArray(1, '\0') + QByteArray(user) + QByteArray(1, '\0') + QByteArray(secret)).toBase64();
    // Without this check an empty log would pass the loop below and prove nothing.
    QVERIFY(!logLines.isEmpty());
    for (const QString &line : qAsConst(logLines)) {
        QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
        // The password of the two rows that fail to log in; a refused password must stay out of
        // the log as well.
        QVERIFY2(!line.contains(QLatin1String("wrong-pass")), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromLatin1(token)), qPrintable(line));
    }
    // Shows that the lines of sendEMail itself were captured, so their silence about the password
    // means something.
    QVERIFY(logLines.join(QLatin1Char('\n')).contains(QLatin1String("MailUtils::Send email")));
}

// Gives true only once the server has printed "ready", so a caller may connect at once. The
// process belongs to the caller, and port and maildir are set even when the start fails.
bool SendEMailTest::startServer(const QString &mode, QProcess &process, quint16 &port, QString &maildir)
{
    maildir = work.filePath(QStringLiteral("mail%1").arg(++serial));
    QDir().mkpath(maildir);
    port = freePort();
    process.start(python(), {sourceDir + QStringLiteral("/smtpserver.py"), mode, QString::number(port), maildir,
                             certFile, keyFile, QString::fromLatin1(user), QString::fromLatin1(secret)});
    if (!process.waitForStarted(30000))
        return false;
    // waitForReadyRead may return with only part of a line, so it is repeated until the line end
    // is there. A silence of 30 s or the end of the process gives false instead of a hang.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(30000))
            return false;
    return process.readLine().trimmed() == "ready";
}

// An empty authLog means that no login may reach the server, so auth.log must not exist; otherwise
// it is the one line expected there.
void SendEMailTest::sending_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QVariantMap>("security");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("authLog");
    // Unencrypted sending has to be asked for with "useTls" set to false; leaving the key out
    // gives STARTTLS.
    const QVariantMap plain{{"useTls", false}};
    const QVariantMap startTls{};  // STARTTLS when "useTls" is missing
    const QVariantMap smtps{{"useTls", false}, {"useSsl", true}};
    QTest::newRow("plain without AUTH") << "plain" << plain << QString() << true << QString();
    QTest::newRow("STARTTLS with AUTH") << "starttls" << startTls << QString::fromLatin1(secret) << true
                                        << "PLAIN mailer ok";
    QTest::newRow("SMTPS with AUTH") << "smtps" << smtps << QString::fromLatin1(secret) << true << "PLAIN mailer ok";
    QTest::newRow("STARTTLS, wrong password") << "starttls" << startTls << "wrong-pass" << false
                                              << "PLAIN mailer fail";
    QTest::newRow("SMTPS, wrong password") << "smtps" << smtps << "wrong-pass" << false << "PLAIN mailer fail";
    // The server refuses mail without a login, and the client, having no credentials, must not try
    // one.
    QTest::newRow("STARTTLS server, no credentials") << "starttls" << startTls << QString() << false << QString();
    // The client speaks SMTP where the server expects a TLS handshake. It has a password, yet no
    // login may be recorded.
    QTest::newRow("plain client to a TLS-only server") << "smtps" << plain << QString::fromLatin1(secret) << false
                                                       << QString();
}

void SendEMailTest::sending()
{
    QFETCH(QString, mode);
    QFETCH(QVariantMap, security);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    QFETCH(QString, authLog);
    QProcess server;
    quint16 port = 0;
    QString maildir;
    QVERIFY(startServer(mode, server, port, maildir));

    QVariantMap params = security;
    params.insert(QStringLiteral("smtpServer"), QStringLiteral("127.0.0.1"));
    params.insert(QStringLiteral("smtpPort"), port);
    // Both keys are left out when the row has no password, which is how a caller asks for sending
    // without AUTH.
    if (!password.isEmpty()) {
        params.insert(QStringLiteral("userName"), QString::fromLatin1(user));
        params.insert(QStringLiteral("password"), password);
    }
    params.insert(QStringLiteral("sender"), QStringLiteral("sklad@example.org"));
    params.insert(QStringLiteral("senderName"), QString::fromUtf8("Склад №1"));
    params.insert(QStringLiteral("receiver"), QStringLiteral("buh@example.org"));
    // The quotation marks have to be escaped inside the quoted name and must come back as part of
    // it.
    params.insert(QStringLiteral("receiverName"), QStringLiteral("Accounts \"East\""));
    const QString subject = QString::fromUtf8("Отчёт о движении товаров за декабрь — длинная тема, чтобы "
                                              "слова перенеслись на вторую строку");
    params.insert(QStringLiteral("subject"), subject);
    // A line with a single dot ends the message in SMTP, so the client has to double the dot;
    // otherwise the text would stop after its first line.
    const QString body = QString::fromUtf8("Добрый день!\n.\nИтого: 1 234,50 ₽\n");
    params.insert(QStringLiteral("text"), body);

    QCOMPARE(mailUtils->sendEMail(params), sent);
    // The end of its input tells the server to finish, and once it has ended its files are
    // complete and can be read without a race.
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(30000));

    QFile auth(maildir + QStringLiteral("/auth.log"));
    // Checked before the return for refused mail, since a failed login leaves a line too: "PLAIN
    // mailer fail".
    if (authLog.isEmpty())
        QVERIFY(!auth.exists());
    else {
        QVERIFY(auth.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(auth.readAll()).trimmed(), authLog);
    }
    const QString eml = maildir + QStringLiteral("/1.eml");
    QCOMPARE(QFileInfo::exists(eml), sent);
    if (!sent)
        return;

    QFile env(maildir + QStringLiteral("/1.env"));
    QVERIFY(env.open(QIODevice::ReadOnly));
    // The envelope, from MAIL FROM and RCPT TO, is stored apart from the headers and must hold the
    // bare addresses without names.
    QCOMPARE(env.readAll(), QByteArray("sklad@example.org\nbuh@example.org\n"));
    QProcess reader;
    // Python's parser reads the message, so the encoder is not judged by a decoder written to
    // match it.
    reader.start(python(), {sourceDir + QStringLiteral("/readmail.py"), eml});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonObject m = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QCOMPARE(m.value("from").toArray().at(0).toArray().at(0).toString(), QString::fromUtf8("Склад №1"));
    QCOMPARE(m.value("from").toArray().at(0).toArray().at(1).toString(), QStringLiteral("sklad@example.org"));
    // One entry only: the quotation marks in the receiver's name must not make the parser see a
    // second address.
    QCOMPARE(m.value("to").toArray().size(), 1);
    QCOMPARE(m.value("to").toArray().at(0).toArray().at(0).toString(), QStringLiteral("Accounts \"East\""));
    QCOMPARE(m.value("subject").toString(), subject);
    // The parser returns the decoded subject, so the raw header is looked at as well, to see that
    // it travelled as Base64 encoded words.
    QVERIFY(m.value("rawSubject").toString().startsWith(QLatin1String("Subject: =?UTF-8?B?")));
    // The text travels in its canonical form, lines ending in CR LF.
    QCOMPARE(m.value("body").toString().replace(QLatin1String("\r\n"), QLatin1String("\n")), body);
}

void SendEMailTest::headerInjectionIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("subject with CR LF") << "subject" << "Hello\r\nBcc: victim@example.org";
    QTest::newRow("subject with LF") << "subject" << "Hello\nX-Injected: 1";
    QTest::newRow("sender name with CR") << "senderName" << "Shop\rBcc: victim@example.org";
    QTest::newRow("receiver with a second address") << "receiver" << "buh@example.org>\r\nRCPT TO:<victim@example.org";
    QTest::newRow("receiver with a comma") << "receiver" << "buh@example.org,victim@example.org";
    QTest::newRow("sender with a blank") << "sender" << "a b@example.org";
    QTest::newRow("empty receiver") << "receiver" << "";
}

void SendEMailTest::headerInjectionIsRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QProcess server;
    quint16 port = 0;
    QString maildir;
    QVERIFY(startServer(QStringLiteral("plain"), server, port, maildir));
    QVariantMap params{{"smtpServer", "127.0.0.1"}, {"smtpPort", port},          {"useTls", false},
                       {"sender", "sklad@example.org"}, {"receiver", "buh@example.org"}, {"subject", "s"},
                       {"text", "t"}};
    // Replaces the harmless value of this key, or adds senderName, which the base set lacks; the
    // rest of the message is valid, so the refusal can only come from this value.
    params.insert(key, value);
    QVERIFY(!mailUtils->sendEMail(params));
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(30000));
    // Neither message nor envelope nor login was stored, so the refusal came before the server had
    // anything to keep.
    QVERIFY(QDir(maildir).entryList(QDir::Files).isEmpty());
}

void SendEMailTest::encodedWords()
{
    // Plain ASCII stays as it is; other text becomes encoded words of at
    // most 75 characters that never split a character.
    QCOMPARE(MimeMessage::encodeWord(QStringLiteral("Monthly report")), QByteArray("Monthly report"));
    // The hedgehog is a surrogate pair in UTF-16 and four bytes in UTF-8, the forty letters take
    // two bytes each: 110 bytes in all. A word of 75 characters has room for 60 of Base64, that is
    // 45 bytes, so at least three words are needed.
    const QString text = QString::fromUtf8("Ёжик в тумане 🦔 ") + QString(40, QChar(0x0416));
    const QByteArray encoded = MimeMessage::encodeWord(text);
    QString decoded;
    for (const QByteArray &line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        QVERIFY(word.size() <= 75);
        QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // Cuts off the 10 characters of "=?UTF-8?B?" in front and the 2 of "?=" at the end, 12
        // together.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // A character cut in two would decode to replacement characters, whose bytes differ from
        // the ones received.
        QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes);
        decoded += QString::fromUtf8(bytes);
    }
    // The words are joined with nothing between them, as a mail reader does, so the blanks of the
    // text must be inside the words.
    QCOMPARE(decoded, text);
    QCOMPARE(MimeMessage::formatAddress(EmailAddress(QStringLiteral("a@b.c"))), QByteArray("<a@b.c>"));
}

void SendEMailTest::longHeadersAreFolded_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("senderName");
    QString words;
    // The loop tests the length before adding, so the text has at least 1500 characters, including
    // the last blank, which trimmed() removes.
    for (int i = 0; words.size() < 1500; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    words = words.trimmed();
    QTest::newRow("ASCII subject of 1500 characters") << words << QStringLiteral("Shop");
    // A single word has no blank at which a line could be folded, so folding at blanks alone would
    // not pass this row.
    QTest::newRow("ASCII subject, one word of 1200") << QString(1200, QLatin1Char('s')) << QStringLiteral("Shop");
    QTest::newRow("ASCII sender name of 1500 characters") << QStringLiteral("Report") << words;
    QTest::newRow("sender name, one word of 1100") << QStringLiteral("Report") << QString(1100, QLatin1Char('n'));
}

void SendEMailTest::longHeadersAreFolded()
{
    QFETCH(QString, subject);
    QFETCH(QString, senderName);
    QProcess server;
    quint16 port = 0;
    QString maildir;
    QVERIFY(startServer(QStringLiteral("plain"), server, port, maildir));
    const QVariantMap params{{"smtpServer", "127.0.0.1"}, {"smtpPort", port},        {"useTls", false},
                             {"sender", "sklad@example.org"}, {"senderName", senderName},
                             {"receiver", "buh@example.org"}, {"subject", subject}, {"text", "t"}};
    QVERIFY(mailUtils->sendEMail(params));
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(30000));
    const QString eml = maildir + QStringLiteral("/1.eml");
    QFile raw(eml);
    // The split at LF below leaves the CR on each line, so a full line of 998 characters counts as
    // 999.
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Every line within the 998 characters a line may hold.
    for (const QByteArray &line : raw.readAll().split('\n'))
        QVERIFY2(line.size() <= 999, line.left(80).constData());
    QProcess reader;
    reader.start(python(), {sourceDir + QStringLiteral("/readmail.py"), eml});
    QVERIFY(reader.waitForFinished(30000));
    const QJsonObject m = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // Folding must be undone by the reader without a trace: no blank added or lost, even inside
    // the one long word.
    QCOMPARE(m.value("subject").toString(), subject);
    QCOMPARE(m.value("fromName").toString(), senderName);
}

void SendEMailTest::hostileServerEndsTheCall_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("endless greeting lines") << "endless";
    QTest::newRow("one byte every 4 s") << "dribble";
    QTest::newRow("a line without end") << "noline";
}

// The call must end by itself, report failure and keep no flood of data in memory. This server
// script takes only a mode and a port, so it is started here and not through startServer.
void SendEMailTest::hostileServerEndsTheCall()
{
    QFETCH(QString, mode);
    QProcess server;
    const quint16 port = freePort();
    server.start(python(), {sourceDir + QStringLiteral("/hostilesmtp.py"), mode, QString::number(port)});
    QVERIFY(server.waitForStarted(30000));
    // A line of the server's is read whole: a pipe may hand over its text
    // and its line end apart.
    const auto nextLine = [&server](int waitMs) {
        while (!server.canReadLine())
            if (!server.waitForReadyRead(waitMs))
                return QByteArray();
        return server.readLine().trimmed();
    };
    QCOMPARE(nextLine(30000), QByteArray("ready"));
    // Reads the process's resident memory from Linux's /proc. From "VmRSS:   12345 kB" the six
    // characters of the label are cut off and the first field, 12345, is taken; without such a
    // line the result is 0.
    const auto residentKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0LL;
    };
    // Measured once the server is ready and just before the call, so the difference covers little
    // more than the call itself.
    const qint64 before = residentKiB();
    // The greeting is promised within the connection limit (5 s): the call
    // ends then, refused, whatever the server keeps sending.
    QVERIFY(!mailUtils->sendEMail({{"smtpServer", "127.0.0.1"}, {"smtpPort", port}, {"useTls", false},
                                   {"sender", "sklad@example.org"}, {"receiver", "buh@example.org"},
                                   {"subject", "s"}, {"text", "t"}}));
    // The client gave up: it closed the connection while the server still
    // had bytes to send (a client that read on would see the slow greeting
    // whole, some 90 s later, and be refused only by the EHLO after it).
    const QList<QByteArray> end = nextLine(60000).split(' ');
    QCOMPARE(end.value(0), QByteArray("cut"));
    // The slow greeting is given the connection's limit, not the longer one
    // of a reply: a byte every 4 s, so a client that waited out the reply's
    // 30 s would have been sent eight bytes and more, the connection's 5 s
    // leave it two or three.
    if (mode == QLatin1String("dribble"))
        QVERIFY2(end.value(1).toInt() <= 4, end.value(1).constData());
    // The limit of 65536 KiB, or 64 MiB, leaves room for ordinary growth but not for a client that
    // stores whatever an endless greeting sends.
    QVERIFY2(residentKiB() - before < 64 * 1024, qPrintable(QString::number(residentKiB() - before)));
    server.closeWriteChannel();
    // Lets the server end on its own, because a QProcess destroyed while its program runs kills
    // it.
    server.waitForFinished(10000);
}

QTEST_GUILESS_MAIN(SendEMailTest)
#include "tst_sendemail.moc"
