// The demo project's mail journals and daemon options: the three journal
// data units of the mail utilities and the daemon started from the options
// the metabase holds.

#include "freeport.h"
#include "command.h"
#include "mailtestenv.h"
#include "maildaemon.h"
#include "netengine.h"
#include "mailutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectdatatestenv.h"

#include <QTcpServer>
#include <QXmlStreamReader>
#include <QSignalSpy>
#include <QCryptographicHash>
#include <QUuid>
#include <QtTest>

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

class DbMailJournalsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void journalUnits();
    void daemonFromTheProjectOptions();
    void exchangeDataForAllowedPeersOnly();
    void outboxRowsLeaveAsMessages();
    void journalOperations();

private:
    zvtest::TestDatabase db;
};

void DbMailJournalsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QString error;
    QVERIFY2(zvmailtest::startInstance(db, &error), qPrintable(error));
    mailUtils = new MailUtils;
}

void DbMailJournalsTest::journalUnits()
{
    // Before init the getters bind on first use.
    QPointer<ObjectDataUnit> inbox = mailUtils->getMailInboxDictObjectDataUnit();
    QPointer<ObjectDataUnit> outbox = mailUtils->getMailOutboxDictObjectDataUnit();
    QPointer<ObjectDataUnit> timer = mailUtils->getMailOutboxDictObjectDataUnitForTimer();
    QVERIFY(inbox);
    QVERIFY(outbox);
    QVERIFY(timer);
    // The timer walks a unit of its own.
    QVERIFY(outbox.data() != timer.data());
    QVERIFY(inbox.data() != outbox.data());
    // The fields with the Latin A, as the daemon addresses them.
    QStringList aliases;
    for (const FieldInfo &f : outbox->getObjectFields(true))
        aliases.append(f.fieldMetaAlias);
    for (const char *name : {"УУИДСообщения", "СетевойAдресОтправителя", "СетевойAдресПолучателя",
                             "КрайнийСрокЗавершенияОбработки", "ПризнакДоставки", "ДополнительныеАтрибуты"})
        QVERIFY2(aliases.contains(ru(name)), name);
    QVERIFY(!aliases.contains(QString::fromUtf8("СетевойАдресПолучателя"))); // Cyrillic А

    // Conditions of the outbox unit leave the timer's unit alone.
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_mail_outbox (message_uuid, message_name, document_table, processed) "
                           "VALUES ('u1', 'n', 't', false), ('u2', 'n', 't', true)"), &error), qPrintable(error));
    timer->refresh(true);
    const int all = timer->getDataItemsCount();
    QCOMPARE(all, 2);
    outbox->refresh({ru("ЖурналИсходящихСообщений.УУИДСообщения = :uuid")},
                    {QueryBindValue(QStringLiteral("uuid"), QStringLiteral("u2"))}, QStringList(), QStringList(),
                    QStringList(), true);
    QCOMPARE(outbox->getDataItemsCount(), 1);
    QCOMPARE(timer->getDataItemsCount(), all);

    mailUtils->init();
    QCOMPARE(mailUtils->getMailInboxDictObjectDataUnit().data(), inbox.data());
}

void DbMailJournalsTest::daemonFromTheProjectOptions()
{
    QCOMPARE(objectHelper->getOptionValue(ru("ИмяСервераПочтовогоДемона")).toString(), QStringLiteral("MailDaemon"));
    QCOMPARE(objectHelper->getOptionValue(ru("ПериодПроверки")).toInt(), 1000);
    QCOMPARE(objectHelper->getOptionValue(ru("ПортСервераОбновлений")).toInt(), 24024);
    // A free port instead of the demo's 3100.
    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(ru("ПортСервераПочтовогоДемона"), port);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QCOMPARE(daemon.getMailServerName(), QStringLiteral("MailDaemon"));
    QCOMPARE(daemon.outboxTimerInterval(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(daemon.listeningPort(), port, 10000);
    QCOMPARE(mailUtils->checkMailDaemonStatus(2), QStringLiteral("sDF"));
    QVERIFY(daemon.destroy());
}

void DbMailJournalsTest::exchangeDataForAllowedPeersOnly()
{
    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(ru("ПортСервераПочтовогоДемона"), port);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QTRY_COMPARE_WITH_TIMEOUT(daemon.listeningPort(), port, 10000);

    NetEngine client(0);
    client.init(MailUtils::daemonClientOptions());
    QTRY_VERIFY_WITH_TIMEOUT(client.haveConnection(), 10000);
    const QString secret = QStringLiteral("s3cret-of-the-peer");
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
    const auto ask = [&client, &secret](const QString &abbreviation, bool compress, bool base64) {
        Command request(client.getNetClientName(), client.getNetServerName(), QStringLiteral("0"), QStringLiteral("MSG"),
                        QStringLiteral("cDC"));
        request.AddArgument(QStringLiteral("pMN"), abbreviation);
        request.AddArgument(QStringLiteral("pK"), secret);
        request.AddArgument(QStringLiteral("pNC"), compress ? QStringLiteral("false") : QStringLiteral("true"));
        request.AddArgument(QStringLiteral("pNB"), base64 ? QStringLiteral("false") : QStringLiteral("true"));
        Command answer(client.getNetServerName(), client.getNetClientName(), QStringLiteral("0"), QStringLiteral("MSG"),
                       QStringLiteral("cDC"));
        return client.sendCommandAndWaitCommand(request, answer, 60) ? answer.GetArgument(QStringLiteral("pMD")).toString()
                                                                     : QStringLiteral("<no answer>");
    };

    // A protocol that exports the goods by uuid with their names.
    QString error;
    QVERIFY2(db.runSql(QStringLiteral(
                 "INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, "
                 "xsd_schema) SELECT 11, 'Выгрузка товаров', 'ВЫГТ', false, true, xsd_schema "
                 "FROM s_content.dict_exchange_protocols WHERE id = 1;"
                 "INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) "
                 "VALUES (11, 'versionRules', 1, '2.1', 1);"
                 "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                 "external_entity_id, is_export_rule, match_by_uuid, export_by_reference, replace_existing) "
                 "VALUES (111, 'Номенклатура', 11, 1, 1, true, true, false, true);"
                 "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, "
                 "external_field_id, conversion_rule_id, is_group) VALUES (121, 'Наименование', 111, 1, 1, NULL, false);"),
                       &error),
             qPrintable(error));

    // A peer the project did not name gets no data.
    objectHelper->setOptionValue(ru("КлиентыЗапросаДанныхОбмена"), QString());
    QCOMPARE(ask(ru("ВЫГТ"), false, false), QStringLiteral("Error. MailDaemon refused the request."));

    objectHelper->setOptionValue(ru("КлиентыЗапросаДанныхОбмена"),
                                 QStringLiteral("someone:00, ") + client.getNetClientName() + QLatin1Char(':') + digest);
    const QString plain = ask(ru("ВЫГТ"), false, false);
    QXmlStreamReader xml(plain);
    int elements = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    QVERIFY2(!xml.hasError() && elements > 3, qPrintable(plain.left(300)));
    const QStringList goods = db.query(QStringLiteral("SELECT name FROM s_content.dict_goods ORDER BY id"));
    QVERIFY(!goods.isEmpty());
    for (const QString &name : goods)
        QVERIFY2(plain.contains(name.toHtmlEscaped()), qPrintable(name));
    // Compressed and in Base64: the same text once decoded.
    const QString packed = ask(ru("ВЫГТ"), true, true);
    QCOMPARE(QString::fromUtf8(qUncompress(QByteArray::fromBase64(packed.toLatin1()))).size(), plain.size());
    // Compressed without Base64 could not be restored from the text: refused.
    QCOMPARE(ask(ru("ВЫГТ"), true, false),
             QStringLiteral("Error. MailDaemon can't send compressed exchange data without Base64."));
    // Base64 of the plain text is the plain text once decoded.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(ask(ru("ВЫГТ"), false, true).toLatin1())), plain);
    QCOMPARE(ask(QStringLiteral("нет такого"), true, true),
             QStringLiteral("Error. MailDaemon didn't find the exchange protocol."));
    client.exit();
    client.destroy();
    objectHelper->setOptionValue(ru("КлиентыЗапросаДанныхОбмена"), QString());
    QVERIFY(daemon.destroy());
}

void DbMailJournalsTest::outboxRowsLeaveAsMessages()
{
    // The recipient's daemon: a server of the same name on 127.0.0.1.
    const quint16 port = zvtest::freePort();
    NetEngine recipient(1);
    QList<Command> received;
    connect(&recipient, &NetEngine::processCommand, this, [&](const Command &c) { received.append(c); });
    QSignalSpy started(&recipient, &NetEngine::started);
    recipient.init({{ru("ИмяСервера"), QStringLiteral("MailDaemon")},
                    {ru("ПортСервера"), port},
                    {ru("АдресПрослушивания"), QStringLiteral("127.0.0.1")}});
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 10000);

    QString error;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString sql = QString::fromUtf8(
        "DELETE FROM s_content.dict_mail_outbox;"
        "INSERT INTO s_content.dict_mail_outbox (message_uuid, message_name, document_table, message_data,"
        " attributes, sender, sender_address, receiver, receiver_address, processing_deadline, delivered, processed)"
        " VALUES "
        "('m1', 'Заказ', 'Заказы', 'payload ''quoted''', '{\"ПризнакОбновления\":false}', 'A', 'hostA', 'B', '%1',"
        " now() + interval '1 hour', false, false),"
        "('m2', 'Заказ', 'Заказы', '', '', 'A', 'hostA', 'B', '%1', now() + interval '1 hour', true, false),"
        "('m3', 'Заказ', 'Заказы', '', '', 'A', 'hostA', 'B', '%1', now() - interval '1 hour', false, false),"
        "('m4', 'Заказ', 'Заказы', '', '', 'A', 'hostA', 'B', '%1', now() + interval '1 hour', false, true)");
    QVERIFY2(db.runSql(sql.arg(address), &error), qPrintable(error));

    objectHelper->setOptionValue(ru("ПериодПроверки"), 100);
    // The daemon's own server on another port than the recipient's.
    objectHelper->setOptionValue(ru("ПортСервераПочтовогоДемона"), port == 65535 ? port - 1 : port + 1);
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(daemon.init());
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
    const Command message = received.first();
    QCOMPARE(message.Cmd(), QStringLiteral("cOM"));
    QCOMPARE(message.Receiver(), QStringLiteral("MailDaemon"));
    QVERIFY(message.Sender().startsWith(QStringLiteral("MailDaemonClient_")));
    // The index is the delivery's token, which the confirmation echoes.
    QVERIFY(!QUuid::fromString(message.Index()).isNull());
    QCOMPARE(message.CmdType(), QStringLiteral("MSG"));
    QStringList args;
    for (const Argument &a : message.children())
        args.append(a.getName() + QLatin1Char('=') + a.toString());
    QCOMPARE(args, QStringList({QStringLiteral("pUuid=m1"), ru("pMN=Заказ"), ru("pMTN=Заказы"),
                                QStringLiteral("pMD=payload 'quoted'"), ru("pMA={\"ПризнакОбновления\":false}"),
                                QStringLiteral("pS=A"), QStringLiteral("pSA=hostA"), QStringLiteral("pR=B"),
                                QStringLiteral("pRA=") + address,
                                // the demo's "PrepareOutgoingMessage" adds its attributes
                                ru("pMAA={\"Подготовлено\":true}")}));
    // Later ticks start nothing again: delivered, finished and in-transit
    // rows stay as they are; a passed deadline gets no client and ends in
    // the same tick, finished and not delivered.
    QTest::qWait(500);
    QCOMPARE(received.size(), 1);
    const QString m1 = MailDaemon::makeMessageKey(QStringLiteral("m1"), ru("Заказ"), ru("Заказы"));
    QCOMPARE(daemon.messagesInTransit(), QStringList({m1}));
    QCOMPARE(daemon.messagesWithClient(), QStringList({m1}));
    QCOMPARE(db.query(QStringLiteral("SELECT message_uuid, delivered, processed, processing_end IS NOT NULL "
                                     "FROM s_content.dict_mail_outbox ORDER BY message_uuid")),
             QStringList({"m1|f|f|f", "m2|t|f|f", "m3|f|t|t", "m4|f|t|f"}));
    QVERIFY(daemon.destroy());
    QVERIFY(recipient.shutdown());
}

void DbMailJournalsTest::journalOperations()
{
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("DELETE FROM s_content.dict_mail_outbox; DELETE FROM s_content.dict_mail_inbox"),
                       &error),
             qPrintable(error));
    // A journal that is not bound is a failure, not a silent success.
    MailUtils unbound;
    QVERIFY(!unbound.putMessageToMailOutbox({{ru("УУИДСообщения"), QStringLiteral("x")}}));
    QVERIFY(!unbound.setMailInboxMessageAttributes({{ru("УУИДСообщения"), QStringLiteral("x")}}));
    QVERIFY(!unbound.haveMessageInMailInbox({{ru("УУИДСообщения"), QStringLiteral("x")}}));

    mailUtils->init();
    const QString quoted = QStringLiteral("O'Brien \"Ltd\"");
    auto message = [&](const QString &uuid, const QVariant &attributes) {
        QVariantMap m{{ru("УУИДСообщения"), uuid},
                      {ru("НаименованиеСообщения"), ru("Заказ")},
                      {ru("НаименованиеТаблицыДокумента"), quoted},
                      {ru("ДанныеСообщения"), QStringLiteral("data of ") + uuid},
                      {ru("Отправитель"), QStringLiteral("A")}};
        if (attributes.isValid())
            m.insert(ru("Атрибуты"), attributes);
        return m;
    };
    auto rows = [&]() {
        return db.query(QStringLiteral("SELECT message_uuid, message_data, processed, attributes "
                                       "FROM s_content.dict_mail_outbox ORDER BY id"));
    };
    // Without the update flag every put is a new row, also for a known uuid.
    QVERIFY(mailUtils->putMessageToMailOutbox(message(QStringLiteral("o1"), QVariant())));
    QVERIFY(mailUtils->putMessageToMailOutbox(message(QStringLiteral("o1"), QVariantMap{{ru("Срочно"), true}})));
    QCOMPARE(rows().size(), 2);
    // Attributes given as a map are stored as their JSON text: handed to
    // the text column as a map, the put failed and the message was never
    // journalled.
    QCOMPARE(rows().at(1), QStringLiteral("o1|data of o1|f|{\"Срочно\":true}"));
    // Without a processing time the deadline is the put time.
    QCOMPARE(db.query(QStringLiteral("SELECT processing_deadline <= now() AND processing_deadline >= processing_start "
                                     "FROM s_content.dict_mail_outbox ORDER BY id LIMIT 1")),
             QStringList{"t"});
    // The flag at the top level asks for nothing.
    QVariantMap top = message(QStringLiteral("o2"), QVariant());
    top.insert(ru("ПризнакОбновления"), true);
    QVERIFY(mailUtils->putMessageToMailOutbox(top));
    QCOMPARE(rows().size(), 3);
    // Closed rows are not changed by set; the answer is still true.
    QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.dict_mail_outbox SET processed = true"), &error),
             qPrintable(error));
    QVERIFY(mailUtils->setMailOutboxMessageAttributes(
        {{ru("УУИДСообщения"), QStringLiteral("o2")},
         {ru("НаименованиеСообщения"), ru("Заказ")},
         {ru("НаименованиеТаблицыДокумента"), quoted},
         {ru("ДанныеСообщения"), QStringLiteral("changed")}}));
    QCOMPARE(rows().at(2), QStringLiteral("o2|data of o2|t|"));
    // The flag inside the attributes (a JSON text here) updates the first
    // row of the same sender, name and table: new uuid, open again, the
    // text stored unchanged.
    const QString json = QStringLiteral("{\"%1\":true}").arg(ru("ПризнакОбновления"));
    QVERIFY(mailUtils->putMessageToMailOutbox(message(QStringLiteral("o3"), json)));
    QCOMPARE(rows().size(), 3);
    QCOMPARE(rows().at(0), QStringLiteral("o3|data of o3|f|") + json);

    // Inbox: have finds by uuid, name and table (a quote in a value is
    // just text); set changes only the open row.
    QVERIFY(mailUtils->putMessageToMailInbox(message(QStringLiteral("i1"), QVariant())));
    QVERIFY(mailUtils->haveMessageInMailInbox(message(QStringLiteral("i1"), QVariant())));
    QVERIFY(!mailUtils->haveMessageInMailInbox(message(QStringLiteral("i2"), QVariant())));
    QVERIFY(mailUtils->setMailInboxMessageAttributes({{ru("УУИДСообщения"), QStringLiteral("i1")},
                                                     {ru("НаименованиеСообщения"), ru("Заказ")},
                                                     {ru("НаименованиеТаблицыДокумента"), quoted},
                                                     {ru("ПризнакПолучения"), true},
                                                     {ru("ПризнакЗавершенияОбработки"), true}}));
    QCOMPARE(db.query(QStringLiteral("SELECT document_table, received, processed FROM s_content.dict_mail_inbox")),
             QStringList{quoted + QStringLiteral("|t|t")});
}

QTEST_GUILESS_MAIN(DbMailJournalsTest)
#include "tst_db_mailjournals.moc"
