// The compact stored form of the start-up caches without a database: the
// payload's round trip (null and empty texts kept apart, shared texts, large
// numbers), the header's checks (format version, kind, fingerprint, length,
// check sum) and a reader that never reads past a cut or damaged payload.

#include "objecthelper_cachestore.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace metacachestore;

namespace {

// The order of these calls is the order in which payloadRoundTripKeepsNullEmptyAndSharedTexts
// reads the items back, so both must change together. The nine items are two numbers, four texts,
// two byte arrays and a flag. The first and the last text are equal, to give the sharing of texts
// something to show.
QByteArray samplePayload()
{
    Writer writer;
    writer.number(3);
    writer.text(QStringLiteral("Номенклатура"));
    // QString() is null, while QLatin1String("") gives an empty string that is not null; both are
    // written so that the reader has to tell them apart.
    writer.text(QString());
    writer.text(QLatin1String(""));
    writer.text(QStringLiteral("Номенклатура"));
    writer.bytes("dict_goods");
    writer.bytes(QByteArray());
    // All 64 bits set, the largest quint64: a number narrowed on the way in or out would not
    // compare equal.
    writer.number(Q_UINT64_C(0xffffffffffffffff));
    writer.flag(true);
    return writer.finish();
}

const QByteArray sampleFingerprint = QByteArrayLiteral("fingerprint of the metabase");

} // namespace

class MetaCacheStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void payloadRoundTripKeepsNullEmptyAndSharedTexts();
    void headerRefusesOtherBlobs_data();
    void headerRefusesOtherBlobs();
    void everyCutOfABlobIsRefused();
    void readerStopsAtDamagedPayloads();
};

void MetaCacheStoreTest::payloadRoundTripKeepsNullEmptyAndSharedTexts()
{
    const QByteArray payload = samplePayload();
    Reader reader(payload.constData(), payload.size());
    QVERIFY(reader.ok());
    QCOMPARE(reader.number(), quint64(3));
    const QString first = reader.text();
    QCOMPARE(first, QStringLiteral("Номенклатура"));
    const QString null = reader.text();
    QVERIFY(null.isNull());
    const QString empty = reader.text();
    QVERIFY(empty.isEmpty());
    QVERIFY(!empty.isNull());
    const QString again = reader.text();
    // Equal characters are checked first. The comparison after this one is of two QChar pointers,
    // so it holds only if both strings use one buffer.
    QCOMPARE(again, first);
    // One decoded text, shared by both records.
    QCOMPARE(again.constData(), first.constData());
    QCOMPARE(reader.bytes(), QByteArray("dict_goods"));
    QVERIFY(reader.bytes().isNull());
    QCOMPARE(reader.number(), Q_UINT64_C(0xffffffffffffffff));
    QVERIFY(reader.flag());
    // This has to stand before the extra read below, which breaks the reader: here the nine items
    // must have used up the payload exactly.
    QVERIFY(reader.atEnd());
    // Reading on past the end breaks the reader and answers empty values.
    QCOMPARE(reader.number(), quint64(0));
    QVERIFY(!reader.ok());
    QVERIFY(reader.text().isNull());

    const QByteArray blob = frame(Kind::Translator, sampleFingerprint, payload);
    qsizetype offset = 0;
    qsizetype size = 0;
    // unframe answers where the payload lies inside the blob, so the bytes compared next are taken
    // from the blob itself at that offset.
    QVERIFY(unframe(blob, Kind::Translator, sampleFingerprint, &offset, &size));
    QCOMPARE(QByteArray(blob.constData() + offset, int(size)), payload);
}

void MetaCacheStoreTest::headerRefusesOtherBlobs_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("expectedFingerprint");
    QTest::addColumn<QString>("reason");

    // Each altered blob starts as a copy of this good one and differs in one place, so the
    // expected reason shows which check refused it.
    const QByteArray good = frame(Kind::ObjectHelper, sampleFingerprint, samplePayload());
    QByteArray otherVersion = good;
    otherVersion[4] = char(formatVersion + 1);
    QByteArray damaged = good;
    // Flipping one bit changes the byte whatever it held, for example 0x00 to 0x10, and keeps the
    // length, so the row expects "damaged" and not a complaint about the size.
    damaged[damaged.size() - 3] = char(damaged.at(damaged.size() - 3) ^ 0x10);
    QByteArray overlong = good;
    overlong.append('x');
    QByteArray hugeFingerprint = good;
    hugeFingerprint[15] = char(0x7f);

    QTest::newRow("empty") << QByteArray() << int(Kind::ObjectHelper) << sampleFingerprint << "not a stored cache form";
    QTest::newRow("json text") << QByteArray("{\"oc\": {}}") << int(Kind::ObjectHelper) << sampleFingerprint
                               << "not a stored cache form";
    QTest::newRow("other format version") << otherVersion << int(Kind::ObjectHelper) << sampleFingerprint
                                          << "another format version";
    // The good blob itself, unchanged: in this row and the next two only the caller's expectation
    // differs.
    QTest::newRow("other kind") << good << int(Kind::Translator) << sampleFingerprint << "another kind of cache";
    QTest::newRow("other metabase") << good << int(Kind::ObjectHelper) << QByteArray("changed") << "built from other metadata";
    QTest::newRow("no fingerprint now") << good << int(Kind::ObjectHelper) << QByteArray() << "built from other metadata";
    QTest::newRow("fingerprint length beyond the end") << hugeFingerprint << int(Kind::ObjectHelper) << sampleFingerprint
                                                       << "cut short";
    QTest::newRow("damaged payload") << damaged << int(Kind::ObjectHelper) << sampleFingerprint << "damaged";
    QTest::newRow("overlong") << overlong << int(Kind::ObjectHelper) << sampleFingerprint << "cut short or overlong";
}

void MetaCacheStoreTest::headerRefusesOtherBlobs()
{
    QFETCH(QByteArray, blob);
    QFETCH(int, kind);
    QFETCH(QByteArray, expectedFingerprint);
    QFETCH(QString, reason);
    // -1 is no valid offset, so finding it unchanged after the call shows that a refused blob
    // leaves the caller's offset alone.
    qsizetype offset = -1;
    qsizetype size = -1;
    QString why;
    QVERIFY(!unframe(blob, Kind(kind), expectedFingerprint, &offset, &size, &why));
    QCOMPARE(why, reason);
    QCOMPARE(offset, qsizetype(-1));
}

void MetaCacheStoreTest::everyCutOfABlobIsRefused()
{
    const QByteArray blob = frame(Kind::Translator, sampleFingerprint, samplePayload());
    // The loop ends one byte before the full size, since the whole blob would be accepted. The
    // failure message gives the length of the cut that got through.
    for (int length = 0; length < blob.size(); ++length) {
        qsizetype offset = 0;
        qsizetype size = 0;
        QVERIFY2(!unframe(blob.left(length), Kind::Translator, sampleFingerprint, &offset, &size),
                 qPrintable(QString::number(length)));
    }
}

void MetaCacheStoreTest::readerStopsAtDamagedPayloads()
{
    // A payload cut anywhere: the reader breaks instead of reading past
    // the end, whatever is asked of it.
    const QByteArray payload = samplePayload();
    for (int length = 0; length < payload.size(); ++length) {
        const QByteArray cut = payload.left(length);
        Reader reader(cut.constData(), cut.size());
        // Twelve rounds of three reads make 36, far more than the nine items of the whole payload,
        // so the reader must run out of data at each cut length.
        for (int i = 0; i < 12; ++i) {
            reader.number();
            reader.text();
            reader.bytes();
        }
        QVERIFY2(!reader.ok(), qPrintable(QString::number(length)));
    }

    // A count larger than what is left, and an index beyond the table.
    Writer writer;
    // The number claims a million entries with nothing behind it. count() must answer 0, so that a
    // caller looping over the result does no work.
    writer.number(1000000);
    const QByteArray counted = writer.finish();
    Reader countReader(counted.constData(), counted.size());
    QCOMPARE(countReader.count(), 0);
    QVERIFY(!countReader.ok());
    Writer indexWriter;
    // No text was written, so 7, taken as the index of a text, points into an empty table.
    indexWriter.number(7);
    const QByteArray indexed = indexWriter.finish();
    Reader indexReader(indexed.constData(), indexed.size());
    QVERIFY(indexReader.text().isNull());
    QVERIFY(!indexReader.ok());

    // Random bytes: no crash, and nothing read beyond the buffer (the
    // sanitizer builds check the latter).
    QRandomGenerator random(20261218);
    // The fixed seed gives the same noise in each run, so a failing round can be repeated.
    for (int round = 0; round < 500; ++round) {
        QByteArray noise(int(random.bounded(1, 200)), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        Reader reader(noise.constData(), noise.size());
        // The noise may happen to read as valid, so the loop stops at a broken reader or after 40
        // rounds. Nothing is compared; the round passes by finishing.
        for (int i = 0; i < 40 && reader.ok(); ++i) {
            reader.count();
            reader.text();
            reader.bytes();
        }
    }
}

QTEST_GUILESS_MAIN(MetaCacheStoreTest)
#include "tst_metacachestore.moc"
