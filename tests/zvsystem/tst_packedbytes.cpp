// Packed bytes from outside the program unpack as qUncompress unpacks them
// while they stay within the limits, and are refused, holding nothing past
// a limit, when they would pass one or do not unpack at all.
#include "packedbytes.h"

#include <QRandomGenerator>
#include <QtTest>

class TestPackedBytes : public QObject
{
    Q_OBJECT

private slots:
    void withinTheLimitsAsPacked_data();
    void withinTheLimitsAsPacked();
    void refused_data();
    void refused();
};

namespace {

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// The packed form with another length in front (qCompress writes the true one).
QByteArray withClaimedLength(QByteArray packed, quint32 length)
{
    packed[0] = char(length >> 24);
    packed[1] = char(length >> 16);
    packed[2] = char(length >> 8);
    packed[3] = char(length);
    return packed;
}

} // namespace

void TestPackedBytes::withinTheLimitsAsPacked_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("packed");
    QTest::newRow("no bytes") << QByteArray() << qCompress(QByteArray());
    // Another packer's form of nothing: the length 0 and a zlib stream of nothing.
    QTest::newRow("no bytes, with a stream") << QByteArray()
                                             << QByteArray::fromRawData("\0\0\0\0x\x9c\x03\x00\x00\x00\x00\x01", 12);
    QTest::newRow("text") << QByteArray("содержимое файла\n\x01\x02") << qCompress(QByteArray("содержимое файла\n\x01\x02"));
    const QByteArray random = randomBytes(3 << 20);
    QTest::newRow("3 MiB that do not pack") << random << qCompress(random);
    // Below the ratio's floor any ratio passes: a page of blanks.
    const QByteArray blanks(512 << 10, ' ');
    QTest::newRow("half a MiB of blanks") << blanks << qCompress(blanks);
    // Text of a few to twenty to one, past the floor.
    QByteArray lines;
    for (int n = 0; lines.size() < (4 << 20); ++n)
        lines += "Строка " + QByteArray::number(n) + ";товар;" + QByteArray::number(n * 7 % 1000) + "\n";
    QTest::newRow("4 MiB of lines") << lines << qCompress(lines);
    // The length in front is a hint: a smaller one is outgrown, as
    // qUncompress outgrows it.
    QTest::newRow("length understated") << random << withClaimedLength(qCompress(random), 10);
}

void TestPackedBytes::withinTheLimitsAsPacked()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, packed);
    QByteArray out("stale");
    QString error;
    QVERIFY2(PackedBytes::unpack(packed, &out, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(out, plain);
    QCOMPARE(PackedBytes::unpacked(packed), qUncompress(packed));
}

void TestPackedBytes::refused_data()
{
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<qint64>("maxSize");
    const qint64 oneGiB = qint64(1) << 30;
    // 8 MiB of zeros pack to some eight kilobytes: a thousand to one.
    const QByteArray zeros = qCompress(QByteArray(8 << 20, '\0'));
    QTest::newRow("a thousand to one past the floor") << zeros << oneGiB;
    QTest::newRow("the same, its length stated as small") << withClaimedLength(zeros, 100) << oneGiB;
    QTest::newRow("a length past the limit") << withClaimedLength(qCompress(QByteArray("x")), 0xFFFFFFF0u) << oneGiB;
    const QByteArray random = qCompress(randomBytes(3 << 20));
    QTest::newRow("past the size limit") << random << qint64(2 << 20);
    QTest::newRow("cut in its middle") << random.left(random.size() / 2) << oneGiB;
    QTest::newRow("not packed at all") << QByteArray("\0\0\0\x05hello", 9) << oneGiB;
    QTest::newRow("shorter than its length") << QByteArray("\0\0", 2) << oneGiB;
    QTest::newRow("a length and nothing else") << QByteArray("\0\0\0\x05", 4) << oneGiB;
}

void TestPackedBytes::refused()
{
    QFETCH(QByteArray, packed);
    QFETCH(qint64, maxSize);
    PackedBytes::Limits limits;
    limits.maxSize = maxSize;
    QByteArray out("stale");
    QString error;
    QVERIFY(!PackedBytes::unpack(packed, &out, &error, limits));
    QVERIFY(out.isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(PackedBytes::unpacked(packed, limits).isEmpty());
}

QTEST_GUILESS_MAIN(TestPackedBytes)
#include "tst_packedbytes.moc"
