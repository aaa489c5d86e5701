// Base64 from outside the program reads as the writer wrote it, line
// breaks and blanks passed over, and anything that is not whole Base64 of
// the standard alphabet (another alphabet, a stray letter, a value cut
// short, padding out of place, bytes that are no whole UTF-8 for a text) is
// refused instead of decoded to other bytes.
#include "base64text.h"

#include <QtTest>

class TestBase64Text : public QObject
{
    Q_OBJECT

private slots:
    void readsAsWritten_data();
    void readsAsWritten();
    void refused_data();
    void refused();
    void bytesThatAreNoText();
    void byteOrderMark_data();
    void byteOrderMark();
};

void TestBase64Text::readsAsWritten_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("text");
    const QString sugar = QStringLiteral("Сахар>?~");
    const QString written = QString::fromLatin1(sugar.toUtf8().toBase64());
    QTest::newRow("as the writer writes it") << written << sugar;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one padding sign") << QStringLiteral("YWI=") << QStringLiteral("ab");
    QTest::newRow("two padding signs") << QStringLiteral("YQ==") << QStringLiteral("a");
    QTest::newRow("wrapped in lines of 4 (LF)") << QStringLiteral("0KHQ\nsNGF\n0LDR\ngD4/\nfg==\n") << sugar;
    QTest::newRow("wrapped in lines (CRLF), indented") << QStringLiteral("\r\n    0KHQsNGF\r\n    0LDRgD4/fg==\r\n  ")
                                                       << sugar;
    QTest::newRow("tabs and blanks inside") << QStringLiteral("0KHQ sNGF\t0LDRgD4/ fg = =") << sugar;
    QTest::newRow("beyond the plane") << QString::fromLatin1(QStringLiteral("😀").toUtf8().toBase64())
                                      << QStringLiteral("😀");
}

void TestBase64Text::readsAsWritten()
{
    QFETCH(QString, base64);
    QFETCH(QString, text);
    QString out = QStringLiteral("before");
    QVERIFY(Base64Text::decodeUtf8(base64, &out));
    QCOMPARE(out, text);
    QByteArray bytes = "before";
    QVERIFY(Base64Text::decode(base64, &bytes));
    QCOMPARE(bytes, text.toUtf8());
}

void TestBase64Text::refused_data()
{
    QTest::addColumn<QString>("base64");
    QTest::newRow("base64url alphabet") << QStringLiteral("0KHQsNGF0LDRgD4_fg==");
    QTest::newRow("a stray letter") << QStringLiteral("0KHQ*sNGF0LDRgD4/fg==");
    QTest::newRow("cut inside a group") << QStringLiteral("0KHQsNGF0LDRgD");
    QTest::newRow("one letter") << QStringLiteral("Y");
    QTest::newRow("unpadded") << QStringLiteral("YWI");
    QTest::newRow("padding short") << QStringLiteral("0KHQsNGF0LDRgD4/fg=");
    QTest::newRow("padding alone") << QStringLiteral("====");
    QTest::newRow("padding in the middle") << QStringLiteral("YQ==YQ==");
    QTest::newRow("three padding signs") << QStringLiteral("Y===");
    QTest::newRow("a letter outside Latin-1") << QStringLiteral("0KHQsNGFЖ0LDR");
    QTest::newRow("a Latin-1 letter") << QStringLiteral("0KHQsNGF\u00e90LDR");
    QTest::newRow("a NUL") << QString::fromLatin1("YW\0I=", 5);
    QTest::newRow("a form feed") << QStringLiteral("YWI=\f");
}

void TestBase64Text::refused()
{
    QFETCH(QString, base64);
    QByteArray bytes = "before";
    QVERIFY(!Base64Text::decode(base64, &bytes));
    QVERIFY(bytes.isEmpty());
    QString out = QStringLiteral("before");
    QVERIFY(!Base64Text::decodeUtf8(base64, &out));
    QVERIFY(out.isEmpty());
}

void TestBase64Text::bytesThatAreNoText()
{
    // Whole Base64, but cut inside a letter of the text, or bytes of no
    // text at all: the bytes read, the text does not.
    const QStringList cases{QString::fromLatin1(QByteArray("\xD0\xA1\xD0\xB0\xD1\x85\xD0\xB0\xD1").toBase64()),
                            QString::fromLatin1(QByteArray("a\xFF" "b").toBase64()),
                            QString::fromLatin1(QByteArray("\xED\xA0\x80").toBase64())};
    for (const QString &base64 : cases) {
        QByteArray bytes;
        QVERIFY2(Base64Text::decode(base64, &bytes), qPrintable(base64));
        QCOMPARE(bytes, QByteArray::fromBase64(base64.toLatin1()));
        QString out = QStringLiteral("before");
        QVERIFY2(!Base64Text::decodeUtf8(base64, &out), qPrintable(base64));
        QVERIFY(out.isEmpty());
    }
}

void TestBase64Text::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString mark(QChar(0xFEFF));
    // A writer whose text-to-bytes step puts the mark first: the text is
    // what follows it, as the UTF-8 reading of the program reads it.
    QTest::newRow("at the head") << QByteArray("\xEF\xBB\xBF" "abc") << QStringLiteral("abc");
    QTest::newRow("alone") << QByteArray("\xEF\xBB\xBF") << QString();
    QTest::newRow("a second one is a letter") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << mark + QLatin1Char('a');
    QTest::newRow("inside is a letter") << QByteArray("a\xEF\xBB\xBF" "b") << QLatin1Char('a') + mark + QLatin1Char('b');
}

// The bytes read as they are; the text drops a byte order mark at its head
// (an invisible letter before every value of such a writer, a code that no
// longer finds its record).
void TestBase64Text::byteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    QByteArray decoded;
    QVERIFY(Base64Text::decode(base64, &decoded));
    QCOMPARE(decoded, bytes);
    QString out = QStringLiteral("before");
    QVERIFY(Base64Text::decodeUtf8(base64, &out));
    QCOMPARE(out, text);
    QCOMPARE(out, QString::fromUtf8(bytes));
}

QTEST_GUILESS_MAIN(TestBase64Text)
#include "tst_base64text.moc"
