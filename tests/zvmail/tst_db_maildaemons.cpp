// Two instances on loopback, each with its own demo database and mail
// daemon: this process (A) and maildaemonpeer (B). An outbox row of A
// becomes an inbox row of B with the same message uuid and is confirmed;
// a duplicate is stored once; an inbox write that fails sends no
// confirmation, so A's row times out; so does a row for a daemon that is
// not there, and a message one of whose files cannot be read.

#include "mailtestenv.h"
#include "fulldisk.h"
#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "systemutils.h"
#include "maildaemon.h"
#include "nettestutil.h"
#include "mailutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"

#include <QProcess>
#include <QTcpServer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

using zvnettest::freePort;
} // namespace

class DbMailDaemonsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void outboxRowBecomesInboxRow();
    void projectProceduresAttachAndAnswer();
    void duplicateIsStoredOnce();
    void failedInboxWriteIsNotConfirmed();
    void absentDaemonTimesOut();
    void unreadableAttachmentIsNotSent();
    void aCopyTheDiskRefusesIsNoAttachment();

private:
    QString peer(const QString &command);
    bool put(const QString &uuid, const QString &name, const QString &address, int seconds,
             const QVariantMap &attributes = QVariantMap{{QStringLiteral("Срочно"), true}});
    QString outboxRow(const QString &uuid);

    zvtest::TestDatabase db;
    QProcess peerProcess;
    MailDaemon *daemon = nullptr;
    quint16 peerPort = 0;
};

void DbMailDaemonsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    QVERIFY2(zvmailtest::startInstance(db, &error), qPrintable(error));

    peerPort = freePort();
    peerProcess.start(QStringLiteral(ZV_MAIL_PEER), {QString::number(peerPort)});
    QVERIFY(peerProcess.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return peerProcess.canReadLine(); }, 120000));
    QCOMPARE(peerProcess.readLine().trimmed(), QByteArray("ready"));

    objectHelper->setOptionValue(ru("ПортСервераПочтовогоДемона"), freePort());
    objectHelper->setOptionValue(ru("ПериодПроверки"), 100);
    mailUtils = new MailUtils;
    mailUtils->init();
    daemon = new MailDaemon;
    daemon->setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon->init());
}

void DbMailDaemonsTest::cleanupTestCase()
{
    if (daemon) {
        daemon->destroy();
        delete daemon;
    }
    peerProcess.closeWriteChannel();
    peerProcess.waitForFinished(30000);
}

QString DbMailDaemonsTest::peer(const QString &command)
{
    peerProcess.write(command.toUtf8() + '\n');
    if (!QTest::qWaitFor([&] { return peerProcess.canReadLine(); }, 30000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(peerProcess.readLine()).trimmed();
}

bool DbMailDaemonsTest::put(const QString &uuid, const QString &name, const QString &address, int seconds,
                            const QVariantMap &attributes)
{
    return mailUtils->putMessageToMailOutbox({{ru("УУИДСообщения"), uuid},
                                              {ru("НаименованиеСообщения"), name},
                                              {ru("НаименованиеТаблицыДокумента"), ru("Заказы")},
                                              {ru("ДанныеСообщения"), ru("Заказ №5 на 3 позиции")},
                                              {ru("Отправитель"), QStringLiteral("A")},
                                              {ru("СетевойAдресОтправителя"), QStringLiteral("127.0.0.1")},
                                              {ru("Получатель"), QStringLiteral("B")},
                                              {ru("СетевойAдресПолучателя"), address},
                                              {ru("Атрибуты"), attributes},
                                              {ru("МаксимальнаяДлительностьОбработки"), seconds}});
}

// "delivered|processed|ended" of A's outbox rows of that uuid, rows by ";".
QString DbMailDaemonsTest::outboxRow(const QString &uuid)
{
    return db.query(QStringLiteral("SELECT delivered, processed, processing_end IS NOT NULL FROM s_content.dict_mail_outbox "
                                   "WHERE message_uuid = '%1' ORDER BY id").arg(uuid))
        .join(QLatin1Char(';'));
}

void DbMailDaemonsTest::outboxRowBecomesInboxRow()
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(peerPort);
    QVERIFY(put(QStringLiteral("msg-1"), ru("Заказ"), address, 60));
    QCOMPARE(outboxRow(QStringLiteral("msg-1")), QStringLiteral("f|f|f"));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-1")), QStringLiteral("t|t|t"), 30000);
    QCOMPARE(peer(QStringLiteral("query SELECT message_name, message_data, sender, received, processed, "
                                 "processing_end IS NOT NULL, attributes FROM s_content.dict_mail_inbox "
                                 "WHERE message_uuid = 'msg-1'")),
             ru("Заказ|Заказ №5 на 3 позиции|A|t|t|t|{\"Срочно\":true}"));
    QVERIFY(daemon->messagesInTransit().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(daemon->messagesWithClient().isEmpty(), 10000);
}

void DbMailDaemonsTest::projectProceduresAttachAndAnswer()
{
    // The demo's "PrepareOutgoingMessage" attaches the file of the outgoing
    // mail directory that the message names; "ProcessIncomingMessage" on B
    // answers with the name and SHA-1 of what arrived, which A's journal
    // keeps; "ProcessOutgoingConfirmation" writes an event on A.
    const QString outgoing = systemUtils->getDataDir(1) + QStringLiteral("/mail/outgoing");
    QVERIFY(QDir().mkpath(outgoing));
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7 + i / 256));
    const QString fileName = QStringLiteral("накладная-5.bin");
    QFile file(outgoing + QLatin1Char('/') + fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    const QString sha1 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());

    const QString address = QStringLiteral("127.0.0.1:%1").arg(peerPort);
    QVERIFY(put(QStringLiteral("msg-5"), ru("Заказ"), address, 60, QVariantMap{{ru("Вложение"), fileName}}));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-5")), QStringLiteral("t|t|t"), 30000);
    const QVariantMap answer = systemUtils->variantMapFromJson(
        db.query(QStringLiteral("SELECT extra_attributes FROM s_content.dict_mail_outbox WHERE message_uuid = 'msg-5'"))
            .value(0));
    QCOMPARE(answer.value(ru("Принято")).toString(), ru("Заказ"));
    const QVariantList files = answer.value(ru("Файлы")).toList();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toMap().value(ru("Имя")).toString(), fileName);
    QCOMPARE(files.at(0).toMap().value(QStringLiteral("SHA1")).toString(), sha1);
    QTRY_COMPARE_WITH_TIMEOUT(db.query(ru("SELECT count(*) FROM s_content.dict_events WHERE name = 'Почта' "
                                          "AND message = 'Сообщение доставлено: msg-5'")),
                              QStringList{QStringLiteral("1")}, 10000);

    // A name with a path in it attaches nothing: a journal row cannot send
    // another file of the machine.
    QVERIFY(put(QStringLiteral("msg-6"), ru("Заказ"), address, 60,
                QVariantMap{{ru("Вложение"), QStringLiteral("../../") + fileName}}));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-6")), QStringLiteral("t|t|t"), 30000);
    const QVariantMap plain = systemUtils->variantMapFromJson(
        db.query(QStringLiteral("SELECT extra_attributes FROM s_content.dict_mail_outbox WHERE message_uuid = 'msg-6'"))
            .value(0));
    QCOMPARE(plain.value(ru("Принято")).toString(), ru("Заказ"));
    QVERIFY(!plain.contains(ru("Файлы")));
    QVERIFY(file.remove());
}

void DbMailDaemonsTest::duplicateIsStoredOnce()
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(peerPort);
    QVERIFY(put(QStringLiteral("msg-2"), ru("Заказ"), address, 60));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-2")), QStringLiteral("t|t|t"), 30000);
    // The same message once more (a sender that missed its confirmation):
    // confirmed again, stored once.
    QVERIFY(put(QStringLiteral("msg-2"), ru("Заказ"), address, 60));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-2")), QStringLiteral("t|t|t;t|t|t"), 30000);
    QCOMPARE(peer(QStringLiteral("query SELECT count(*) FROM s_content.dict_mail_inbox WHERE message_uuid = 'msg-2'")),
             QStringLiteral("1"));
}

void DbMailDaemonsTest::failedInboxWriteIsNotConfirmed()
{
    // B's inbox refuses this message name.
    QCOMPARE(peer(ru("sql ALTER TABLE s_content.dict_mail_inbox ADD CONSTRAINT no_broken "
                     "CHECK (message_name IS DISTINCT FROM 'Сломано')")),
             QStringLiteral("ok"));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(peerPort);
    QVERIFY(put(QStringLiteral("msg-3"), ru("Сломано"), address, 2));
    // Never delivered: at the deadline the row is finished, not delivered.
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-3")), QStringLiteral("f|t|t"), 30000);
    QCOMPARE(peer(QStringLiteral("query SELECT count(*) FROM s_content.dict_mail_inbox WHERE message_uuid = 'msg-3'")),
             QStringLiteral("0"));
    QVERIFY(daemon->messagesInTransit().isEmpty());
}

void DbMailDaemonsTest::absentDaemonTimesOut()
{
    QVERIFY(put(QStringLiteral("msg-4"), ru("Заказ"), QStringLiteral("127.0.0.1:%1").arg(freePort()), 1));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-4")), QStringLiteral("f|t|t"), 30000);
    // The demo's "ProcessDeliveryTimeExceed" leaves a warning event.
    QTRY_COMPARE_WITH_TIMEOUT(db.query(ru("SELECT count(*) FROM s_content.dict_events WHERE name = 'Почта' "
                                          "AND message = 'Сообщение не доставлено: msg-4'")),
                              QStringList{QStringLiteral("1")}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(daemon->messagesWithClient().isEmpty(), 10000);
}

void DbMailDaemonsTest::unreadableAttachmentIsNotSent()
{
    // A's "PrepareOutgoingMessage" names three files: one it has, one
    // whose path leads nowhere and one without a path. The message never
    // goes without its files: it is not sent, ends undelivered at its
    // deadline with "ProcessDeliveryTimeExceed", and the file that exists
    // stays where it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString present = dir.filePath(QStringLiteral("есть.txt"));
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("накладная");
    file.close();
    const QString missing = dir.filePath(QStringLiteral("нет.txt"));
    const QString prepare = QStringLiteral(
        "function businessLogic(operation, properties) {\n"
        "    return {\"Файлы\": [{\"Имя\": \"есть.txt\", \"Путь\": \"%1\"},\n"
        "                       {\"Имя\": \"нет.txt\", \"Путь\": \"%2\"}, {}]};\n"
        "}\n").arg(present, missing);
    QFile timeout(systemUtils->getDataDir(1) + ru("/qtscripts/business/Процедура.ProcessDeliveryTimeExceed.js"));
    QVERIFY(timeout.open(QIODevice::ReadOnly));
    const QString timeoutText = QString::fromUtf8(timeout.readAll());
    const auto row = [](const QString &alias, const QString &text) {
        return ru("INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, overloaded, script_text) "
                  "VALUES ('business/Процедура.%1', 'js', true, false, $zv$%2$zv$)")
            .arg(alias, text);
    };
    QVERIFY(db.runSql(row(QStringLiteral("PrepareOutgoingMessage"), prepare)));
    QVERIFY(db.runSql(row(QStringLiteral("ProcessDeliveryTimeExceed"), timeoutText)));
    businessLogicHelper->setUseScriptsFromFiles(false);
    BaseBusinessLogic::clearScriptTexts();
    const auto restore = qScopeGuard([this] {
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts WHERE object_alias LIKE 'business/%.Process%' "
                                 "OR object_alias LIKE 'business/%.Prepare%'"));
    });

    QVERIFY(put(QStringLiteral("msg-7"), ru("Заказ"), QStringLiteral("127.0.0.1:%1").arg(peerPort), 3));
    QTRY_COMPARE_WITH_TIMEOUT(outboxRow(QStringLiteral("msg-7")), QStringLiteral("f|t|t"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(db.query(ru("SELECT count(*) FROM s_content.dict_events WHERE name = 'Почта' "
                                          "AND message = 'Сообщение не доставлено: msg-7'")),
                              QStringList{QStringLiteral("1")}, 10000);
    QCOMPARE(peer(QStringLiteral("query SELECT count(*) FROM s_content.dict_mail_inbox WHERE message_uuid = 'msg-7'")),
             QStringLiteral("0"));
    QVERIFY(QFileInfo(present).isFile());
    QTRY_VERIFY_WITH_TIMEOUT(daemon->messagesWithClient().isEmpty(), 10000);
}

void DbMailDaemonsTest::aCopyTheDiskRefusesIsNoAttachment()
{
    // The engine is handed a copy of each file (it removes what it sends).
    // A copy the temporary directory's disk takes only in part is no file
    // to send: the file counts as one that could not be read (the message
    // waits), and no part of a copy is left behind.
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString present = dir.filePath(QStringLiteral("накладная.txt"));
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(10000, 'n'));
    file.close();
    const QString prepare = QStringLiteral(
        "function businessLogic(operation, properties) {\n"
        "    return {\"Файлы\": [{\"Имя\": \"накладная.txt\", \"Путь\": \"%1\"}]};\n"
        "}\n").arg(present);
    QVERIFY(db.runSql(ru("INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, overloaded, "
                         "script_text) VALUES ('business/Процедура.PrepareOutgoingMessage', 'js', true, false, "
                         "$zv$%1$zv$)").arg(prepare)));
    businessLogicHelper->setUseScriptsFromFiles(false);
    BaseBusinessLogic::clearScriptTexts();
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([this, oldTemp] {
        qputenv("TMPDIR", oldTemp);
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts WHERE object_alias LIKE 'business/%.Prepare%'"));
    });
    QVERIFY(disk.fill(4096));
    qputenv("TMPDIR", QFile::encodeName(disk.path()));

    QStringList unreadable;
    QStringList copies;
    const Command cmd =
        MailDaemon::makeOutgoingMessageCmd(nullptr, ObjectDataUnit::DataItem(), QStringLiteral("t-1"), &unreadable, &copies);
    QCOMPARE(unreadable, QStringList{ru("накладная.txt")});
    QCOMPARE(copies, QStringList());
    QCOMPARE(QDir(disk.path()).entryList({QStringLiteral("zvmail-*")}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo(present).isFile());
    QCOMPARE(QFileInfo(present).size(), qint64(10000));
    Q_UNUSED(cmd);
}

QTEST_GUILESS_MAIN(DbMailDaemonsTest)
#include "tst_db_maildaemons.moc"
