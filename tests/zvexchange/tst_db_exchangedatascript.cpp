// The script module "exchangeData" on the demo database: exports into a
// file (its hash patched in place), a compressed text (read back by an
// independent zlib) and a map; loads by protocol or by the file's rules,
// with the hash checked on a copy (a tampered file is refused and
// journalled), the caller's file kept after a failed load; a message
// compressed by Python loaded into the database; the id list refused when it
// is more than numbers; the four validation slots.
#include "exchangedata.h"
#include "fulldisk.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"
#include "scriptexchangedata.h"
#include "scripthelper.h"

#include <QProcess>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// The stores of the demo as objects of protocol 20, found by name.
const char *storesProtocolSql = R"sql(
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
VALUES (20, 'Склады', 'СКЛ', true, true, '');
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (20, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (201, 'Склады', 20, 3, 3, true, false, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name, perform_search) VALUES
    (201, 'Наименование', 201, 7, 7, NULL, false, NULL, true);
)sql";

// The root element a holds one or more elements b, each a whole number: <a><b>1</b></a> passes,
// <a><b>x</b></a> does not. validation() uses the text both ways, written to a.xsd for the calls
// that take a path and handed over as it is to schemaXSDIsValid.
const char *xsd = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                  "  <xs:element name=\"a\"><xs:complexType><xs:sequence>\n"
                  "    <xs:element name=\"b\" type=\"xs:integer\" maxOccurs=\"unbounded\"/>\n"
                  "  </xs:sequence></xs:complexType></xs:element>\n"
                  "</xs:schema>\n";

} // namespace

// Qt Test runs the slots in the order of their declaration, on one database, one folder and one
// script engine, and nothing is rolled back between them. Stores loaded by one slot are still
// there in the next, so a new test needs store names of its own, or a comparison of stores()
// before and after. The rows of a data-driven slot share the same state.
class TestExchangeDataScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theModuleIsRegisteredOnce();
    void theSlotsInTheirOrder();
    void compressedTextsBothWays();
    void aMessageIsWholeBase64_data();
    void aMessageIsWholeBase64();
    void idListIsOnlyNumbers();
    void fileWithHashLoadsAndATamperedOneIsRefused();
    void theCallersFileSurvivesAFailedLoad();
    void readByProtocolAndByTheFilesRules();
    void aCarriedSetThatIsRefusedIsNamed();
    void exportsOntoAFullDiskAreTold_data();
    void exportsOntoAFullDiskAreTold();
    void validation_data();
    void validation();
    void theCheckTellsARuleReadThatFailed_data();
    void theCheckTellsARuleReadThatFailed();

private:
    // Evaluates body with the module at hand as x; the definition tells what outlives the call.
    QScriptValue run(const QString &body);
    QString journal(const QString &fileName);
    // The names come as one string in the order of the ids, so comparing two readings shows a
    // store added, renamed or gone. A test that looks for a name with contains() also matches it
    // inside a longer one, so a new test name must not be part of another store's name.
    QString stores() { return db.query(QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_stores")).value(0); }
    zvtest::TestDatabase db{QStringLiteral("zvexchscript")};
    // Removed with its files when the test object goes. Until then the files of earlier slots stay
    // in it, so the slots use different file names.
    QTemporaryDir dir;
    // Made by scriptHelper and given back to it in cleanupTestCase, not deleted here. Global
    // properties and script variables stay in it from slot to slot: "good" and "p" are set by two
    // slots each, so a slot sets what its script reads before it calls run().
    QScriptEngine *engine = nullptr;
};

// The order matters: the globals come before the demo database is opened, the protocols are
// inserted once its tables exist, and the exchange object is created before the engine whose
// scripts ask for its module.
void TestExchangeDataScript::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    // Both texts hold Cyrillic names, hence fromUtf8. The second adds protocol 20, which most of
    // the slots export and load by; its one field rule covers Наименование, so another element in
    // a store's record has no rule.
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql) + QString::fromUtf8(storesProtocolSql), &error), qPrintable(error));
    createExchangeData();
    engine = scriptHelper->createScriptEngine();
    QVERIFY(engine);
}

void TestExchangeDataScript::cleanupTestCase()
{
    // The engine is still null when initTestCase stopped before making it.
    if (engine && scriptHelper)
        scriptHelper->deleteScriptEngine(engine);
}

// The value returned is that of the last expression in body, so a body may hold several
// statements, as "var r = ...; r.sender". It runs in the global scope: x and the variables it
// declares remain for later calls.
QScriptValue TestExchangeDataScript::run(const QString &body)
{
    const QScriptValue value = engine->evaluate(QStringLiteral("var x = scriptHelper.getModule('exchangeData');\n") + body);
    // An exception does not stop the test here. It is logged, and the value returned is the error
    // object, whose text then fails the caller's comparison.
    if (engine->hasUncaughtException())
        qWarning() << engine->uncaughtException().toString();
    return value;
}

// Gives the journal rows of one file as "name:result", oldest first, joined by " | ". The file
// name is put into the SQL text as it is, so a path with a quote in it would break the statement.
QString TestExchangeDataScript::journal(const QString &fileName)
{
    return db.query(QStringLiteral("SELECT string_agg(name || ':' || result, ' | ' ORDER BY id) FROM "
                                   "s_content.func_data_exchange WHERE file_name = '%1'")
                        .arg(fileName))
        .value(0);
}

void TestExchangeDataScript::theModuleIsRegisteredOnce()
{
    QObject *module = scriptHelper->getModuleObject(QStringLiteral("exchangeData"));
    QVERIFY(module);
    QCOMPARE(module->objectName(), QStringLiteral("ExchangeDataScriptHelperModule"));
    // A second call must keep the module already registered: the pointer taken above is compared
    // with the one registered afterwards.
    createExchangeData();
    QCOMPARE(scriptHelper->getModuleObject(QStringLiteral("exchangeData")), module);
    // The form without an argument works as one given id 0, which the answer names. An empty
    // answer, as for protocol 20, means that no fault was found.
    QCOMPARE(run(QStringLiteral("x.checkProtocol()")).toString(), QStringLiteral("Не найден протокол ID = 0"));
    QCOMPARE(run(QStringLiteral("x.checkProtocol(20)")).toString(), QString());
}

// The module's slots, their forms with fewer arguments included, in the
// order the meta-object gives them to scripts and to the method indexes.
void TestExchangeDataScript::theSlotsInTheirOrder()
{
    // The static meta-object is enough to read the signatures, so no module object is needed.
    const QMetaObject *meta = &ExchangeDataScriptHelperModule::staticMetaObject;
    // A slot with default arguments appears once in full and then once for each argument that can
    // be left out: uploadDataToFile with two defaults takes three entries, of three, two and one
    // arguments. A slot added to or moved in the class needs the same change at the same place
    // here.
    const char *const table[] = {
        "uploadOnQueriesObjectsForScript(QScriptValue)",
        "uploadOnQueriesForScript(QScriptValue,QScriptValue,QVariantMap)",
        "uploadOnQueriesForScript(QScriptValue,QScriptValue)",
        "writeStringXMLByProtocol(QScriptValue,QScriptValue,QScriptValue,QVariantMap,bool)",
        "writeStringXMLByProtocol(QScriptValue,QScriptValue,QScriptValue,QVariantMap)",
        "writeStringXMLByProtocol(QScriptValue,QScriptValue,QScriptValue)",
        "uploadDataToFile(QScriptValue,QScriptValue,QScriptValue)",
        "uploadDataToFile(QScriptValue,QScriptValue)",
        "uploadDataToFile(QScriptValue)",
        "saveToBDForScript(QScriptValue)",
        "readFileByProtocol(QScriptValue,QScriptValue,QScriptValue)",
        "readFileByProtocol(QScriptValue,QScriptValue)",
        "readFileByProtocol(QScriptValue)",
        "readFileByProtocolPreferFileProptocols(QScriptValue,QScriptValue,QScriptValue)",
        "readFileByProtocolPreferFileProptocols(QScriptValue,QScriptValue)",
        "readFileByProtocolPreferFileProptocols(QScriptValue)",
        "checkProtocol(QScriptValue)",
        "checkProtocol()",
        "validateFileXML(QScriptValue,QScriptValue)",
        "validateFileXMLByOptionXSD(QScriptValue,QScriptValue)",
        "getErrorsValidateXML()",
        "schemaXSDIsValid(QScriptValue)",
        "createMakeDBScript(QScriptValue)",
        "generateChangesMap(QScriptValue,QVariantMap)",
        "downloadDataByProtocolAbrv(QScriptValue)",
        "uploadDataByProtocolAbrv(QScriptValue)",
        "exportMetaData(QVariantMap,QString)",
        "importMetaData(QString,QVariantMap)",
        "importMetaData(QString)",
    };
    QStringList expected;
    for (const char *signature : table)
        expected << QString::fromLatin1(signature);
    QStringList actual;
    // Starting at methodOffset() leaves out what QObject itself brings, such as deleteLater().
    // Signals and invokable methods of the class would be listed too, so adding one also changes
    // the result.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        actual << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(actual, expected);
}

// Packs on one side and unpacks on the other, in both directions, so that an error made alike by
// the module's packer and its reader cannot cancel itself out. The middle part takes the plain
// text of the same export, which then becomes the message that is loaded.
void TestExchangeDataScript::compressedTextsBothWays()
{
    // A whole table as compressed text: Python's zlib reads it (after the
    // four bytes of the length).
    const QString text = run(QStringLiteral("x.uploadOnQueriesObjectsForScript('Склады')")).toString();
    QVERIFY(!text.isEmpty());
    QProcess python;
    // The first four bytes are the unpacked length, highest byte first, and the zlib stream
    // follows. If the length does not match, the assert ends Python before it writes, the output
    // is empty and the search for the store below fails.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys,base64,zlib,struct; b=base64.b64decode(sys.stdin.read()); "
                                 "n=struct.unpack('>I',b[:4])[0]; x=zlib.decompress(b[4:]); "
                                 "assert len(x)==n; sys.stdout.buffer.write(x)")});
    python.write(text.toLatin1());
    // Python reads its input to the end, so without closing the channel it would go on waiting and
    // waitForFinished() would run into its timeout.
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished());
    const QString xml = QString::fromUtf8(python.readAllStandardOutput());
    QVERIFY2(xml.contains(QStringLiteral("Основной склад")), qPrintable(xml.left(300)));
    QVERIFY(xml.contains(QStringLiteral("<data name=\"Склады\"")));

    // The map form, plain and compressed.
    QCOMPARE(run(QStringLiteral("x.writeStringXMLByProtocol({}, {}, 0).error")).toString(),
             QStringLiteral("Не найден протокол обмена!"));
    // The last argument false asks for the text unpacked. The script joins error and text with
    // "|", so a result that starts with "|" had no error, and mid(1) further down drops that sign
    // to leave the XML alone.
    const QString plain = run(QStringLiteral("var m = x.writeStringXMLByProtocol({}, {}, 20, {}, false); m.error + '|' + m.textXml"))
                              .toString();
    QVERIFY2(plain.startsWith(QStringLiteral("|<?xml")) && plain.contains(QStringLiteral("Основной склад")),
             qPrintable(plain.left(200)));
    const QString packedMap = run(QStringLiteral("x.writeStringXMLByProtocol({}, {}, 20).textXml")).toString();
    // This is a second export, compared letter by letter with the first. A value that differs from
    // one export to the next, such as a time of writing, would break the comparison.
    QCOMPARE(QString::fromUtf8(qUncompress(QByteArray::fromBase64(packedMap.toLatin1()))), plain.mid(1));

    // That message (with the rules it carries) under a new name, compressed
    // by Python and loaded by the module.
    const QByteArray message = plain.mid(1).replace(QStringLiteral("Основной склад"), QStringLiteral("Склад из сообщения")).toUtf8();
    // The length packed here counts bytes, not letters: a Cyrillic letter is two bytes in UTF-8,
    // so a count of letters would come out too small.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys,base64,zlib,struct; x=sys.stdin.buffer.read(); "
                                                       "sys.stdout.write(base64.b64encode(struct.pack('>I',len(x))+"
                                                       "zlib.compress(x)).decode())")});
    python.write(message);
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished());
    const QString packed = QString::fromLatin1(python.readAllStandardOutput());
    // Handed over as a global property, the text needs no quoting inside the script.
    engine->globalObject().setProperty(QStringLiteral("packed"), packed);
    // The exchange trace leaves nothing in the shared temporary directory:
    // no file of a fixed name is written, and its own is gone afterwards.
    const auto traces = [] {
        QStringList list;
        const QDir temp = QDir::temp();
        // The time of change, to the millisecond, stands beside the name, so a trace file written
        // again under its old name shows as well as a new one. Without QDir::Hidden a name with a
        // leading dot would be missed.
        for (const QString &name : temp.entryList({QStringLiteral("text_msg*")}, QDir::Files | QDir::Hidden))
            list.append(name + QLatin1Char(' ') + QFileInfo(temp.filePath(name)).lastModified().toString(Qt::ISODateWithMs));
        return list;
    };
    const QStringList tracesBefore = traces();
    QCOMPARE(run(QStringLiteral("x.saveToBDForScript(packed)")).toString(), QString());
    QCOMPARE(traces(), tracesBefore);
    QVERIFY2(stores().contains(QStringLiteral("Склад из сообщения")), qPrintable(stores()));
}

void TestExchangeDataScript::aMessageIsWholeBase64_data()
{
    // The column holds only the kind of change; the test builds the message itself from a fresh
    // export. An empty error also means that the store is expected in the database.
    QTest::addColumn<QString>("form"); // of the packed message's Base64
    QTest::addColumn<QString>("error");
    QTest::newRow("in lines of 76") << QStringLiteral("lines") << QString();
    QTest::newRow("a stray letter") << QStringLiteral("stray") << QStringLiteral("Сообщение обмена не читается как Base64");
    QTest::newRow("cut inside a group") << QStringLiteral("cut") << QStringLiteral("Сообщение обмена не читается как Base64");
}

// A peer's message is read as the Base64 its writer wrote, in lines or
// not; one with a stray letter is refused and nothing of it stored (decoded
// leniently the letter was passed over and the message loaded as whole).
void TestExchangeDataScript::aMessageIsWholeBase64()
{
    QFETCH(QString, form);
    QFETCH(QString, error);
    // The form is part of the name, so the store loaded by one row cannot be taken for that of
    // another.
    const QString name = QStringLiteral("Склад в Base64 ") + form;
    const QString plain = run(QStringLiteral("x.writeStringXMLByProtocol({}, {}, 20, {}, false).textXml")).toString();
    QVERIFY2(plain.contains(QStringLiteral("Основной склад")), qPrintable(plain.left(200)));
    const QString written =
        QString::fromLatin1(qCompress(QString(plain).replace(QStringLiteral("Основной склад"), name).toUtf8()).toBase64());
    QString message;
    if (form == QLatin1String("lines")) {
        // The lines end in CR LF, the last one usually shorter. These two characters are not
        // letters of Base64 either, yet they have to pass, unlike the stray one below.
        for (int i = 0; i < written.size(); i += 76)
            message += written.mid(i, 76) + QStringLiteral("\r\n");
    } else if (form == QLatin1String("stray")) {
        // The sign * is outside the alphabet, and a lenient decoder that skips it gets the very
        // bytes of the whole message. Unpacking would then succeed, so the fault can be seen only
        // while the Base64 is read.
        message = QString(written).insert(written.size() / 2, QLatin1Char('*'));
    } else {
        // Padded Base64 has a length divisible by four. Three characters less leave a single one
        // in the last group (400 become 397, which is 99 groups and one over), and one character
        // cannot hold a byte.
        message = written.left(written.size() - 3);
    }
    engine->globalObject().setProperty(QStringLiteral("message"), message);
    QCOMPARE(run(QStringLiteral("x.saveToBDForScript(message)")).toString(), error);
    QCOMPARE(stores().contains(name), error.isEmpty());
}

void TestExchangeDataScript::idListIsOnlyNumbers()
{
    const QString table = QStringLiteral("{objectPurpose: 'dict_table', objectId: 1004}");
    const QString item = QStringLiteral("{objectPurpose: 'dict_item', objectId: 0}");
    // A repeated id and the space after the comma are both accepted.
    const QString good = run(QStringLiteral("x.uploadOnQueriesForScript(%1, %2, {idsList: '1, 1'})").arg(item, table)).toString();
    QVERIFY(QString::fromUtf8(qUncompress(QByteArray::fromBase64(good.toLatin1()))).contains(QStringLiteral("Основной склад")));
    const QString before = stores();
    // This list would close the bracket of a condition and add one that holds for every row. The
    // answer is the refusal with the list repeated in it, in plain text and not in Base64.
    QCOMPARE(run(QStringLiteral("x.uploadOnQueriesForScript(%1, %2, {idsList: '1) OR (1=1'})").arg(item, table)).toString(),
             QStringLiteral("Неверный список идентификаторов: 1) OR (1=1"));
    QCOMPARE(stores(), before);
}

void TestExchangeDataScript::fileWithHashLoadsAndATamperedOneIsRefused()
{
    const QString table = QStringLiteral("{objectPurpose: 'dict_table', objectId: 1004}");
    const QString item = QStringLiteral("{objectPurpose: 'dict_item', objectId: 0}");
    engine->globalObject().setProperty(QStringLiteral("dir"), dir.path());
    // pathFile names the folder and receiverName the file in it, so the export lands in
    // склады.xml, the path opened below.
    QCOMPARE(run(QStringLiteral("x.uploadOnQueriesForScript(%1, %2, {protocolId: 20, pathFile: dir, receiverName: 'склады'})")
                     .arg(item, table))
                 .toString(),
             QStringLiteral("OK"));
    const QString path = dir.filePath(QStringLiteral("склады.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray xml = file.readAll();
    file.close();
    // The mark that holds the place of the hash during writing must be gone from the finished
    // file, with the attribute hash2 present.
    QVERIFY(!xml.contains("############################hash"));
    QVERIFY(xml.contains("hash2=\""));

    // The file loads with its hash checked; the copy goes, the file stays.
    engine->globalObject().setProperty(QStringLiteral("path"), path);
    // Protocol 0 names none, so the load depends on the rules in the file, which protocol 20 adds
    // through add_rules_to_file.
    QCOMPARE(run(QStringLiteral("x.readFileByProtocolPreferFileProptocols(path, 0, {checkHashSum: true})")).toString(),
             QString());
    QVERIFY(QFile::exists(path));
    // The whole string is compared, so the export above must have left no row under this path.
    QCOMPARE(journal(path), QStringLiteral("Загрузка данных из файла:Чтение из файла выполнено успешно!"));

    // One changed byte: refused (nobody answers the question), journalled,
    // nothing written.
    xml.replace("Основной склад", "Основной Склад");
    // The change of с to С keeps the length (D1 81 becomes D0 A1 in UTF-8) and leaves the XML well
    // formed, so neither the size nor the parser gives it away and the refusal has to come from
    // the hash.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    const QString before = stores();
    const QString refused = run(QStringLiteral("x.readFileByProtocolPreferFileProptocols(path, 0, {checkHashSum: true})")).toString();
    QCOMPARE(refused, QStringLiteral("В файле %1 указана не верная хеш-сумма!").arg(path));
    QCOMPARE(stores(), before);
    // The row of the successful load comes first in the string, hence endsWith and not a full
    // comparison.
    QVERIFY(journal(path).endsWith(QStringLiteral("Загрузка данных из файла:") + refused));
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), xml); // the check never touched the file
}

void TestExchangeDataScript::theCallersFileSurvivesAFailedLoad()
{
    const QString path = dir.filePath(QStringLiteral("broken.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Нет has no field rule in protocol 20, so the load fails on the record itself although the
    // XML is well formed.
    file.write("<root><content><Склады><Нет>1</Нет></Склады></content></root>");
    file.close();
    engine->globalObject().setProperty(QStringLiteral("broken"), path);
    // With makeTmpFile false the module works on the caller's file and not on a copy, which is the
    // case where a failed load could cost the caller that file. The error names the element and
    // its table.
    const QString error = run(QStringLiteral("x.readFileByProtocolPreferFileProptocols(broken, 20, {makeTmpFile: false})")).toString();
    QVERIFY2(error.contains(QStringLiteral("Нет(Склады)")), qPrintable(error));
    QVERIFY(QFile::exists(path));

    // A good file loaded without a copy goes after the load, as documented.
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::WriteOnly));
    goodFile.write("<root><content><Склады><Наименование>Склад без копии</Наименование></Склады></content></root>");
    goodFile.close();
    engine->globalObject().setProperty(QStringLiteral("good"), good);
    QCOMPARE(run(QStringLiteral("x.readFileByProtocolPreferFileProptocols(good, 20, {makeTmpFile: false})")).toString(),
             QString());
    QVERIFY(!QFile::exists(good));
    QVERIFY(stores().contains(QStringLiteral("Склад без копии")));
}

void TestExchangeDataScript::readByProtocolAndByTheFilesRules()
{
    const QString path = dir.filePath(QStringLiteral("by-protocol.xml"));
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<root><packageInfo><sender>тест</sender></packageInfo><content><Склады><Наименование>Склад по протоколу"
               "</Наименование></Склады></content></root>");
    file.close();
    // On success resultDownload is empty, and sender is taken from the file's packageInfo: hence
    // "|тест".
    QCOMPARE(run(QStringLiteral("var r = x.readFileByProtocol(p, 20); r.resultDownload + '|' + r.sender")).toString(),
             QStringLiteral("|тест"));
    QVERIFY(stores().contains(QStringLiteral("Склад по протоколу")));
    // Without a protocol the file must carry its rules.
    QCOMPARE(run(QStringLiteral("x.readFileByProtocol(p, 0)")).toString(), QStringLiteral("Не найдены правила обмена!"));
    // The ending is compared with its case. No file was written under this name, and the answer is
    // still about the format, so the name is judged before the file is looked for.
    QCOMPARE(run(QStringLiteral("x.readFileByProtocol(p.replace('.xml', '.XML'), 20).resultDownload")).toString(),
             QStringLiteral("Неизвестный формат файла!"));
    QCOMPARE(run(QStringLiteral("x.readFileByProtocol('', 20).resultDownload")).toString(), QStringLiteral("Имя файла пустое"));
    QCOMPARE(run(QStringLiteral("x.uploadDataToFile(p + '.out')")).toString(), QStringLiteral("Id протокола пустое"));
    // Both the name and the protocol are missing here, and the name is reported: it is checked
    // first.
    QCOMPARE(run(QStringLiteral("x.uploadDataToFile('')")).toString(), QStringLiteral("Имя файла пустое"));
    QCOMPARE(run(QStringLiteral("x.uploadDataToFile(p + '.out', 20)")).toString(), QString());
    // The two failures differ: without an abbreviation the answer counts as false, with an unknown
    // one it is -1, which a script's plain if takes for true. The export below answers in the same
    // way.
    QCOMPARE(run(QStringLiteral("x.downloadDataByProtocolAbrv({})")).toBool(), false);
    QCOMPARE(run(QStringLiteral("x.downloadDataByProtocolAbrv({protocolAbrv: 'НЕТ'})")).toInt32(), -1);
    // The export by a protocol's own script: nothing to run publishes nothing.
    QCOMPARE(run(QStringLiteral("x.uploadDataByProtocolAbrv({})")).toBool(), false);
    QCOMPARE(run(QStringLiteral("x.uploadDataByProtocolAbrv({protocolAbrv: 'НЕТ'})")).toInt32(), -1);
    // typeof gives "undefined" for a name that was never declared, where reading the variable
    // itself would throw.
    QCOMPARE(run(QStringLiteral("typeof exchangeOutputData")).toString(), QStringLiteral("undefined"));
}

// A file or message that carries its rules with a script that is not whole
// Base64: the set is refused, and each reader of the module says why,
// naming the element, where it said only that no rules were found (or
// failed on the first record for want of its rule, or read the file under
// the protocol given as a success); nothing is stored.
void TestExchangeDataScript::aCarriedSetThatIsRefusedIsNamed()
{
    // The name occurs nowhere else in the tests, so finding it after the calls could only mean
    // that one of them stored the record.
    const QString name = QStringLiteral("Склад из отвергнутого файла");
    // The script's value has the letter _, which belongs to the URL form of Base64 and not to the
    // standard one. The rest of the set matches the element names in the content, so the record
    // would have a rule if the set were accepted.
    const QString xml = QStringLiteral(
        "<root><packageInfo><sender>тест</sender></packageInfo><rules type=\"data\" versionRules=\"2.1\">"
        "<rule name=\"Склады\"><source>Склады</source><receiver>Склады</receiver>"
        "<scriptBeforeDownload base64=\"\">0KHQsNGF0LDRgD4_fg==</scriptBeforeDownload><properties>"
        "<property name=\"Наименование\" forSync=\"true\"><source>Наименование</source>"
        "<receiver>Наименование</receiver></property></properties></rule></rules>"
        "<content><Склады><Наименование>%1</Наименование></Склады></content></root>").arg(name);
    const QString path = dir.filePath(QStringLiteral("refused-rules.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    engine->globalObject().setProperty(QStringLiteral("p"), path);
    engine->globalObject().setProperty(QStringLiteral("message"),
                                       QString::fromLatin1(qCompress(xml.toUtf8()).toBase64()));
    const QString reason = QStringLiteral("Значение scriptBeforeDownload не читается как Base64");
    // The same XML reaches the four readers, three times as a file and once as a packed message.
    // The search is for a part of the answer, as a reader may add words of its own around the
    // reason.
    for (const QString &call : {QStringLiteral("x.readFileByProtocol(p, 0)"),
                                QStringLiteral("x.readFileByProtocolPreferFileProptocols(p, 0, {})"),
                                // The file carries rules, refused: the
                                // protocol given is for a file that carries
                                // none, not for one read under others.
                                QStringLiteral("x.readFileByProtocolPreferFileProptocols(p, 20, {})"),
                                QStringLiteral("x.saveToBDForScript(message)")}) {
        const QString answer = run(call).toString();
        QVERIFY2(answer.contains(reason), qPrintable(call + QStringLiteral(": ") + answer));
    }
    QVERIFY(!stores().contains(name));
}

// The script's exports to a file onto a disk that refuses their bytes
// (a full small filesystem, /dev/full): the answer is the
// system's reason, not "OK" or "", no cut file is left and the file the
// export was to replace stays as it was.
void TestExchangeDataScript::exportsOntoAFullDiskAreTold_data()
{
    // "left" is the number of bytes that stay free on the small disk. "device" marks the row that
    // writes to /dev/full, for which no disk is prepared and no folder is examined afterwards.
    QTest::addColumn<QString>("call");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("device");
    const QString queries = QStringLiteral(
        "x.uploadOnQueriesForScript({objectPurpose: 'dict_item', objectId: 0}, {objectPurpose: 'dict_table', "
        "objectId: 1004}, {protocolId: 20, pathFile: folder, receiverName: 'склады'})");
    QTest::newRow("by queries, full") << queries << qint64(0) << false;
    const QString protocol = QStringLiteral("x.uploadDataToFile(folder + '/склады.xml', 20)");
    QTest::newRow("by protocol, full") << protocol << qint64(0) << false;
    // On Linux each write to /dev/full fails for want of space, so this row needs no small
    // filesystem and runs where the others are skipped.
    QTest::newRow("by protocol, /dev/full") << QStringLiteral("x.uploadDataToFile('/dev/full', 20)") << qint64(0)
                                            << true;
}

void TestExchangeDataScript::exportsOntoAFullDiskAreTold()
{
    QFETCH(QString, call);
    QFETCH(qint64, left);
    QFETCH(bool, device);
    FullDisk disk;
    if (!device) {
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        // Written before the disk is filled, since afterwards even these five bytes might find no
        // room.
        QFile older(disk.filePath(QStringLiteral("склады.xml")));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older");
        older.close();
        QVERIFY(disk.fill(left));
    }
    engine->globalObject().setProperty(QStringLiteral("folder"), disk.path());
    const QString answer = run(call).toString();
    // This is the system's text for ENOSPC; it has to reach the script's answer in full.
    QVERIFY2(answer.contains(QStringLiteral("No space left on device")), qPrintable(answer));
    if (!device) {
        // The whole list of entries is compared, so a partly written file left beside the old one
        // under another name would be found too.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("склады.xml")});
        QFile older(disk.filePath(QStringLiteral("склады.xml")));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }
}

void TestExchangeDataScript::validation_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    QTest::newRow("valid") << "x.validateFileXML(good, schema)" << "true|";
    QTest::newRow("invalid") << "x.validateFileXML(bad, schema)" << "false|Строка 1 Колонка";
    QTest::newRow("no xsd name") << "x.validateFileXML(good, '')" << "false|Не заполнено имя файла xml или xsd!";
    QTest::newRow("missing xml") << "x.validateFileXML(good + '.none', schema)" << "false|Файл xml: ";
    QTest::newRow("missing xsd") << "x.validateFileXML(good, schema + '.none')" << "false|Файл xsd: ";
    QTest::newRow("option without xsd")
        << "x.validateFileXMLByOptionXSD(good, 'НетТакойОпции')" << "false|Не найдена или не заполнена опция <НетТакойОпции>!";
}

void TestExchangeDataScript::validation()
{
    QFETCH(QString, call);
    QFETCH(QString, expected);
    const QString schema = dir.filePath(QStringLiteral("a.xsd"));
    const QString good = dir.filePath(QStringLiteral("a.xml"));
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    for (const auto &entry : {std::make_pair(schema, QByteArray(xsd)), std::make_pair(good, QByteArray("<a><b>1</b></a>")),
                              std::make_pair(bad, QByteArray("<a><b>x</b></a>"))}) {
        // The file is closed at the end of each turn by its destructor, which also writes out what
        // is still buffered, so the validator finds the content complete.
        QFile file(entry.first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.second);
    }
    engine->globalObject().setProperty(QStringLiteral("schema"), schema);
    engine->globalObject().setProperty(QStringLiteral("good"), good);
    engine->globalObject().setProperty(QStringLiteral("bad"), bad);
    const QString result = run(QStringLiteral("var v = %1; v.result + '|' + v.error").arg(call)).toString();
    QVERIFY2(result.startsWith(expected), qPrintable(result));
    QCOMPARE(run(QStringLiteral("x.schemaXSDIsValid(schema)")).toBool(), false); // a path, not a schema
    engine->globalObject().setProperty(QStringLiteral("schemaText"), QString::fromUtf8(xsd));
    QCOMPARE(run(QStringLiteral("x.schemaXSDIsValid(schemaText)")).toBool(), true);
    // Only the type is checked, not the text that the earlier validations may have left.
    QCOMPARE(run(QStringLiteral("typeof x.getErrorsValidateXML()")).toString(), QStringLiteral("string"));
}


// A statement of the rules' read that fails (a column the database lost
// under the metadata) is told by the check, never answered "" as for a
// protocol without fault; the same check answers "" once the column is back.
void TestExchangeDataScript::theCheckTellsARuleReadThatFailed_data()
{
    // Each row takes a column from one of the three tables that hold a protocol's rules, so a
    // failure is tried at each level of the read.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("the protocol") << QStringLiteral("dict_exchange_protocols") << QStringLiteral("add_rules_to_file");
    QTest::newRow("the entity rules") << QStringLiteral("dict_entity_conversion_rules")
                                      << QStringLiteral("replace_existing");
    QTest::newRow("the field rules") << QStringLiteral("dict_field_conversion_rules")
                                     << QStringLiteral("perform_search");
}

void TestExchangeDataScript::theCheckTellsARuleReadThatFailed()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    // The clean answer first: it shows that the error further down comes from the missing column
    // and not from what an earlier row left.
    QCOMPARE(run(QStringLiteral("x.checkProtocol(20)")).toString(), QString());
    QString error;
    // Renaming, as replace_existing to replace_existing_gone, makes statements that name the
    // column fail but keeps its values, so the way back restores the table in full.
    QVERIFY2(db.runSql(QStringLiteral("ALTER TABLE s_content.%1 RENAME COLUMN %2 TO %2_gone").arg(table, column), &error),
             qPrintable(error));
    // The answer is kept and compared only after the column has its name again. A failed QCOMPARE
    // leaves the function at once, and the rows that follow would then run against a damaged
    // table.
    const QString answer = run(QStringLiteral("x.checkProtocol(20)")).toString();
    QVERIFY2(db.runSql(QStringLiteral("ALTER TABLE s_content.%1 RENAME COLUMN %2_gone TO %2").arg(table, column), &error),
             qPrintable(error));
    QCOMPARE(answer, QStringLiteral("Ошибка формирования ПКО протокола 20"));
    // The same call succeeds again in the same process, so the failed read must not be remembered
    // as the state of the protocol.
    QCOMPARE(run(QStringLiteral("x.checkProtocol(20)")).toString(), QString());
}

// The guiless form starts a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestExchangeDataScript)
#include "tst_db_exchangedatascript.moc"
