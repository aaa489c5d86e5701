// The demo project's mail journals and daemon options: the three journal
// data units of the mail utilities and the daemon started from the options
// the metabase holds.

#include "maildaemon.h"
#include "mailutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectdatatestenv.h"

#include <QTcpServer>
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

private:
    zvtest::TestDatabase db;
};

void DbMailJournalsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x00010000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    // The option cache, as the start-up fills it.
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadOptions();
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
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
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

QTEST_GUILESS_MAIN(DbMailJournalsTest)
#include "tst_db_mailjournals.moc"
