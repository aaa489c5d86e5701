// The integrity digest of exchange files against an independent reference
// (Python's hashlib with the same salt), in memory and over files of one and
// of two chunks, the checks that put the placeholders back, XML Schema
// validation without fetching anything, the recorded errors, version
// comparison and the saved state of the type cache.
#include "outsidexml.h"
#include "exchangedata.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// getHashSum takes no salt argument, so this copy goes only to the Python reference. The digests
// agree only while the library mixes in these same bytes; a change of salt there has to be made
// here too.
const QString salt = QStringLiteral("zv-exchange-digest-salt!");

// md5(md5hex(bytes) + salt) computed by Python over the file at path, or, for
// a file above the chunk size, the same recipe over the joined chunk digests.
QString pythonDigest(const QString &path)
{
    // A chunk is 30,000,000 bytes. A file of exactly that size is one chunk and its digest is the
    // answer; 31,000,000 bytes split into 30,000,000 and 1,000,000, whose two 32-digit digests are
    // joined to 64 characters and digested once more. An empty file counts as one empty chunk, not
    // as none.
    const QString script = QStringLiteral(
        "import hashlib,sys\n"
        "salt=sys.argv[2].encode()\n"
        "d=lambda b: hashlib.md5(hashlib.md5(b).hexdigest().encode()+salt).hexdigest()\n"
        "data=open(sys.argv[1],'rb').read()\n"
        "n=30000000\n"
        "parts=[data[i:i+n] for i in range(0,len(data),n)] or [b'']\n"
        "print(d(parts[0]) if len(parts)==1 else d(''.join(d(p) for p in parts).encode()))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, salt});
    // False both when python3 cannot be started and when it runs over a minute. The null string
    // returned then shows up in the caller as a reference that is not 32 characters long.
    if (!python.waitForFinished(60000))
        return QString();
    // print ends its line with a newline, which has to go before the text can equal a digest.
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

// Opens ExchangeData to the tests: the using declaration makes kodReturn callable from outside,
// and fill() writes the cache members directly, so no database has to supply the types.
class Probe : public ExchangeData
{
public:
    Probe() : ExchangeData(nullptr, false) {}
    using ExchangeData::kodReturn;
    // Fills the four parts of the cache that initToVariant saves. The list "Б", "А" is
    // deliberately out of alphabetical order, so a round trip that sorted it would be noticed, and
    // idTypeString names the key of the string type inserted first.
    void fill()
    {
        types.insert(5, ExchangeTypeInfo{5, QStringLiteral("Строка"), QStringLiteral("string"), 0, 3});
        types.insert(1103, ExchangeTypeInfo{1103, QStringLiteral("СсылкаНаНоменклатура"), QStringLiteral("link"), 1003, 0});
        confComplexTypes.insert(QStringLiteral("Владелец"), {QStringLiteral("Б"), QStringLiteral("А")});
        aliasesObjectInType.insert(QStringLiteral("Номенклатура"), QStringLiteral("СсылкаНаНоменклатура"));
        idTypeString = 5;
    }
};

// minOccurs is left at its default of 1, so an exchange needs at least one item, each item holds
// an integer, and no other element may follow.
const QString xsd = QStringLiteral(
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"exchange\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"item\" type=\"xs:int\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>");

} // namespace

// QtTest runs the slots in the order declared here and calls a slot once per row of its _data
// partner. They share one temporary directory, so a slot that rewrites a file for each row has to
// truncate it.
class TestExchangeDigest : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes QtTest skip the remaining slots, so they can build paths in the
    // directory without checking it again.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void digestMatchesTheReference_data();
    void digestMatchesTheReference();
    void textAndBytesAgree();
    void embeddedDigestsAreChecked();
    void fileDigestIsPatchedInPlace();
    void validation_data();
    void validation();
    void hostileDocumentsAreRefusedBeforeValidation_data();
    void hostileDocumentsAreRefusedBeforeValidation();
    void schemaImportsAreNotFetched();
    void validationOnAnotherThreadKeepsItsMessages();
    void recordedErrors();
    void versions_data();
    void versions();
    void savedStateRoundTrip();

private:
    QTemporaryDir dir;
};

void TestExchangeDigest::digestMatchesTheReference_data()
{
    // The sizes sit around the chunk limit: nothing, far below it, exactly on it (still a single
    // round) and past it (the digest of joined digests).
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("small") << qint64(1000);
    QTest::newRow("one full chunk") << qint64(30000000);
    QTest::newRow("two chunks") << qint64(31000000);
}

void TestExchangeDigest::digestMatchesTheReference()
{
    QFETCH(qint64, size);
    const QString path = dir.filePath(QStringLiteral("data_%1.bin").arg(size));
    QByteArray bytes(size, Qt::Uninitialized);
    // Every byte is written, so the uninitialized buffer never shows. The i / 7 term keeps the
    // pattern from repeating every 256 bytes: at i = 7 it is 917 + 1 = 918, and 918 & 255 = 150.
    // The products pass 4,000,000,000 in the largest row, hence a 64-bit counter.
    for (qint64 i = 0; i < size; ++i)
        bytes[int(i)] = char((i * 131 + i / 7) & 0xff);
    {
        // The block closes the file, which flushes it, before Python and the second QFile read it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), size);
    }
    const QString reference = pythonDigest(path);
    // Catches a reference that could not be computed, so that a missing python3 is not taken for a
    // wrong digest.
    QCOMPARE(reference.size(), 32);
    QFile file(path);
    QCOMPARE(ExchangeData::getHashSum(file), QString()); // not open
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ExchangeData::getHashSum(file), reference);
    // The overload for bytes in memory matches the one for files up to one chunk only. Past that
    // the two are expected to differ, so data above the limit must be written and checked through
    // the same kind of overload.
    if (size <= 30000000)
        QCOMPARE(ExchangeData::getHashSum(bytes), reference);
    else
        QVERIFY(ExchangeData::getHashSum(bytes) != reference);
    // One changed byte changes the digest.
    if (size > 0) {
        // Flips the lowest bit of the middle byte. With 31,000,000 bytes that is byte 15,500,000,
        // inside the first chunk, so the change has to travel through that chunk's digest into the
        // final one.
        bytes[int(size / 2)] = char(bytes.at(int(size / 2)) ^ 1);
        QFile changed(dir.filePath(QStringLiteral("changed.bin")));
        QVERIFY(changed.open(QIODevice::ReadWrite | QIODevice::Truncate));
        changed.write(bytes);
        QVERIFY(ExchangeData::getHashSum(changed) != reference);
        changed.close();
        changed.remove();
    }
}

void TestExchangeDigest::textAndBytesAgree()
{
    const QString text = QStringLiteral("Обмен <данными> & \"кавычки\"");
    // The text overload works on the UTF-8 bytes. The Cyrillic letters make any other encoding,
    // such as UTF-16 or Latin-1, give a different digest.
    QCOMPARE(ExchangeData::getHashSum(text), ExchangeData::getHashSum(text.toUtf8()));
    // Null text still has a full digest, unlike a file that is not open, which gives an empty
    // string. An empty result therefore means that nothing was read, not that there was nothing to
    // read.
    const QString digest = ExchangeData::getHashSum(QString());
    QCOMPARE(digest.size(), 32);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(digest).hasMatch());
}

void TestExchangeDigest::embeddedDigestsAreChecked()
{
    // The writer computes the digest over the text with "##hash##" in place
    // and puts the digest there.
    const QByteArray withPlaceholder = "<exchange hash=\"##hash##\"><item>1</item></exchange>";
    const QString digest = ExchangeData::getHashSum(withPlaceholder);
    QByteArray written = withPlaceholder;
    written.replace("##hash##", digest.toLatin1());
    QByteArray data = written;
    // checkHashSum edits its argument: it replaces the digest found in the data by the
    // placeholder, then hashes the result. A caller that still needs the text as it was received
    // must pass a copy, as data is here.
    QVERIFY(ExchangeData::checkHashSum(data, digest, QStringLiteral("##hash##")));
    QCOMPARE(data, withPlaceholder);
    QByteArray tampered = written;
    tampered.replace("<item>1</item>", "<item>2</item>");
    // The digest is still in the text and still found, but with item 2 the restored text is no
    // longer the one that was hashed.
    QVERIFY(!ExchangeData::checkHashSum(tampered, digest, QStringLiteral("##hash##")));
    // Without a placeholder the data is compared as it is.
    QByteArray plain = withPlaceholder;
    QVERIFY(ExchangeData::checkHashSum(plain, digest, QString()));
}

void TestExchangeDigest::fileDigestIsPatchedInPlace()
{
    const QString placeholder = QStringLiteral("############################hash");
    // The placeholder must be exactly as long as a digest, 32 characters, so that one can
    // overwrite the other in the file without moving the bytes behind it.
    QCOMPARE(placeholder.size(), 32);
    const QByteArray original = "<exchange hash2=\"" + placeholder.toLatin1() + "\"><item>7</item></exchange>\n";
    const QString digest = ExchangeData::getHashSum(original);
    QByteArray stored = original;
    stored.replace(placeholder.toLatin1(), digest.toLatin1());
    const QString path = dir.filePath(QStringLiteral("patched.xml"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stored);
    }
    QFile file(path);
    QVERIFY(!ExchangeData::checkHashSum(file, digest, placeholder)); // not open
    // Opened for writing as well, because the check puts the placeholder into the file itself.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(ExchangeData::checkHashSum(file, digest, placeholder));
    // The second call on the same open file also shows that the check does not depend on the
    // position the first one left behind.
    QVERIFY(ExchangeData::checkHashSum(file, digest, placeholder)); // the placeholder is back; still right
    file.close();
    // Reopening starts the reading at the first byte and shows what reached the disk, not what a
    // buffer still held.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), original);
    file.close();
    // A changed byte elsewhere is found.
    stored.replace("<item>7</item>", "<item>8</item>");
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stored);
    }
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(!ExchangeData::checkHashSum(file, digest, placeholder));
}

void TestExchangeDigest::validation_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QByteArray>("document");
    // validateXML answers 0 for a valid document, 1 for a document that is refused and 2 when
    // validation cannot take place, here because the text is no usable schema.
    QTest::addColumn<int>("expected");
    QTest::newRow("valid") << xsd << QByteArray("<exchange><item>1</item><item>2</item></exchange>") << 0;
    QTest::newRow("invalid document") << xsd << QByteArray("<exchange><item>x</item><other/></exchange>") << 1;
    QTest::newRow("not a schema") << QStringLiteral("<a/>") << QByteArray("<exchange/>") << 2;
    QTest::newRow("empty schema") << QString() << QByteArray("<exchange/>") << 2;
}

void TestExchangeDigest::validation()
{
    QFETCH(QString, schema);
    QFETCH(QByteArray, document);
    QFETCH(int, expected);
    QCOMPARE(ExchangeData::schemaXSDIsValid(schema), expected != 2);
    ExchangeData exchange(nullptr, false);
    QCOMPARE(exchange.validateXML(schema, document), expected);
    // Only answer 1 leaves messages. After a 2 the error text is empty, so it cannot be used to
    // tell a valid document from an unusable schema; the code has to be looked at.
    QCOMPARE(exchange.getErrorsValidateXML().isEmpty(), expected != 1);

    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(document);
    }
    QFile file(path);
    // The file is handed over closed: validateXML opens it by itself and has closed it again on
    // return.
    QCOMPARE(exchange.validateXML(schema, file), expected);
    QVERIFY(!file.isOpen());
    QFile missing(dir.filePath(QStringLiteral("missing.xml")));
    // The schema is good here, so 2 also stands for a document file that cannot be opened.
    QCOMPARE(exchange.validateXML(xsd, missing), 2);

    // xmllint, an independent validator, agrees on the schema's verdict.
    if (expected != 2) {
        const QString schemaPath = dir.filePath(QStringLiteral("schema.xsd"));
        QFile out(schemaPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(schema.toUtf8());
        // Closed by hand, since xmllint reads the schema while this QFile is still in scope and
        // might hold it in its buffer.
        out.close();
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), schemaPath, path});
        QVERIFY(lint.waitForFinished());
        // Only zero against non-zero is compared, because xmllint uses several non-zero codes for
        // different failures.
        QCOMPARE(lint.exitCode() == 0, expected == 0);
    }
}

// The validator recurses with the document: 100,000 levels exhaust its
// stack, and a declared entity would expand the text first. Both are
// refused (an invalid document) before it runs.
void TestExchangeDigest::hostileDocumentsAreRefusedBeforeValidation_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");
    QTest::newRow("100,000 levels") << QByteArray("<exchange>" + QByteArray("<item>").repeated(100000)
                                                  + QByteArray("</item>").repeated(100000) + "</exchange>")
                                    << OutsideXml::depthMessage(256);
    // About 844,000 characters of input would grow to 280,000 × 4,000 = 1,120,000,000 once the
    // entity is expanded.
    QTest::newRow("entity bomb") << QByteArray("<!DOCTYPE exchange [<!ENTITY e \"" + QByteArray(4000, '1')
                                               + "\">]><exchange><item>" + QByteArray("&e;").repeated(280000)
                                               + "</item></exchange>")
                                 << OutsideXml::dtdRefusedMessage();
}

void TestExchangeDigest::hostileDocumentsAreRefusedBeforeValidation()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    ExchangeData exchange(nullptr, false);
    QCOMPARE(exchange.validateXML(xsd, document), 1);
    // The code alone would prove little: nested items and such a huge number break the schema as
    // well, so the validator would also answer 1. The message shows that the refusal came from the
    // check that runs ahead of it.
    QVERIFY2(exchange.getErrorsValidateXML().contains(message), qPrintable(exchange.getErrorsValidateXML()));
    const QString path = dir.filePath(QStringLiteral("hostile.xml"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(document);
    }
    QFile file(path);
    QCOMPARE(exchange.validateXML(xsd, file), 1);
    QVERIFY(!file.isOpen());
    QVERIFY(exchange.getErrorsValidateXML().contains(message));

    // A schema of the protocol's is a text from outside too: one that
    // declares an entity is no schema, whether it is only checked or used.
    QString declaring = QStringLiteral("<!DOCTYPE xs:schema [<!ENTITY e \"") + QString(1000, QLatin1Char('x'))
                        + QStringLiteral("\">]>") + xsd;
    // The references go into an annotation, which puts no rule on documents, and would expand to
    // 1,000 × 1,000 characters. Without the entity this is still the schema above, and the
    // document below fits it, so the 2 can come only from the declaration.
    declaring.replace(QStringLiteral("<xs:element name=\"exchange\">"),
                      QStringLiteral("<xs:annotation><xs:documentation>") + QStringLiteral("&e;").repeated(1000)
                          + QStringLiteral("</xs:documentation></xs:annotation><xs:element name=\"exchange\">"));
    QVERIFY(!ExchangeData::schemaXSDIsValid(declaring));
    QCOMPARE(exchange.validateXML(declaring, QByteArray("<exchange><item>1</item></exchange>")), 2);
}

// An exchange object made on one thread validates on another (a host's
// worker): the validator's messages are in the error text when the call
// returns, not delivered later to the object's own thread.
void TestExchangeDigest::validationOnAnotherThreadKeepsItsMessages()
{
    ExchangeData exchange(nullptr, false);
    // No code of validateXML, so a worker that never ran its function cannot pass for an answer.
    int result = -1;
    QString errors;
    QScopedPointer<QThread> worker(QThread::create([&] {
        result = exchange.validateXML(xsd, QByteArray("<exchange><item>x</item><other/></exchange>"));
        errors = exchange.getErrorsValidateXML();
    }));
    worker->start();
    // The function writes result and errors through references. They may be read here only because
    // wait() returns after the thread has finished.
    QVERIFY(worker->wait(60000));
    QCOMPARE(result, 1);
    QVERIFY(!errors.isEmpty());
    QCoreApplication::processEvents(); // nothing queued arrives afterwards
    QCOMPARE(exchange.getErrorsValidateXML(), errors);
}

void TestExchangeDigest::schemaImportsAreNotFetched()
{
    // A schema that imports another one from a file and from the network:
    // neither is read, the schema does not load.
    const QString local = dir.filePath(QStringLiteral("other.xsd"));
    {
        // This schema is well formed and declares the very element and namespace the importing one
        // refers to. If it were read, the import would succeed, so the refusal below cannot be
        // blamed on a bad file.
        QFile out(local);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:o\">"
                  "<xs:element name=\"o\" type=\"xs:int\"/></xs:schema>");
    }
    // The network location uses an address from a block reserved for documentation, so no real
    // host is meant to answer.
    for (const QString &location : {QUrl::fromLocalFile(local).toString(), QStringLiteral("http://192.0.2.1/x.xsd")}) {
        const QString importing =
            QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:o=\"urn:o\">"
                           "<xs:import namespace=\"urn:o\" schemaLocation=\"%1\"/>"
                           "<xs:element name=\"exchange\"><xs:complexType><xs:sequence><xs:element ref=\"o:o\"/>"
                           "</xs:sequence></xs:complexType></xs:element></xs:schema>")
                .arg(location);
        QVERIFY(!ExchangeData::schemaXSDIsValid(importing));
        ExchangeData exchange(nullptr, false);
        QCOMPARE(exchange.validateXML(importing, QByteArray("<exchange><o xmlns=\"urn:o\">1</o></exchange>")), 2);
    }
}

void TestExchangeDigest::recordedErrors()
{
    Probe probe;
    QCOMPARE(probe.getLastError(), QString());
    QCOMPARE(probe.getAllErrorsExchange(), QString());
    // The spy has to exist before the first kodReturn, as it counts only signals sent after it was
    // connected.
    QSignalSpy spy(&probe, &ExchangeData::refreshInfoUpload);
    // kodReturn hands its code back, so a caller can record an error and return it in one
    // statement. On the way it adds the text for the code followed by the detail, and emits
    // refreshInfoUpload once. With an empty detail the text keeps its trailing blank, as the
    // second call shows.
    QCOMPARE(probe.kodReturn(2, QStringLiteral("A")), 2);
    QCOMPARE(probe.kodReturn(7, QString()), 7);
    QCOMPARE(probe.getAllErrorsExchange(),
             QStringLiteral("Не найдено правило обмена A\nНе найдена таблица источник "));
    QCOMPARE(probe.getLastError(), QStringLiteral("Не найдена таблица источник "));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(ExchangeData::errorText(33), QStringLiteral("Обработка прервана пользователем"));
    QCOMPARE(ExchangeData::errorText(41), QStringLiteral("Ошибка загрузки объекта"));
    QCOMPARE(ExchangeData::errorText(42), QStringLiteral("Правила обмена не могут быть записаны:"));
    // A code without a text gives an empty string, not a failure.
    QCOMPARE(ExchangeData::errorText(43), QString());
    // Validation messages are joined without a separator.
    probe.sendMessage(QStringLiteral("a"));
    probe.sendMessage(QStringLiteral("b"));
    QCOMPARE(probe.getErrorsValidateXML(), QStringLiteral("ab"));
    QVERIFY(probe.getManifestData().isEmpty());
}

void TestExchangeDigest::versions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("than");
    QTest::addColumn<bool>("greater");
    QTest::addColumn<bool>("ok");
    QTest::newRow("2.1 > 2.0") << "2.1" << "2.0" << true << true;
    QTest::newRow("2.0 = 2.0") << "2.0" << "2.0" << false << true;
    // Part by part as numbers 10 is above 9, while as texts "2.10" would sort below "2.9".
    QTest::newRow("numbers, not texts") << "2.10" << "2.9" << true << true;
    QTest::newRow("extra part ignored") << "2.1.3" << "2.1" << false << true;
    QTest::newRow("lower") << "1.9" << "2.0" << false << true;
    // Version texts that cannot be parsed answer false, just as a lower version does; only the
    // third argument tells the two apart.
    QTest::newRow("empty") << "" << "2.0" << false << false;
    QTest::newRow("not a number") << "2.x" << "2.0" << false << false;
}

void TestExchangeDigest::versions()
{
    QFETCH(QString, version);
    QFETCH(QString, than);
    QFETCH(bool, greater);
    QFETCH(bool, ok);
    // Starts as the opposite of what is expected, so a row passes only if the function really sets
    // it.
    bool parsed = !ok;
    QCOMPARE(ExchangeData::greaterThanVersion(version, than, parsed), greater);
    QCOMPARE(parsed, ok);
}

void TestExchangeDigest::savedStateRoundTrip()
{
    Probe source;
    source.fill();
    const QVariant state = source.initToVariant();
    const QVariantMap data = state.toMap().value(QStringLiteral("data")).toMap();
    // QVariantMap keeps its keys sorted, so the expected names are listed alphabetically, whatever
    // order the state was built in.
    QCOMPARE(data.keys(), (QStringList{QStringLiteral("aliasesObjectInType"), QStringLiteral("confComplexTypes"),
                                       QStringLiteral("idTypeString"), QStringLiteral("types")}));
    QVERIFY(data.value(QStringLiteral("types")).toMap().contains(QStringLiteral("1103")));

    Probe target;
    target.initFromVariant(state);
    QCOMPARE(target.getIdTypeString(), qulonglong(5));
    QCOMPARE(target.getConfComplexTypes().value(QStringLiteral("Владелец")),
             (QStringList{QStringLiteral("Б"), QStringLiteral("А")}));
    QCOMPARE(target.getTypes().value(1103).idlt, qulonglong(1003));
    QCOMPARE(target.getTypes().value(5).to, 3);
    QCOMPARE(target.getAliasesObjectInType(), source.getAliasesObjectInType());
    // An empty or foreign answer keeps the cache.
    target.initFromVariant(QVariant());
    // Neither a null variant nor a state with an empty data map touches what is loaded; the two
    // types from the first state remain.
    target.initFromVariant(QVariantMap{{QStringLiteral("data"), QVariantMap()}});
    QCOMPARE(target.getTypes().size(), 2);
    // A state naming the string type alone empties the three hashes.
    target.initFromVariant(QVariantMap{{QStringLiteral("data"), QVariantMap{{QStringLiteral("idTypeString"), 7}}}});
    QCOMPARE(target.getIdTypeString(), qulonglong(7));
    QVERIFY(target.getTypes().isEmpty());
    QVERIFY(target.getConfComplexTypes().isEmpty());
    QVERIFY(target.getAliasesObjectInType().isEmpty());
    // The type's key is its id in decimal; a key that is no number is 0.
    target.initFromVariant(QVariantMap{
        {QStringLiteral("data"),
         QVariantMap{{QStringLiteral("types"),
                      QVariantMap{{QStringLiteral("15"), QVariantMap{{QStringLiteral("a"), QStringLiteral("п")}}},
                                  {QStringLiteral("x1"), QVariantMap{{QStringLiteral("a"), QStringLiteral("ч")}}}}}}}});
    QCOMPARE(target.getTypes().keys().size(), 2);
    QCOMPARE(target.getTypes().value(15).a, QStringLiteral("п"));
    QCOMPARE(target.getTypes().value(0).a, QStringLiteral("ч"));
    // An empty cache still writes its four keys, and reads back as empty.
    Probe empty;
    const QVariantMap emptyData = empty.initToVariant().toMap().value(QStringLiteral("data")).toMap();
    QCOMPARE(emptyData.size(), 4);
    QCOMPARE(emptyData.value(QStringLiteral("idTypeString")).toULongLong(), qulonglong(0));
    // An empty cache saves four keys with empty values, so its data map is not empty. Loading it
    // therefore clears the target, where the bare empty map above left it alone.
    target.initFromVariant(empty.initToVariant());
    QVERIFY(target.getTypes().isEmpty());
    QCOMPARE(target.getIdTypeString(), qulonglong(0));
}

// Supplies main() with the application object that processEvents() above works on. The moc file is
// included after it because a class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestExchangeDigest)
#include "tst_exchangedigest.moc"
