// XML Schema validation: valid documents, errors with line and column, the
// schema that cannot be loaded, texts given as properties, and documents
// that try to read files through external entities or schema locations.
#include "metadatatestenv.h"

#include "objectproperty.h"
#include "outsidexml.h"
#include "systemutils.h"
#include "xsdvalidatorwrapper.h"

#include <QDir>
#include <QThread>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The order takes one number and then one integer quantity, in that sequence. The XML declaration
// has the first line to itself, and later tests rely on that to cut it off and put a DOCTYPE in
// its place.
const char *orderSchema =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"order\">\n"
    "    <xs:complexType>\n"
    "      <xs:sequence>\n"
    "        <xs:element name=\"number\" type=\"xs:string\"/>\n"
    "        <xs:element name=\"quantity\" type=\"xs:integer\"/>\n"
    "      </xs:sequence>\n"
    "    </xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n";

// Callers pass names such as "schema/order.xsd" and no test makes the subdirectory, so the tests
// depend on writeTextToFile() creating it.
bool write(const QString &path, const QString &text)
{
    return systemUtils->writeTextToFile(path, text, true);
}

// The list follows the sorted keys of the map, not the order in which a test writes its pairs.
ObjectPropertyList properties(const QVariantMap &values)
{
    ObjectPropertyList list;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        list.append(ObjectPropertyPointer(new ObjectQVariantProperty(it.key(), it.value())));
    return list;
}

} // namespace

// The tests share one temporary directory and the order schema in it; each writes the documents it
// needs. Names such as doc.xml and entity.xml are used by several tests, and the later write
// replaces the earlier, so a test must not expect a file of another test to keep its content.
class XsdValidatorWrapperTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_schema;

    // Gives the full path of the written file, or an empty string when the write fails. The
    // validator reports an empty document path as a file that was not found, so a failed write
    // shows up as that message.
    QString file(const QString &name, const QString &text)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        return write(path, text) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Comes before the first file() call, because writing goes through the global systemUtils.
        zvmetadatatest::initGlobals();
        QVERIFY(m_dir.isValid());
        m_schema = file(QStringLiteral("schema/order.xsd"), QString::fromUtf8(orderSchema));
        QVERIFY(!m_schema.isEmpty());
    }

    void validDocumentLeavesTheMessage()
    {
        QString message = QStringLiteral("untouched");
        const QString xml = file(QStringLiteral("valid.xml"),
                                 QStringLiteral("<order><number>З-1</number><quantity>5</quantity></order>"));
        // Success is told by the return value alone. The message is not cleared, so a caller that
        // reuses the variable still sees its former text.
        QVERIFY(XsdValidatorWrapper::validateXmlFile(xml, m_schema, message));
        QCOMPARE(message, QStringLiteral("untouched"));
    }

    void invalidDocumentsReportTheLastError_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("position");
        // The expected text stops before the column number, so the row fixes the line and leaves
        // the column open.
        QTest::newRow("wrong type") << QStringLiteral("<order>\n<number>1</number>\n  <quantity>много</quantity>\n</order>")
                                    << QStringLiteral("Строка 3 Колонка ");
        QTest::newRow("two errors, the second counts")
            << QStringLiteral("<order>\n<number>1</number>\n<quantity>x</quantity>\n<extra/>\n</order>")
            << QStringLiteral("Строка 5 Колонка ");
        QTest::newRow("not well-formed") << QStringLiteral("<order>\n<number>1</number>\n</ord>")
                                         << QStringLiteral("Строка 3 Колонка ");
    }

    void invalidDocumentsReportTheLastError()
    {
        QFETCH(QString, xml);
        QFETCH(QString, position);
        QString message;
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(file(QStringLiteral("invalid.xml"), xml), m_schema, message));
        QVERIFY2(message.startsWith(position), qPrintable(message));
        // The first line of the message is the position; the description after the line break must
        // not be empty.
        QVERIFY2(message.section(QLatin1Char('\n'), 1).size() > 0, qPrintable(message));
    }

    void schemaThatCannotBeLoaded_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::newRow("missing") << m_dir.path() + QStringLiteral("/none.xsd");
        // The file is written while the table is built, which is after initTestCase() and before
        // the first row runs, so the directory exists by then.
        QTest::newRow("not xml") << file(QStringLiteral("broken.xsd"), QStringLiteral("<xs:schema"));
        QTest::newRow("empty path") << QString();
    }

    void schemaThatCannotBeLoaded()
    {
        QFETCH(QString, schema);
        QString message;
        // This document does not fit the order schema either. The exact message below shows that
        // the schema failure is what gets reported, without a position.
        const QString xml = file(QStringLiteral("doc.xml"), QStringLiteral("<order/>"));
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(xml, schema, message));
        QCOMPARE(message, QStringLiteral("Ошибка загрузки xsd схемы."));
    }

    // A document that cannot be read is told by what is wrong with it: a
    // missing file is no file with external entities. An internal DTD is
    // refused as a DTD, a word inside its comment notwithstanding.
    void unreadableDocumentsAreToldAsSuch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString missing = m_dir.path() + QStringLiteral("/none.xml");
        QTest::newRow("missing file") << missing
                                      << QStringLiteral("Ошибка чтения xml файла: файл «%1» не найден.").arg(missing);
        QTest::newRow("empty path") << QString() << QStringLiteral("Ошибка чтения xml файла: файл «» не найден.");
        QTest::newRow("a directory") << m_dir.path()
                                     << QStringLiteral("Ошибка чтения xml файла: «%1» не файл.").arg(m_dir.path());
        // The answer is about the kind of path, not about a failed connection: an address is
        // turned down as such.
        QTest::newRow("an address") << QStringLiteral("http://127.0.0.1:1/doc.xml")
                                    << QStringLiteral("Ошибка чтения xml файла: допускается только локальный файл.");
        // An external DTD gets the message about local files without external entities; the next
        // row, with an internal DTD, gets the DTD message with a position.
        QTest::newRow("external DTD")
            << file(QStringLiteral("external.xml"), QStringLiteral("<!DOCTYPE order SYSTEM \"order.dtd\"><order/>"))
            << QStringLiteral("Ошибка чтения xml файла: допускается только локальный файл без внешних сущностей.");
        // Column 36 is the end of the DOCTYPE: 17 characters up to and including the opening
        // bracket, 17 for the comment, 2 for the closing "]>". Changing the text moves the column.
        QTest::newRow("a word in a DTD comment")
            << file(QStringLiteral("comment.xml"), QStringLiteral("<!DOCTYPE order [<!-- PUBLIC % -->]><order/>"))
            << QStringLiteral("Строка 1 Колонка 36\n") + OutsideXml::dtdRefusedMessage();
    }

    void unreadableDocumentsAreToldAsSuch()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QString message;
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(path, m_schema, message));
        QCOMPARE(message, expected);
    }

    // A DTD that declares anything is refused before a reference is read,
    // in the document and in the schema: the check expanded 844 KB of
    // "&a;" (an entity of 4,000 characters) to 2.1 GB and aborted, and a
    // smaller such file passed as valid.
    void declaredEntitiesAreRefusedFirst_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("expected");
        const QString refused = OutsideXml::dtdRefusedMessage();
        // Expanded, the number would hold 2,000 times 4,000 characters, that is 8,000,000, from a
        // document of some 12,000.
        const QString bomb = QStringLiteral("<!DOCTYPE order [<!ENTITY a \"%1\">]>\n<order><number>%2</number>"
                                            "<quantity>5</quantity></order>")
                                 .arg(QString(4000, QLatin1Char('A')), QStringLiteral("&a;").repeated(2000));
        // The column is again the end of the DOCTYPE: 17 characters to the bracket, 12 to the
        // opening quote of the value, 4,000 of value, then 2 for the end of the entity and 2 for
        // the end of the DTD, which makes 4033.
        QTest::newRow("entity used 2,000 times") << bomb << QString() << QStringLiteral("Строка 1 Колонка 4033\n") + refused;
        QTest::newRow("one internal entity")
            << QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE order [<!ENTITY q \"42\">]>\n"
                              "<order><number>&q;</number><quantity>&q;</quantity></order>")
            << QString() << QStringLiteral("Строка 2 Колонка 35\n") + refused;
        // section() drops the XML declaration, which may stand only at the very start, so that the
        // DOCTYPE can lead. Replacing "&t;" by its value would give back the order schema, and the
        // document fits that one. The message names the schema and the reason but no position.
        QTest::newRow("entity in the schema")
            << QStringLiteral("<order><number>1</number><quantity>5</quantity></order>")
            << QStringLiteral("<!DOCTYPE xs:schema [<!ENTITY t \"xs:string\">]>\n") + QString::fromUtf8(orderSchema).section(QLatin1Char('\n'), 1)
                   .replace(QStringLiteral("\"xs:string\""), QStringLiteral("\"&t;\""))
            << QStringLiteral("Ошибка загрузки xsd схемы.\n") + refused;
    }

    void declaredEntitiesAreRefusedFirst()
    {
        QFETCH(QString, xml);
        QFETCH(QString, schema);
        QFETCH(QString, expected);
        // An empty schema column stands for the shared order schema.
        const QString schemaPath = schema.isEmpty() ? m_schema : file(QStringLiteral("schema/entity.xsd"), schema);
        QString message;
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(file(QStringLiteral("entity.xml"), xml), schemaPath, message));
        QCOMPARE(message, expected);
    }

    void externalEntitiesAreNotResolved()
    {

        // The file holds a valid integer on purpose of the check: if the entity were resolved,
        // both fields would read 42 and the document would pass. Its content must not reach the
        // message either.
        const QString secret = file(QStringLiteral("secret.txt"), QStringLiteral("42"));
        const QString xml = file(QStringLiteral("entity.xml"),
                                 QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE order [<!ENTITY q SYSTEM \"%1\">]>\n"
                                                "<order><number>&q;</number><quantity>&q;</quantity></order>")
                                     .arg(QUrl::fromLocalFile(secret).toString()));
        QString message;
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(xml, m_schema, message));
        QVERIFY2(!message.contains(QStringLiteral("42")), qPrintable(message));
    }

    void schemaLocationsOutsideTheSchemaDirectoryAreRefused()
    {
        // A schema that includes a file from elsewhere loads without it.
        const QString outside = file(QStringLiteral("outside.xsd"),
                                     QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                                    "<xs:element name=\"order\" type=\"xs:string\"/></xs:schema>"));
        // The declaration of "order" exists in the outside file alone. With the include left out,
        // the schema knows no such element and the document cannot pass.
        const QString including = file(
            QStringLiteral("schema/including.xsd"),
            QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"%1\"/>"
                           "</xs:schema>")
                .arg(QUrl::fromLocalFile(outside).toString()));
        QString message;
        const QString xml = file(QStringLiteral("plain.xml"), QStringLiteral("<order>text</order>"));
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(xml, including, message));

        // An include inside the schema's own directory is read.
        file(QStringLiteral("schema/part.xsd"),
             QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                            "<xs:element name=\"order\" type=\"xs:string\"/></xs:schema>"));
        // The same declaration and the same document as above, but the included file lies beside
        // the schema. That this one passes shows the refusal depends on the location and not on
        // includes as such.
        const QString local = file(QStringLiteral("schema/local.xsd"),
                                   QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                                  "<xs:include schemaLocation=\"part.xsd\"/></xs:schema>"));
        QVERIFY2(XsdValidatorWrapper::validateXmlFile(xml, local, message), qPrintable(message));
    }

    // A hostile schema or document never makes the validator open a
    // connection (a listener on the loopback address stands in for the
    // address it names) nor read a file it was not given.
    void nothingIsFetched_data()
    {
        QTest::addColumn<QString>("schemaText");
        QTest::addColumn<QString>("documentPath");
        const QString plainSchema = QString::fromUtf8(orderSchema);
        // Cut at the root element, so that a row can put its own DOCTYPE, with or without an XML
        // declaration, in front.
        const QString body = plainSchema.mid(plainSchema.indexOf(QLatin1String("<xs:schema")));
        QTest::newRow("parameter entities in the schema")
            << QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [\n"
                              "<!ENTITY % secret SYSTEM \"file:///etc/hostname\">\n"
                              "<!ENTITY % remote SYSTEM \"http://127.0.0.1:@PORT@/evil.dtd\">\n%remote;\n]>\n")
                   + body
            << QString();
        QTest::newRow("external DTD of the schema")
            << QStringLiteral("<!DOCTYPE xs:schema SYSTEM \"http://127.0.0.1:@PORT@/schema.dtd\">\n") + body
            << QString();
        QTest::newRow("include from an address")
            << QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                              "<xs:include schemaLocation=\"http://127.0.0.1:@PORT@/part.xsd\"/></xs:schema>")
            << QString();
        // The port is known only once the listener is open, after the rows are built, so the rows
        // carry markers that nothingIsFetched() replaces.
        QTest::newRow("document given as an address") << plainSchema << QStringLiteral("http://127.0.0.1:@PORT@/doc.xml");
        // The URL leads to a document that exists and fits the schema, yet it must be refused: the
        // validator takes plain paths.
        QTest::newRow("document given as a file URL") << plainSchema << QStringLiteral("file://@FILE@");
        QTest::newRow("document naming a schema address")
            << plainSchema << QStringLiteral("@HINT@");
    }

    void nothingIsFetched()
    {
        QFETCH(QString, schemaText);
        QFETCH(QString, documentPath);
        QTcpServer listener;
        // No port is given, so the system picks a free one and parallel runs do not collide.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QString port = QString::number(listener.serverPort());
        const QString schema = file(QStringLiteral("hostile/schema.xsd"), QString(schemaText).replace(QLatin1String("@PORT@"), port));
        const QString document = file(QStringLiteral("hostile/doc.xml"),
                                      QStringLiteral("<order><number>1</number><quantity>2</quantity></order>"));
        // An empty document column means the ordinary valid document; a row that spoils the schema
        // must fail through the schema.
        QString path = documentPath.isEmpty() ? document : documentPath;
        path.replace(QLatin1String("@PORT@"), port).replace(QLatin1String("@FILE@"), document);
        if (path == QLatin1String("@HINT@"))
            path = file(QStringLiteral("hostile/hint.xml"),
                        QStringLiteral("<order xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                       "xsi:noNamespaceSchemaLocation=\"http://127.0.0.1:%1/s.xsd\">"
                                       "<number>1</number><quantity>2</quantity></order>").arg(port));
        QString message;
        const bool valid = XsdValidatorWrapper::validateXmlFile(path, schema, message);
        // Validation has returned by now, and a connection it opened would be waiting at the
        // listener. The wait allows 200 ms for it and costs that much for each row that passes.
        QVERIFY(!listener.waitForNewConnection(200));
        // The machine name is what reading /etc/hostname would typically reveal. An empty name has
        // to be let through, because every string contains the empty string.
        QVERIFY(!message.contains(QSysInfo::machineHostName()) || QSysInfo::machineHostName().isEmpty());
        // A schema location inside a document is a hint; the given schema
        // still decides.
        if (QTest::currentDataTag() != QLatin1String("document naming a schema address"))
            QVERIFY(!valid);
    }

    // Deep nesting is refused before the parser reads it, with the nesting
    // cap of every reader of outside XML; a document as deep as the cap
    // allows reaches the parser (and gets its own verdict).
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100,000 levels") << 100000 << true;
        // The root counts as a level: 256 nested elements below it make 257 and are refused, 255
        // make 256 and pass the depth check.
        QTest::newRow("one level too deep") << 256 << true;
        QTest::newRow("as deep as allowed") << 255 << false;
    }

    void deepNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        // The root and "depth" levels below it.
        const QString xml = QStringLiteral("<order>") + QStringLiteral("<number>").repeated(depth)
                            + QStringLiteral("</number>").repeated(depth) + QStringLiteral("</order>");
        QString message;
        // A number inside a number does not fit the schema, so the call fails at every depth. What
        // differs between the rows is the message.
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(file(QStringLiteral("deep.xml"), xml), m_schema, message));
        const QString depthMessage = OutsideXml::depthMessage(OutsideXml::Limits().maxDepth);
        // The position is where the first element too deep ends: 7 characters of "<order>" and 256
        // times 8 of "<number>", column 2055. It is the same for 100,000 levels, since reading
        // stops there.
        if (refused)
            QCOMPARE(message, QStringLiteral("Строка 1 Колонка %1\n%2").arg(7 + 256 * 8).arg(depthMessage));
        else
            QVERIFY2(message.startsWith(QStringLiteral("Строка 1 Колонка ")) && !message.contains(depthMessage),
                     qPrintable(message));

        // A valid document right after: nothing of the refusal stays.
        QString none = QStringLiteral("untouched");
        QVERIFY(XsdValidatorWrapper::validateXmlFile(
            file(QStringLiteral("after.xml"), QStringLiteral("<order><number>1</number><quantity>2</quantity></order>")),
            m_schema, none));
        QCOMPARE(none, QStringLiteral("untouched"));
    }

    void deepSchemaIsRefused()
    {
        // With the root this makes 301 levels, past the 256 that a document may have. The schema
        // is held to the same cap, and its message carries no position.
        const QString schema = file(QStringLiteral("schema/deep.xsd"),
                                    QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">")
                                        + QStringLiteral("<xs:annotation>").repeated(300)
                                        + QStringLiteral("</xs:annotation>").repeated(300)
                                        + QStringLiteral("</xs:schema>"));
        QString message;
        QVERIFY(!XsdValidatorWrapper::validateXmlFile(file(QStringLiteral("doc.xml"), QStringLiteral("<order/>")),
                                                      schema, message));
        QCOMPARE(message, QStringLiteral("Ошибка загрузки xsd схемы.\n%1")
                              .arg(OutsideXml::depthMessage(OutsideXml::Limits().maxDepth)));
    }

    void textsWinOverFileNamesAndLeaveNoFiles()
    {
        const QString fileXml = file(QStringLiteral("fromfile.xml"), QStringLiteral("<order/>"));
        QString message;
        // The file named here holds an order without its fields and would fail, as the call with
        // fileXml below shows. Success therefore means that the text under "xml" was used.
        QVERIFY(XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(
            properties({{QStringLiteral("xml"), QStringLiteral("<order><number>1</number><quantity>2</quantity></order>")},
                        {QStringLiteral("xmlFileName"), fileXml},
                        {QStringLiteral("xsd"), QString::fromUtf8(orderSchema)}}),
            message));
        QVERIFY2(XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(
                     properties({{QStringLiteral("xmlFileName"), file(QStringLiteral("ok.xml"),
                                                                      QStringLiteral("<order><number>1</number>"
                                                                                     "<quantity>2</quantity></order>"))},
                                 {QStringLiteral("xsdFileName"), m_schema}}),
                     message),
                 qPrintable(message));
        QVERIFY(!XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(
            properties({{QStringLiteral("xmlFileName"), fileXml}, {QStringLiteral("xsdFileName"), m_schema}}), message));
        // With neither a text nor a file name for the document the call fails; a missing document
        // does not count as valid.
        QVERIFY(!XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(
            properties({{QStringLiteral("xsdFileName"), m_schema}}), message));
        // Texts are put into files for the check, named xmlFile and xsdFile with something after
        // them. The first call gave both texts, so none of either may remain.
        const QDir tmp(systemUtils->getTmpDir(true));
        QVERIFY2(tmp.entryList(QStringList{QStringLiteral("xmlFile*"), QStringLiteral("xsdFile*")}, QDir::Files).isEmpty(),
                 qPrintable(tmp.path()));
    }

    // Validations of texts on two threads at once: each writes and removes
    // files of its own, so each answers for its own document (two that took
    // the same free name validated one text twice, or found it removed).
    void validationsAtOnceKeepTheirOwnTexts()
    {
        QString message;
        // One validation has finished before the threads start, so the test does not cover two
        // very first calls at the same time.
        QVERIFY(XsdValidatorWrapper::validateXmlFile(
            file(QStringLiteral("first.xml"), QStringLiteral("<order><number>1</number><quantity>2</quantity></order>")),
            m_schema, message));
        const QString schemaText = QString::fromUtf8(orderSchema);
        // Each thread writes to an Outcome of its own, and the test reads them only after wait()
        // has returned, so no lock is needed.
        struct Outcome
        {
            int wrong = 0;
            QString lastMessage;
        };
        // The schema text is captured by value, so the thread function holds no reference to the
        // local variable. The outcome is passed by pointer and has to outlive the thread.
        const auto run = [schemaText](bool valid, Outcome *outcome) {
            const QString xml = valid ? QStringLiteral("<order><number>1</number><quantity>2</quantity></order>")
                                      : QStringLiteral("<order><number>1</number><quantity>x</quantity></order>");
            // The two threads differ in the quantity, 2 against x, so a mixed-up file turns one
            // verdict into the other. Many rounds give the calls a chance to overlap.
            for (int i = 0; i < 150; ++i) {
                QString error;
                const bool result = XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(
                    properties({{QStringLiteral("xml"), xml}, {QStringLiteral("xsd"), schemaText}}), error);
                // Mismatches are counted here and judged later on the test's own thread, where a
                // failed check can end the test function.
                if (result != valid) {
                    ++outcome->wrong;
                    outcome->lastMessage = error;
                }
            }
        };
        Outcome validOutcome;
        Outcome invalidOutcome;
        QScopedPointer<QThread> first(QThread::create(run, true, &validOutcome));
        QScopedPointer<QThread> second(QThread::create(run, false, &invalidOutcome));
        first->start();
        second->start();
        QVERIFY(first->wait(120000));
        QVERIFY(second->wait(120000));
        QVERIFY2(validOutcome.wrong == 0, qPrintable(QStringLiteral("%1 valid runs failed: %2")
                                                         .arg(validOutcome.wrong)
                                                         .arg(validOutcome.lastMessage)));
        // A wrong run here is one that passed, so there is no error text worth printing, unlike
        // the valid runs above.
        QVERIFY2(invalidOutcome.wrong == 0, qPrintable(QStringLiteral("%1 invalid runs passed").arg(invalidOutcome.wrong)));
        const QDir tmp(systemUtils->getTmpDir(true));
        // Files of both threads must be gone, those of the refused documents included.
        QVERIFY2(tmp.entryList(QStringList{QStringLiteral("xmlFile*"), QStringLiteral("xsdFile*")}, QDir::Files).isEmpty(),
                 qPrintable(tmp.path()));
    }
};

QTEST_GUILESS_MAIN(XsdValidatorWrapperTest)
#include "tst_xsdvalidatorwrapper.moc"
