// The exchange object on the demo database: the type cache read from the
// metabase and carried through the saved state, the per-protocol digest
// switch, the exchange journal, and file values of exchange files stored in
// the database.
#include "dbutils.h"
#include "exchangedata.h"

#include "objectdatatestenv.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

class Probe : public ExchangeData
{
public:
    Probe() : ExchangeData(nullptr, true) {}
    using ExchangeData::textXMLToFile;
};

} // namespace

class TestExchangeDataDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeCacheFromTheMetabase();
    void digestSwitchPerProtocol();
    void journalRow();
    void fileValuesAreStored();
    void anEmptyFileValueIsStored_data();
    void anEmptyFileValueIsStored();
    void aDamagedFileValueIsAnError_data();
    void aDamagedFileValueIsAnError();
    void aFileValueIsWholeBase64_data();
    void aFileValueIsWholeBase64();
    void oneProcessWideInstance();
    void transitionKeys();

private:
    zvtest::TestDatabase db{QStringLiteral("zvexch")};
};

void TestExchangeDataDb::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
}

void TestExchangeDataDb::typeCacheFromTheMetabase()
{
    QString error;
    // A complex type whose components are stored in the order 2, 1.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content_meta.t_type (id, module_id, base_type_id, alias, name_short) VALUES "
                           "(9001, 2, 28, 'Владелец', 'complex');"
                           "INSERT INTO s_content_meta.t_complex_type (parent_type_id, type_id, type_order) VALUES "
                           "(9001, 1104, 2), (9001, 1102, 1);"),
                       &error),
             qPrintable(error));
    Probe exchange;
    const QStringList expectedTypes = db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_type"));
    QCOMPARE(QString::number(exchange.getTypes().size()), expectedTypes.value(0));
    const ExchangeTypeInfo goods = exchange.getTypes().value(1103);
    QCOMPARE(goods.a, QStringLiteral("СсылкаНаНоменклатура"));
    QCOMPARE(goods.nbt, QStringLiteral("link"));
    QCOMPARE(goods.idlt, qulonglong(1003));
    QCOMPARE(exchange.getTypes().value(10).nbt, QStringLiteral("string"));
    QCOMPARE(exchange.getConfComplexTypes().value(QStringLiteral("Владелец")),
             (QStringList{QStringLiteral("СсылкаНаОрганизации"), QStringLiteral("СсылкаНаСклады")}));
    QCOMPARE(exchange.getAliasesObjectInType().value(QStringLiteral("ПротоколыОбмена")),
             QStringLiteral("СсылкаНаПротоколыОбмена"));
    QCOMPARE(exchange.getIdTypeString(), qulonglong(0)); // no type is aliased "Строка"

    // The state a server would send gives another object the same cache.
    ExchangeData client(nullptr, false);
    client.initFromVariant(exchange.initToVariant());
    QCOMPARE(client.getTypes().size(), exchange.getTypes().size());
    QCOMPARE(client.getTypes().value(1103).a, goods.a);
    QCOMPARE(client.getConfComplexTypes(), exchange.getConfComplexTypes());
    QCOMPARE(client.getAliasesObjectInType(), exchange.getAliasesObjectInType());
}

void TestExchangeDataDb::digestSwitchPerProtocol()
{
    QVERIFY(ExchangeData::calcHashProtocol(1));
    QVERIFY(!ExchangeData::calcHashProtocol(999));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET calc_hash = false WHERE id = 1")));
    QVERIFY(!ExchangeData::calcHashProtocol(1));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET calc_hash = true WHERE id = 1")));
}

void TestExchangeDataDb::journalRow()
{
    UserInfo user = globalProjectSettings.getUser();
    user.id = 2;
    globalProjectSettings.setUser(user);
    ExchangeData::addInfoExchangeToLogExchange(QStringLiteral("Загрузка данных"), QStringLiteral("Обмен номенклатурой"),
                                               QStringLiteral("/tmp/in.xml"), QStringLiteral("/tmp/in.log"),
                                               {{QStringLiteral("Результат"), QStringLiteral("Загружено: 3")}},
                                               QStringLiteral("OK"));
    QCOMPARE(db.query(QStringLiteral("SELECT operation || '|' || name || '|' || file_name || '|' || log_file_name || '|' "
                                     "|| user_id || '|' || result || '|' || (operation_time > now() - interval '1 hour') "
                                     "FROM s_content.func_data_exchange")),
             QStringList{QStringLiteral("Загрузка данных|Обмен номенклатурой|/tmp/in.xml|/tmp/in.log|2|Загружено: 3|true")});
}

void TestExchangeDataDb::fileValuesAreStored()
{
    Probe exchange;
    const QByteArray content = "содержимое файла\n\x01\x02";
    QString fileId;
    QCOMPARE(exchange.textXMLToFile(QString::fromLatin1(qCompress(content).toBase64()), fileId, true), 0);
    QVERIFY(!fileId.isEmpty());
    QVERIFY(fileId.toULongLong() > 0);
    QVERIFY(exchange.getAllErrorsExchange().isEmpty());

    // The file passes through the process's private directory (0700), not
    // the shared temporary one where another local account reads it.
    QVERIFY(systemUtils);
    // The shared temporary directory is one of this test's own: the system's
    // /tmp gets files of every other program running meanwhile.
    QTemporaryDir sharedDir;
    QVERIFY(sharedDir.isValid());
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(sharedDir.path()));
    const auto restoreTmp = qScopeGuard([&] {
        if (hadTmp)
            qputenv("TMPDIR", tmpBefore);
        else
            qunsetenv("TMPDIR");
    });
    const QString shared = QDir::tempPath();
    QCOMPARE(QDir(shared).canonicalPath(), QDir(sharedDir.path()).canonicalPath());
    const QString own = systemUtils->getTmpDir(true);
    QVERIFY(own != shared);
    QCOMPARE(QFileInfo(own).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const int sharedWatch = ::inotify_add_watch(watch, QFile::encodeName(shared).constData(), IN_CREATE);
    const int ownWatch = ::inotify_add_watch(watch, QFile::encodeName(own).constData(), IN_CREATE);
    QVERIFY(sharedWatch >= 0 && ownWatch >= 0);
    QCOMPARE(exchange.textXMLToFile(QString::fromLatin1(qCompress(content).toBase64()), fileId, true), 0);
    QStringList inShared, inOwn;
    alignas(struct inotify_event) char buffer[8192];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(at);
            if (event->len > 0 && !(event->mask & IN_ISDIR))
                (event->wd == sharedWatch ? inShared : inOwn) << QString::fromLocal8Bit(event->name);
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    ::close(watch);
    QCOMPARE(inShared, QStringList());
    QVERIFY(!inOwn.isEmpty());
}

// A package's file value of no bytes (the export packs an empty file as
// the compressed form of nothing) is stored as an empty file, not recorded
// as a file that did not reach the database. Qt's packer writes the length
// alone; another one (zlib's own, as a peer's script packs) writes the
// length 0 and a stream of nothing, which is an empty file all the same.
void TestExchangeDataDb::anEmptyFileValueIsStored_data()
{
    QTest::addColumn<QByteArray>("packed");
    QTest::newRow("the length alone") << qCompress(QByteArray());
    QTest::newRow("the length and a stream of nothing")
        << QByteArray::fromRawData("\0\0\0\0x\x9c\x03\x00\x00\x00\x00\x01", 12);
}

void TestExchangeDataDb::anEmptyFileValueIsStored()
{
    QFETCH(QByteArray, packed);
    Probe exchange;
    QString fileId;
    QCOMPARE(exchange.textXMLToFile(QString::fromLatin1(packed.toBase64()), fileId, true), 0);
    QVERIFY(exchange.getAllErrorsExchange().isEmpty());
    QVERIFY(fileId.toULongLong() > 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    QVERIFY(dbUtils->getFileFromDB(quint32(fileId.toULongLong()), back));
    QCOMPARE(QFileInfo(back).size(), qint64(0));
}

// A file value whose bytes do not unpack (a package cut or changed on its
// way) is the import's error, not an empty file stored under the record.
void TestExchangeDataDb::aDamagedFileValueIsAnError_data()
{
    QTest::addColumn<QByteArray>("packed");
    const QByteArray whole = qCompress(QByteArray(5000, 'x') + "конец");
    QTest::newRow("not packed") << QByteArray("просто текст, не сжатый");
    QTest::newRow("cut in half") << whole.left(whole.size() / 2);
    QTest::newRow("one byte changed") << QByteArray(whole).replace(10, 1, "\xff");
    QTest::newRow("length alone") << whole.left(4);
    QTest::newRow("three bytes") << QByteArray(3, '\0');
    QTest::newRow("length 0 and no stream") << QByteArray(4, '\0') + "не поток";
    // A value of a few kilobytes that unpacks a thousand to one (a deflate
    // bomb: one of 1.5 MB unpacked to 1.5 GB and ended the import with
    // std::bad_alloc, past 6 GB of memory); its length stated small, too.
    const QByteArray bomb = qCompress(QByteArray(8 << 20, '\0'));
    QTest::newRow("unpacks a thousand to one") << bomb;
    QTest::newRow("unpacks a thousand to one, stated small") << QByteArray(bomb).replace(0, 4, QByteArray("\0\0\0\x10", 4));
}

void TestExchangeDataDb::aDamagedFileValueIsAnError()
{
    QFETCH(QByteArray, packed);
    const QString before = db.query(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).value(0);
    Probe exchange;
    QString fileId;
    QVERIFY(exchange.textXMLToFile(QString::fromLatin1(packed.toBase64()), fileId, true) != 0);
    QVERIFY(fileId.isEmpty());
    QVERIFY(!exchange.getLastError().isEmpty());
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).value(0), before);
    // A caller that goes on past errors gets no id, and the error is listed.
    Probe goingOn;
    QCOMPARE(goingOn.textXMLToFile(QString::fromLatin1(packed.toBase64()), fileId, false), 0);
    QVERIFY(fileId.isEmpty());
    QVERIFY(!goingOn.getLastError().isEmpty());
}

// A file value is read as the Base64 the writer writes, in lines or not;
// one with a letter of another alphabet or a stray letter is refused as not
// Base64 (decoded leniently, the letters were passed over and a stray one
// gave the file's bytes as if it were whole, another alphabet a stream that
// did not unpack, told as a packing fault).
void TestExchangeDataDb::aFileValueIsWholeBase64_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<bool>("stored");
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += QByteArray::number(i * 7919 % 1000003) + char(i % 251);
    const QString written = QString::fromLatin1(qCompress(content).toBase64());
    QVERIFY(written.contains(QLatin1Char('+')) && written.contains(QLatin1Char('/')));
    QString wrapped;
    for (int i = 0; i < written.size(); i += 76)
        wrapped += written.mid(i, 76) + QStringLiteral("\r\n");
    QTest::newRow("as written") << written << true;
    QTest::newRow("in lines of 76") << wrapped << true;
    QTest::newRow("a stray letter") << QString(written).insert(40, QLatin1Char('*')) << false;
    QTest::newRow("base64url") << QString(written).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'))
                               << false;
    QTest::newRow("cut inside a group") << written.left(written.size() - 2) << false;
}

void TestExchangeDataDb::aFileValueIsWholeBase64()
{
    QFETCH(QString, base64);
    QFETCH(bool, stored);
    const QString before = db.query(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).value(0);
    Probe exchange;
    QString fileId;
    const int code = exchange.textXMLToFile(base64, fileId, true);
    if (stored) {
        QCOMPARE(code, 0);
        QVERIFY(fileId.toULongLong() > 0);
        QVERIFY(exchange.getAllErrorsExchange().isEmpty());
        return;
    }
    QCOMPARE(code, 18);
    QVERIFY(fileId.isEmpty());
    QVERIFY2(exchange.getLastError().contains(QStringLiteral("значение файла не читается как Base64")),
             qPrintable(exchange.getLastError()));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).value(0), before);
}

void TestExchangeDataDb::oneProcessWideInstance()
{
    QVERIFY(!objectExchangeData);
    createExchangeData();
    ExchangeData *first = objectExchangeData;
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("ExchangeData"));
    QVERIFY(!first->getTypes().isEmpty());
    createExchangeData();
    QCOMPARE(objectExchangeData, first);
}

void TestExchangeDataDb::transitionKeys()
{
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_transition_keys (name, source_value, value) VALUES "
                                      "('страны', 'RU', '643'), ('страны', 'KZ', '398'), ('страны', 'RU', '643!'), "
                                      "('валюты', 'RUB', '810')"),
                       &error),
             qPrintable(error));
    Probe exchange;
    QCOMPARE(exchange.getTransitionKeyValue(QStringLiteral("страны"), QStringLiteral("KZ")), QStringLiteral("398"));
    QCOMPARE(exchange.getTransitionKeyValue(QStringLiteral("страны"), QStringLiteral("RU")), QStringLiteral("643!"));
    QVERIFY(exchange.getTransitionKeyValue(QStringLiteral("страны"), QStringLiteral("US")).isEmpty());
    // A group once read is answered from the cache until the lists are
    // cleared.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_transition_keys SET value = '000' WHERE source_value = 'KZ'")));
    QCOMPARE(exchange.getTransitionKeyValue(QStringLiteral("страны"), QStringLiteral("KZ")), QStringLiteral("398"));
    exchange.clearLists();
    QCOMPARE(exchange.getTransitionKeyValue(QStringLiteral("страны"), QStringLiteral("KZ")), QStringLiteral("000"));
    QVERIFY(exchange.getTransitionKeyValue(QStringLiteral("нет"), QStringLiteral("RU")).isEmpty());
    QCOMPARE(exchange.getTransitionKeyValue(QStringLiteral("валюты"), QStringLiteral("RUB")), QStringLiteral("810"));
}

QTEST_MAIN(TestExchangeDataDb)
#include "tst_db_exchangedata.moc"
