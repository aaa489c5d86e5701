// Export by protocol on the demo database: files of versions 2.0 and 2.1
// that xmllint validates against the protocol's schema, every linked object
// written once and before the objects that refer to it, table parts, the
// header from the protocol's package information, the digest of the text
// form, stream and text forms holding the same objects, paging by key and
// by OFFSET, the rules section read back; the demo's deliveries with a
// virtual part of the goods, a complex-typed field and a file field; the
// goods with the delivery lines naming them as records of a rule of theirs.
#include "exchangedata.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"
#include "dbsession.h"
#include "fulldisk.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;

namespace {

struct Written
{
    QString rule;
    QString uuid;
    QStringList links; // uuids of the objects its properties link to
};

// The objects of a version 2.0 file in document order.
QList<Written> objectsOf20(const QDomDocument &document)
{
    QList<Written> objects;
    const QDomNodeList data = document.documentElement().firstChildElement(QStringLiteral("content")).childNodes();
    for (int i = 0; i < data.size(); ++i) {
        const QDomElement element = data.at(i).toElement();
        if (element.isNull())
            continue;
        Written w{element.attribute(QStringLiteral("name")), element.attribute(QStringLiteral("uuid")), {}};
        const QDomNodeList properties = element.elementsByTagName(QStringLiteral("property"));
        for (int p = 0; p < properties.size(); ++p) {
            const QDomElement property = properties.at(p).toElement();
            const QString value = property.firstChildElement(QStringLiteral("value")).text();
            if (property.hasAttribute(QStringLiteral("ruleSync")) && !value.isEmpty())
                w.links.append(value);
        }
        objects.append(w);
    }
    return objects;
}

// The element as text, for comparing two documents' parts.
QString textOf(const QDomElement &element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 1);
    return text;
}

bool lint(const QString &path, const QString &schemaPath, QString *output)
{
    QProcess process;
    QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--nonet")};
    if (!schemaPath.isEmpty())
        arguments << QStringLiteral("--schema") << schemaPath;
    process.start(QStringLiteral("xmllint"), arguments << path);
    process.waitForFinished();
    *output = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode() == 0;
}


// The demo's deliveries as an entity of the demo structure (each fixture
// below may be the first to need it).
const char *deliveriesEntitySql = R"sql(
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, comment, deletion_mark) VALUES
    (8, 1, 'Поставки', 'Поставки', '', false) ON CONFLICT (id) DO NOTHING;
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (42, 8, NULL, false, 1, 'Наименование', 'Наименование') ON CONFLICT (id) DO NOTHING;
)sql";

// The demo's virtual part of the goods: the delivery lines that name the
// goods, read from the lines' own table through their goods field; and
// protocol 11 that exports the goods with it.
const char *virtualPartSql = R"sql(
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (40, 1, NULL, true, 3, 'Поставки номенклатуры', 'ПоставкиНоменклатуры'),
    (41, 1, 40, false, 1, 'Количество', 'Количество');
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
SELECT 11, 'Выгрузка товаров', 'ВЫГТ', false, true, xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 1;
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (11, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (111, 'Номенклатура', 11, 1, 1, true, true, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (121, 'Наименование', 111, 1, 1, NULL, false, NULL),
    (122, 'ПоставкиНоменклатуры', 111, 40, 40, NULL, true, 'Номенклатура'),
    (123, 'Количество', 111, 41, 41, NULL, false, NULL);
UPDATE s_content.dict_field_conversion_rules SET parent_id = 122 WHERE id = 123;
)sql";

// The demo's deliveries with their complex-typed counterpart (an
// organisation or goods, one column per component) and protocol 12 that
// exports them with it.
const char *complexFieldSql = R"sql(
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (46, 8, NULL, false, 1, 'Контрагент', 'Контрагент');
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
SELECT 12, 'Выгрузка поставок', 'ВЫГП', false, true, xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 1;
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (12, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (112, 'Поставки', 12, 8, 8, true, true, false, true),
    (113, 'Организации', 12, 2, 2, false, true, true, true),
    (114, 'Номенклатура', 12, 1, 1, false, true, true, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (131, 'Наименование', 112, 42, 42, NULL, false, NULL),
    (132, 'Контрагент', 112, 46, 46, NULL, false, NULL),
    (133, 'Наименование', 113, 5, 5, NULL, false, NULL),
    (134, 'Наименование', 114, 1, 1, NULL, false, NULL);
)sql";

// A document of the demo's first delivery kept among the uploads (a large
// object) and protocol 13 that exports the deliveries with the upload and
// its content.
const char *fileFieldSql = R"sql(
INSERT INTO s_content.dict_uploads (id, name, file_oid, file_size)
VALUES (50, 'накладная.txt', lo_from_bytea(0, convert_to('Накладная № 1, 55 мест', 'UTF8')), 36);
UPDATE s_content.dict_deliveries SET document = 50 WHERE id = 1;
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, comment, deletion_mark) VALUES
    (7, 1, 'Загрузки', 'ЗагрузкиСистемный', '', false);
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (43, 8, NULL, false, 1, 'Документ', 'Документ'),
    (44, 7, NULL, false, 1, 'Наименование', 'Наименование'),
    (45, 7, NULL, false, 1, 'ПутьКФайлу', 'ПутьКФайлу');
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
SELECT 13, 'Выгрузка документов', 'ВЫГД', false, true, xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 1;
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (13, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (115, 'Поставки', 13, 8, 8, true, true, false, true),
    (116, 'Загрузки', 13, 7, 7, false, true, true, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (141, 'Наименование', 115, 42, 42, NULL, false, NULL),
    (142, 'Документ', 115, 43, 43, 116, false, NULL),
    (143, 'Наименование', 116, 44, 44, NULL, false, NULL),
    (144, 'ПутьКФайлу', 116, 45, 45, NULL, false, NULL);
)sql";

// The objects (the file's content element) of one export of the queries to
// a device and of the same export to a string, in pages of pageSize.
void exportOnDeviceAndString(const QVariantList &queries, const QVariantMap &options, int pageSize,
                             QByteArray &onDevice, QByteArray &onString)
{
    QVariantMap parameters = options;
    parameters.insert(QStringLiteral("uploadPackageSize"), pageSize);
    parameters.insert(QStringLiteral("addRulesInFile"), false);
    const QVariantMap params{{QStringLiteral("autoGenerate"), true}, {QStringLiteral("parameters"), parameters}};
    const auto objectsOf = [](const QByteArray &xml) {
        const int start = xml.indexOf("<content>");
        const int end = xml.lastIndexOf("</content>");
        return start < 0 || end < start ? QByteArray() : xml.mid(start, end - start).trimmed();
    };
    QByteArray device;
    {
        QBuffer buffer(&device);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        QVariantMap given = params;
        const int code = objectExchangeData->uploadDataOnQueriesToStream(queries, given, writer, nullptr);
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getLastError()));
    }
    QString text;
    {
        QXmlStreamWriter writer(&text);
        QVariantMap given = params;
        const int code = objectExchangeData->uploadDataOnQueriesToStream(queries, given, writer, nullptr);
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getLastError()));
    }
    onDevice = objectsOf(device);
    onString = objectsOf(text.toUtf8());
}

} // namespace

class TestExchangeExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void version21ByProtocol();
    void version20LinksComeFirst();
    void textFormMatchesTheStream();
    void pagingGivesTheSameObjects();
    void queryPagingGivesTheSameObjects_data();
    void queryPagingGivesTheSameObjects();
    void scanRemembersOnlyWhatLinksNeed_data();
    void scanRemembersOnlyWhatLinksNeed();
    void scanKeepsKeysWhenLinksAskOften();
    void rowsInTheOrderOfTheirViews_data();
    void rowsInTheOrderOfTheirViews();
    void textOfTheRecordsAsQtWritesIt();
    void recordsWrittenAsTextEqualQtsWriter_data();
    void recordsWrittenAsTextEqualQtsWriter();
    void cellsWrittenFromTheAnswersTextEqualTheirValues_data();
    void cellsWrittenFromTheAnswersTextEqualTheirValues();
    void refusedWriteStopsTheExport();
    void failedPropertyStopsThePageOnce();
    void aScriptThatFailsFailsTheExport_data();
    void aScriptThatFailsFailsTheExport();
    void fileWrittenByItsThreadAsABufferIs();
    void queryHelpers();
    void cancelKeepsTheCallersText();
    void virtualPartByProtocol();
    void virtualPartOfLinkedRecords_data();
    void virtualPartOfLinkedRecords();
    void upLevelPass_data();
    void upLevelPass();
    void attributeEntityOfItsClassifier();
    void classifierPositionsKeepToTheirClassifier_data();
    void classifierPositionsKeepToTheirClassifier();
    void complexFieldByProtocol();
    void headerValuesTravelWhole();
    void contentTableOfAComplexField();
    void fileFieldByProtocol();
    void anAttachmentThatCannotBeHadFailsTheExport_data();
    void anAttachmentThatCannotBeHadFailsTheExport();
    void aChainOfLinksTooDeepIsRefused_data();
    void aChainOfLinksTooDeepIsRefused();

private:
    QByteArray exportToStream(Rules *rules, const QVariantMap &params, int *code);
    // The stream export of queries with rules generated on demand, in pages
    // of that size (0: none).
    QByteArray exportQueries(const QVariantList &queries, int pageSize, int *code);
    // Writes the document into the directory and has xmllint check it
    // against the protocol's schema.
    bool lintFile(const QByteArray &xml, const QString &name, QString *output);
    // Adds the fixture to the database, reloads the metadata and the type
    // cache, exports the protocol and has xmllint check the document; the
    // content element, or a null one with the reason in *error.
    QDomElement exportFixture(const char *fixture, qulonglong protocol, const QString &name, QString *error);
    QDomDocument fixtureDocument;
    zvtest::TestDatabase db{QStringLiteral("zvexport")};
    QTemporaryDir dir;
    QString schemaPath;
};

void TestExchangeExport::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql), &error), qPrintable(error));
    createExchangeData();
    schemaPath = dir.filePath(QStringLiteral("protocol.xsd"));
    QFile schema(schemaPath);
    QVERIFY(schema.open(QIODevice::WriteOnly));
    schema.write(db.query(QStringLiteral("SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = 10"))
                     .join(QLatin1Char('\n'))
                     .toUtf8());
}

QByteArray TestExchangeExport::exportToStream(Rules *rules, const QVariantMap &params, int *code)
{
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    *code = objectExchangeData->uploadDataOnProtocolToStream(rules, params, writer, true);
    return xml;
}

QByteArray TestExchangeExport::exportQueries(const QVariantList &queries, int pageSize, int *code)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QVariantMap params{{QStringLiteral("autoGenerate"), true},
                       {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("uploadPackageSize"), pageSize},
                                                                  {QStringLiteral("addRulesInFile"), false}}}};
    *code = objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr);
    return bytes;
}

bool TestExchangeExport::lintFile(const QByteArray &xml, const QString &name, QString *output)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return false;
    file.close();
    return lint(path, schemaPath, output);
}

QDomElement TestExchangeExport::exportFixture(const char *fixture, qulonglong protocol, const QString &name,
                                              QString *error)
{
    if (!db.runSql(QString::fromUtf8(deliveriesEntitySql) + QString::fromUtf8(fixture), error)
        || !zvtest::openObjectDataDatabase(db.name(), error))
        return QDomElement();
    objectExchangeData->init();
    QByteArray xml;
    {
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        if (objectExchangeData->uploadDataOnProtocolToStream(protocol, QVariantMap(), writer) != 0) {
            *error = objectExchangeData->getAllErrorsExchange();
            return QDomElement();
        }
    }
    if (!lintFile(xml, name, error)) {
        *error += QString::fromUtf8(xml);
        return QDomElement();
    }
    if (!fixtureDocument.setContent(xml, error))
        return QDomElement();
    return fixtureDocument.documentElement().firstChildElement(QStringLiteral("content"));
}

void TestExchangeExport::version21ByProtocol()
{
    QByteArray xml;
    {
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        const int code = objectExchangeData->uploadDataOnProtocolToStream(
            10, {{QStringLiteral("packageInfo"), QVariantMap{{QStringLiteral("sender"), QStringLiteral("A")},
                                                             {QStringLiteral("dropped"), QStringLiteral("x")}}}},
            writer);
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    }
    QString output;
    QVERIFY2(lintFile(xml, QStringLiteral("export21.xml"), &output), qPrintable(output));

    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.attribute(QStringLiteral("hash2")), QStringLiteral("############################hash"));
    QVERIFY(!root.hasAttribute(QStringLiteral("hash")));
    // The header from the protocol's package information, in its order,
    // with the caller's value; names it does not list are dropped.
    const QDomElement header = root.firstChildElement(QStringLiteral("packageInfo"));
    QCOMPARE(header.firstChildElement().tagName(), QStringLiteral("versionRules"));
    QCOMPARE(header.firstChildElement(QStringLiteral("sender")).text(), QStringLiteral("A"));
    QVERIFY(header.firstChildElement(QStringLiteral("dropped")).isNull());
    // Stream form: the rules after the content.
    QCOMPARE(root.lastChildElement().tagName(), QStringLiteral("rules"));

    const QDomElement content = root.firstChildElement(QStringLiteral("content"));
    QStringList tags;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    // The organization and the goods reached from the order come first; the
    // goods' own query then writes nothing again.
    QCOMPARE(tags, (QStringList{QStringLiteral("Организации"), QStringLiteral("Номенклатура"),
                                QStringLiteral("Номенклатура"), QStringLiteral("Номенклатура"),
                                QStringLiteral("Заказы")}));
    const QDomElement order = content.lastChildElement(QStringLiteral("Заказы"));
    QCOMPARE(order.firstChildElement(QStringLiteral("Номер")).text(), QStringLiteral("З-0001"));
    const QDomElement lines = order.firstChildElement(QStringLiteral("СтрокиЗаказа"));
    QCOMPARE(lines.elementsByTagName(QStringLiteral("record")).size(), 2);
    const QString goodsUuid =
        db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 2")).value(0);
    QCOMPARE(lines.firstChildElement(QStringLiteral("record")).firstChildElement(QStringLiteral("Номенклатура")).text(),
             goodsUuid);

    // The rules section reads back as the protocol's rules.
    QXmlStreamReader reader(xml);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> read(ExchangeData::getRulesExchangeOnXML(reader, info));
    QCOMPARE(read->rules.keys(), (QStringList{QStringLiteral("Заказы"), QStringLiteral("Номенклатура"),
                                              QStringLiteral("Организации")}));
    QVERIFY(read->rules.value(QStringLiteral("Заказы"))->properties.value(QStringLiteral("СтрокиЗаказа")).isGroup);
    QCOMPARE(info.value(QStringLiteral("sender")).toString(), QStringLiteral("A"));
}

void TestExchangeExport::version20LinksComeFirst()
{
    Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(10);
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.0");
    int code = 0;
    const QByteArray xml = exportToStream(rules, QVariantMap(), &code);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QString output;
    QVERIFY2(lintFile(xml, QStringLiteral("export20.xml"), &output), qPrintable(output));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QList<Written> objects = objectsOf20(document);
    QCOMPARE(objects.size(), 5);
    QSet<QString> seen;
    for (const Written &object : objects) {
        QVERIFY2(!object.uuid.isEmpty(), qPrintable(object.rule));
        QVERIFY2(!seen.contains(object.uuid), qPrintable(object.uuid)); // once each
        for (const QString &link : object.links)
            QVERIFY2(seen.contains(link), qPrintable(object.rule + " -> " + link)); // referenced objects first
        seen.insert(object.uuid);
    }
    // Table-part rows are in a group of the order.
    const QDomNodeList groups =
        document.documentElement().firstChildElement(QStringLiteral("content")).elementsByTagName(QStringLiteral("group"));
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.at(0).toElement().attribute(QStringLiteral("name")), QStringLiteral("СтрокиЗаказа"));
    QCOMPARE(groups.at(0).toElement().elementsByTagName(QStringLiteral("record")).size(), 2);
}

void TestExchangeExport::textFormMatchesTheStream()
{
    QString text;
    const int code = objectExchangeData->uploadDataOnProtocolToString(10, QVariantMap(), text);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QDomDocument textDocument;
    QVERIFY(textDocument.setContent(text));
    const QDomElement root = textDocument.documentElement();
    // Text form: the digest in "hash", the rules before the content.
    const QString hash = root.attribute(QStringLiteral("hash"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hash).hasMatch());
    QVERIFY(!text.contains(QStringLiteral("##hash##")));
    QByteArray bytes = text.toUtf8();
    QVERIFY(ExchangeData::checkHashSum(bytes, hash, QStringLiteral("##hash##")));
    QByteArray tampered = text.toUtf8().replace("З-0001", "З-0002");
    QVERIFY(!ExchangeData::checkHashSum(tampered, hash, QStringLiteral("##hash##")));
    QCOMPARE(root.firstChildElement(QStringLiteral("rules")).nextSiblingElement().tagName(), QStringLiteral("content"));

    Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(10);
    int streamCode = 0;
    const QByteArray stream = exportToStream(rules, QVariantMap(), &streamCode);
    QCOMPARE(streamCode, 0);
    QDomDocument streamDocument;
    QVERIFY(streamDocument.setContent(stream));
    QCOMPARE(textOf(root.firstChildElement(QStringLiteral("content"))),
             textOf(streamDocument.documentElement().firstChildElement(QStringLiteral("content"))));
}

void TestExchangeExport::pagingGivesTheSameObjects()
{
    Rules *whole = objectExchangeData->getRulesExchangeOnProtocols(10);
    int code = 0;
    const QByteArray unpaged = exportToStream(whole, QVariantMap(), &code);
    QCOMPARE(code, 0);
    Rules *paged = objectExchangeData->getRulesExchangeOnProtocols(10);
    const QByteArray onePerPage = exportToStream(
        paged, {{QStringLiteral("parameters"), QVariantMap{{QStringLiteral("uploadPackageSize"), 1}}}}, &code);
    QCOMPARE(code, 0);
    QDomDocument first, second;
    QVERIFY(first.setContent(unpaged));
    QVERIFY(second.setContent(onePerPage));
    QCOMPARE(textOf(first.documentElement().firstChildElement(QStringLiteral("content"))),
             textOf(second.documentElement().firstChildElement(QStringLiteral("content"))));
}

// Pages of a query follow the key of their last row when the query is in
// the order of its table's "Код" (or in none), else by OFFSET: both give
// the objects of the unpaged export.
void TestExchangeExport::queryPagingGivesTheSameObjects_data()
{
    QTest::addColumn<QString>("query");
    const QString select = QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                          "Номенклатура.Цена FROM Справочник.Номенклатура AS Номенклатура ");
    QTest::newRow("by key") << select + QStringLiteral("ORDER BY Номенклатура.Код");
    QTest::newRow("no order") << select;
    QTest::newRow("condition") << select + QStringLiteral("WHERE Номенклатура.Цена > 0 ORDER BY Номенклатура.Код");
    QTest::newRow("disjunction, by offset")
        << select + QStringLiteral("WHERE Номенклатура.Цена > 100 OR Номенклатура.Код < 3 ORDER BY Номенклатура.Код");
    QTest::newRow("other order, by offset") << select + QStringLiteral("ORDER BY Номенклатура.Наименование DESC");
    // A record links to a later one of its table, exported on the spot:
    // the next page still starts after the page's own last row.
    QTest::newRow("a link to a later record")
        << QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, Номенклатура.ИдентификаторРодительскойЗаписи "
                          "FROM Справочник.Номенклатура AS Номенклатура ORDER BY Номенклатура.Код");
    QTest::newRow("no key column, by offset")
        << QStringLiteral("SELECT Номенклатура.УУИД, Номенклатура.Наименование FROM Справочник.Номенклатура AS "
                          "Номенклатура ORDER BY Номенклатура.Код");
}

void TestExchangeExport::queryPagingGivesTheSameObjects()
{
    QFETCH(QString, query);
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, is_group) VALUES "
                                     "(106, 'Поздняя группа', NULL, true), (104, 'Ранний', 106, false), "
                                     "(105, 'Средний', NULL, false)")));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (104, 105, 106)"));
    });
    const QVariantList queries{QVariantMap{{QStringLiteral("rule"), QStringLiteral("Номенклатура")},
                                           {QStringLiteral("query"), query}}};
    auto run = [&](int pageSize, int *code) { return exportQueries(queries, pageSize, code); };
    int code = -1;
    const QByteArray whole = run(0, &code);
    QCOMPARE(code, 0);
    for (int pageSize : {1, 2}) {
        const QByteArray paged = run(pageSize, &code);
        QCOMPARE(code, 0);
        QDomDocument first, second;
        QVERIFY(first.setContent(whole));
        QVERIFY(second.setContent(paged));
        // The same objects, each once (a linked object is written when it
        // is first met, which depends on the page size).
        auto objectsOf = [](const QDomDocument &document) {
            QStringList objects;
            const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
            for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                objects.append(textOf(e));
            objects.sort();
            return objects;
        };
        const QStringList objects = objectsOf(first);
        QVERIFY(objects.size() >= 2);
        QCOMPARE(objectsOf(second), objects);
        QCOMPARE(QSet<QString>(objects.cbegin(), objects.cend()).size(), objects.size());
    }
}

// The rows of a page are read without their display columns where that
// gives the same rows in the same order: a query ordered by a link field
// (by name or position) is in the order of the linked records' names, so
// its rows keep their display columns; ordered by the key they go without.
// Either way each link is written as the linked record's uuid, the linked
// record before its referrer (the names: the rows of the query in their
// order).
void TestExchangeExport::rowsInTheOrderOfTheirViews_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names");
    const QStringList byView{"Ребёнок А", "Ребёнок Б"};
    const QStringList byKey{"Ребёнок Б", "Ребёнок А"};
    QTest::newRow("by the link") << QStringLiteral("Номенклатура.ИдентификаторРодительскойЗаписи") << byView;
    QTest::newRow("by the link, descending") << QStringLiteral("Номенклатура.ИдентификаторРодительскойЗаписи DESC") << byKey;
    QTest::newRow("by the link's position") << QStringLiteral("4") << byView;
    QTest::newRow("by the key") << QStringLiteral("Номенклатура.Код") << byKey;
    QTest::newRow("by the key, descending") << QStringLiteral("Номенклатура.Код DESC") << byView;
}

void TestExchangeExport::rowsInTheOrderOfTheirViews()
{
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    // The group named first in the alphabet has the greater id.
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, is_group, price) VALUES "
                                     "(301, 'Б-группа', NULL, true, NULL), (302, 'А-группа', NULL, true, NULL), "
                                     "(303, 'Ребёнок Б', 301, false, 2.5), (304, 'Ребёнок А', 302, false, 10)")));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (303, 304); "
                                 "DELETE FROM s_content.dict_goods WHERE id IN (301, 302)"));
    });
    QHash<QString, QString> nameOf; // uuid -> name
    for (const QString &row :
         db.query(QStringLiteral("SELECT uuid || '|' || name FROM s_content.dict_goods WHERE id BETWEEN 301 AND 304")))
        nameOf.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"),
         QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, Номенклатура.ИдентификаторРодительскойЗаписи, "
                        "Номенклатура.Цена FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код IN "
                        "(303, 304) ORDER BY %1")
             .arg(order)}}};
    for (const int pageSize : {0, 1}) {
        int code = -1;
        const QByteArray bytes = exportQueries(queries, pageSize, &code);
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
        QStringList written;
        QStringList rows;
        QHash<QString, QString> parentOf;
        QHash<QString, QString> priceOf;
        for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString name = nameOf.value(e.firstChildElement(QStringLiteral("УУИД")).text());
            const QString parent = nameOf.value(e.firstChildElement(QStringLiteral("ИдентификаторРодительскойЗаписи")).text());
            QVERIFY2(parent.isEmpty() || written.contains(parent), qPrintable(name));
            written.append(name);
            if (!parent.isEmpty())
                rows.append(name);
            parentOf.insert(name, parent);
            priceOf.insert(name, e.firstChildElement(QStringLiteral("Цена")).text());
        }
        QCOMPARE(written.size(), 4);
        QCOMPARE(rows, names);
        QCOMPARE(parentOf.value(QStringLiteral("Ребёнок А")), QStringLiteral("А-группа"));
        QCOMPARE(parentOf.value(QStringLiteral("Ребёнок Б")), QStringLiteral("Б-группа"));
        QCOMPARE(priceOf.value(QStringLiteral("Ребёнок Б")), QStringLiteral("2.5"));
        QCOMPARE(priceOf.value(QStringLiteral("Ребёнок А")), QStringLiteral("10"));
    }
}

// A scan in key order forgets the rows it passed: links back to them (from
// the cache or read again with the cache off), links ahead and links to a
// row outside the scan's condition still give every object once, after
// the object it links to, with the linked object's uuid.
void TestExchangeExport::scanRemembersOnlyWhatLinksNeed_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("keyCache");
    QTest::newRow("unpaged") << 0 << 10000;
    QTest::newRow("pages of 1") << 1 << 10000;
    QTest::newRow("pages of 1, no key cache") << 1 << 0;
    QTest::newRow("pages of 3, no key cache") << 3 << 0;
}

void TestExchangeExport::scanRemembersOnlyWhatLinksNeed()
{
    QFETCH(int, pageSize);
    QFETCH(int, keyCache);
    // 200 is outside the query's condition; 202 and 204 link back to 201,
    // 203 ahead to 205, 209 and 210 to 200, 211 to itself.
    QVERIFY(db.runSql(QStringLiteral(
        "INSERT INTO s_content.dict_goods (id, name, parent, is_group) VALUES "
        "(200, 'Вне', NULL, true), (201, 'Г1', NULL, true), (205, 'Г2', NULL, true), (202, 'А', 201, false), "
        "(203, 'Б', 205, false), (204, 'В', 201, false), (206, 'Д', NULL, false), (207, 'Е', 205, false), "
        "(208, 'Ж', 202, false), (209, 'З', 200, false), (210, 'И', 200, false), (211, 'К', NULL, true); "
        "UPDATE s_content.dict_goods SET parent = 211 WHERE id = 211")));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET parent = NULL WHERE id BETWEEN 200 AND 211; "
                                 "DELETE FROM s_content.dict_goods WHERE id BETWEEN 200 AND 211"));
        objectExchangeData->uploadKeyCacheLimit = 10000;
    });
    objectExchangeData->uploadKeyCacheLimit = keyCache;
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"),
         QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, Номенклатура.ИдентификаторРодительскойЗаписи "
                        "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код > 200 ORDER BY "
                        "Номенклатура.Код")}}};
    int code = -1;
    const QByteArray bytes = exportQueries(queries, pageSize, &code);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QHash<QString, QString> uuidOf; // uuid -> name
    for (const QString &row : db.query(QStringLiteral(
             "SELECT uuid || '|' || name FROM s_content.dict_goods WHERE id BETWEEN 200 AND 211")))
        uuidOf.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
    QDomDocument document;
    QVERIFY(document.setContent(bytes));
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    QStringList written;
    QHash<QString, QString> parentOf;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString uuid = e.firstChildElement(QStringLiteral("УУИД")).text();
        const QString parent = e.firstChildElement(QStringLiteral("ИдентификаторРодительскойЗаписи")).text();
        QVERIFY2(!written.contains(uuid), qPrintable(uuidOf.value(uuid))); // once
        if (!parent.isEmpty() && parent != uuid)
            QVERIFY2(written.contains(parent), qPrintable(uuidOf.value(uuid))); // its parent first
        written.append(uuid);
        parentOf.insert(uuidOf.value(uuid), uuidOf.value(parent));
    }
    QStringList names;
    for (const QString &uuid : qAsConst(written))
        names.append(uuidOf.value(uuid));
    names.sort();
    QCOMPARE(names, (QStringList{"А", "Б", "В", "Вне", "Г1", "Г2", "Д", "Е", "Ж", "З", "И", "К"}));
    QCOMPARE(parentOf.value(QStringLiteral("В")), QStringLiteral("Г1"));
    QCOMPARE(parentOf.value(QStringLiteral("Ж")), QStringLiteral("А"));
    QCOMPARE(parentOf.value(QStringLiteral("И")), QStringLiteral("Вне"));
    QCOMPARE(parentOf.value(QStringLiteral("К")), QStringLiteral("К"));
    if (pageSize == 1 && keyCache == 0)
        QVERIFY2(objectExchangeData->uploadRegistryPeak <= 4, qPrintable(QString::number(objectExchangeData->uploadRegistryPeak)));
}

// A chain of goods, each the child of the one before: the scan passes its
// rows without their keys at first, each link then reads its parent's key
// again, until the reads come too often and the scan keeps its keys; every
// object once, after its parent, with the right parent.
void TestExchangeExport::scanKeepsKeysWhenLinksAskOften()
{
    const int rows = 60;
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, is_group) "
                                     "SELECT n, 'Цепь ' || n, CASE WHEN n > 300 THEN n - 1 END, true "
                                     "FROM generate_series(300, %1) n")
                          .arg(300 + rows - 1)));
    auto cleanup = qScopeGuard([this, rows] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET parent = NULL WHERE id BETWEEN 300 AND %1; "
                                 "DELETE FROM s_content.dict_goods WHERE id BETWEEN 300 AND %1")
                      .arg(300 + rows - 1));
    });
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"),
         QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, Номенклатура.ИдентификаторРодительскойЗаписи "
                        "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код >= 300 ORDER BY "
                        "Номенклатура.Код")}}};
    int code = -1;
    const quint64 before = zvdb::statementsSent();
    const QByteArray bytes = exportQueries(queries, 10, &code);
    const quint64 sent = zvdb::statementsSent() - before;
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QHash<QString, QString> nameOf;
    for (const QString &row : db.query(QStringLiteral("SELECT uuid || '|' || name FROM s_content.dict_goods "
                                                      "WHERE id >= 300")))
        nameOf.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
    QDomDocument document;
    QVERIFY(document.setContent(bytes));
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    QStringList written;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = nameOf.value(e.firstChildElement(QStringLiteral("УУИД")).text());
        const QString parent = nameOf.value(e.firstChildElement(QStringLiteral("ИдентификаторРодительскойЗаписи")).text());
        QVERIFY2(!written.contains(name), qPrintable(name));
        const int n = name.section(QLatin1Char(' '), 1).toInt();
        QCOMPARE(parent, n > 300 ? QStringLiteral("Цепь %1").arg(n - 1) : QString());
        if (!parent.isEmpty())
            QVERIFY2(written.contains(parent), qPrintable(name));
        written.append(name);
    }
    QCOMPARE(written.size(), rows);
    // The pages and some reads of passed keys, not one read a row.
    QVERIFY2(sent < quint64(rows / 10 + 1 + 20), qPrintable(QString::number(sent)));
}

// A writer on a device gets the records as text of the export's own; a
// writer on a string gets them from Qt's writer: both read back the same,
// awkward values included (markup characters, quotes, a tab, line breaks,
// a character XML cannot hold: the value goes in Base64 and comes back
// whole, its CR LF and U+0001 with it).
void TestExchangeExport::textOfTheRecordsAsQtWritesIt()
{
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, is_group) VALUES "
                                     "(220, E'<a href=\"x\">&amp;</a>\\t''кавычки''\\r\\nстрока\\u0001', false)")));
    auto cleanup = qScopeGuard([this] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 220")); });
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование "
                                                 "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код = "
                                                 "220")}}};
    int code = -1;
    const QByteArray onDevice = exportQueries(queries, 0, &code);
    QCOMPARE(code, 0);
    QString onString;
    {
        QXmlStreamWriter writer(&onString);
        QVariantMap params{{QStringLiteral("autoGenerate"), true},
                           {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false}}}};
        QCOMPARE(objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr), 0);
    }
    QDomDocument fromDevice, fromString;
    QString error;
    QVERIFY2(fromDevice.setContent(onDevice, &error), qPrintable(error));
    QVERIFY2(fromString.setContent(onString, &error), qPrintable(error));
    const QDomElement record = fromDevice.documentElement()
                                   .firstChildElement(QStringLiteral("content"))
                                   .firstChildElement(QStringLiteral("Номенклатура"));
    const QDomElement name = record.firstChildElement(QStringLiteral("Наименование"));
    QVERIFY(name.hasAttribute(QStringLiteral("base64")));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(name.text().toLatin1())),
             QStringLiteral("<a href=\"x\">&amp;</a>\t'кавычки'\r\nстрока") + QChar(1));
    QCOMPARE(textOf(fromDevice.documentElement().firstChildElement(QStringLiteral("content"))),
             textOf(fromString.documentElement().firstChildElement(QStringLiteral("content"))));
}

void TestExchangeExport::recordsWrittenAsTextEqualQtsWriter_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QVariantMap>("options");
    QTest::newRow("one page") << 0 << QVariantMap();
    QTest::newRow("pages of two, parents exported on the spot") << 2 << QVariantMap();
    QTest::newRow("no empty elements") << 2 << QVariantMap{{QStringLiteral("notUnloadNullElements"), true}};
    QTest::newRow("texts in Base64") << 3 << QVariantMap{{QStringLiteral("stringToBase64"), true}};
    QTest::newRow("link entities") << 2 << QVariantMap{{QStringLiteral("addLinkEntityAttributes"), true}};
}

// A rule without parts and scripts has its records written as text straight
// from the rows (on a device); the same export on a string goes token by
// token through Qt's writer with the objects built. Both give the same
// objects, in the same order, to the byte: links (parents exported where a
// record needs them, before it), empty values, Base64 texts, entities, characters
// of two, three and four bytes in UTF-8.
void TestExchangeExport::recordsWrittenAsTextEqualQtsWriter()
{
    QFETCH(int, pageSize);
    QFETCH(QVariantMap, options);
    QVERIFY(db.runSql(QStringLiteral(
        "INSERT INTO s_content.dict_goods (id, name, is_group, parent, price) VALUES "
        "(230, 'Группа <&>', true, NULL, NULL), (231, E'Товар \\\"кавычки\\\"', false, 230, 0.1), "
        "(232, 'Товар без цены', false, 230, NULL), (233, 'Товар 3', false, 231, -12345.678901), "
        "(234, 'Знаки в два, три и четыре байта: ½ € 😀', false, 230, 2)")));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (234, 233, 232, 231, 230)"));
    });
    // The children first in key order, so that their parents are exported
    // on the spot.
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.ИдентификаторРодительскойЗаписи, Номенклатура.Цена, Номенклатура.ПризнакГруппы "
                                                 "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код "
                                                 "IN (234, 233, 232, 231) ORDER BY Номенклатура.Код DESC")}}};
    QByteArray objects;
    QByteArray objectsOnString;
    exportOnDeviceAndString(queries, options, pageSize, objects, objectsOnString);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(objects.count("<Номенклатура") == 5 || objects.count("<Номенклатура>") == 5);
    QCOMPARE(QString::fromUtf8(objects), QString::fromUtf8(objectsOnString));
    // The parent of 233 (231) is written before it, 230 before 231.
    QVERIFY(objects.indexOf("Товар 3") > objects.indexOf("кавычки") || options.contains("stringToBase64"));
}

void TestExchangeExport::cellsWrittenFromTheAnswersTextEqualTheirValues_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QVariantMap>("options");
    QTest::newRow("one page") << 0 << QVariantMap();
    QTest::newRow("pages of three") << 3 << QVariantMap();
    QTest::newRow("no empty elements") << 3 << QVariantMap{{QStringLiteral("notUnloadNullElements"), true}};
    QTest::newRow("texts in Base64") << 4 << QVariantMap{{QStringLiteral("stringToBase64"), true}};
}

// On a device the cells of rows read in their plain form are written from
// the answer's text (numbers, flags and texts as the server sent them), on a
// string from the values Qt's driver makes of them: the same bytes for the
// texts the writer changes (characters XML cannot hold, marks to escape, a
// byte order mark, non-characters, four-byte characters) and for the
// numbers whose fixed form rounds or that it cannot hold (written from
// their values on both).
void TestExchangeExport::cellsWrittenFromTheAnswersTextEqualTheirValues()
{
    QFETCH(int, pageSize);
    QFETCH(QVariantMap, options);
    // The price column a plain numeric for the while (a domain of two
    // decimals in the demo), so that it
    // holds numbers past the fixed form's range and below its digits.
    const QString priceType = db.query(QStringLiteral(
        "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 's_content.dict_goods'::regclass "
        "AND attname = 'price'")).value(0);
    QVERIFY(!priceType.isEmpty());
    auto restoreType = qScopeGuard([this, priceType] {
        db.runSql(QStringLiteral("ALTER TABLE s_content.dict_goods ALTER COLUMN price TYPE %1").arg(priceType));
    });
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("ALTER TABLE s_content.dict_goods ALTER COLUMN price TYPE numeric"), &error),
             qPrintable(error));
    QVERIFY2(db.runSql(QStringLiteral(
        "INSERT INTO s_content.dict_goods (id, name, is_group, price) VALUES "
        "(240, E'управляющие \\u0001\\u001f и \\t\\r\\n остаются', false, 0), "
        "(241, E'\\uFEFFс меткой порядка', true, 1e-20), "
        "(242, E'концы \\uFFFE\\uFFFF и \\uFDD0, 😀 <&>\"''', false, -1e-20), "
        "(243, '', false, 999999999999999.9), (244, NULL, NULL, 1e15), "
        "(245, 'не число', false, 'NaN'), (246, E'a\\u007fb', false, 123456789012.123456789)"), &error), qPrintable(error));
    auto cleanup = qScopeGuard(
        [this] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id BETWEEN 240 AND 246")); });
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.Цена, Номенклатура.ПризнакГруппы "
                                                 "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код >= 240 "
                                                 "AND Номенклатура.Код <= 246 ORDER BY Номенклатура.Код")}}};
    QByteArray objects;
    QByteArray objectsOnString;
    exportOnDeviceAndString(queries, options, pageSize, objects, objectsOnString);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(objects.count("<Номенклатура>"), 7);
    QCOMPARE(QString::fromUtf8(objects), QString::fromUtf8(objectsOnString));
    if (options.isEmpty()) {
        // The texts and numbers as the writer makes them (Qt's driver takes
        // a byte order mark at the start of a text away).
        // A text XML cannot carry as it is (control characters, a CR,
        // U+FFFE and U+FFFF) goes in Base64, whole.
        const auto inBase64 = [](const QString &text) {
            return QByteArray("<Наименование base64=\"\">") + text.toUtf8().toBase64() + "</Наименование>";
        };
        const QList<QByteArray> expectedTexts{
            inBase64(QStringLiteral("управляющие ") + QChar(1) + QChar(0x1f) + QStringLiteral(" и \t\r\n остаются")),
            // The fewest digits that read back as the number: with fifteen
            // decimals 1e-20 went out as 0.
            "<Цена>0.00000000000000000001</Цена>", "<Цена>-0.00000000000000000001</Цена>",
            "<ПризнакГруппы>true</ПризнакГруппы>", "<Наименование>с меткой порядка</Наименование>",
            inBase64(QStringLiteral("концы ") + QChar(0xfffe) + QChar(0xffff) + QStringLiteral(" и ") + QChar(0xfdd0)
                     + QStringLiteral(", 😀 <&>\"'")),
            "<Цена>999999999999999.9</Цена>", "<Цена>1000000000000000</Цена>", "<ПризнакГруппы></ПризнакГруппы>",
            "<Цена>123456789012.12346</Цена>", "<Наименование>a\x7f" "b</Наименование>"};
        for (const QByteArray &expected : expectedTexts)
            QVERIFY2(objects.contains(expected), expected.constData());
    }
}

// A device that takes the first bytes and refuses the rest.
class RefusingDevice : public QIODevice
{
public:
    explicit RefusingDevice(qint64 accepted) : m_left(accepted) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > m_left) {
            setErrorString(QStringLiteral("диск заполнен"));
            return -1;
        }
        m_left -= size;
        return size;
    }

private:
    qint64 m_left;
};

// A file the device stops taking is not an export done: the export stops
// at the page it could not write, with the device's reason.
void TestExchangeExport::refusedWriteStopsTheExport()
{
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование "
                                                 "FROM Справочник.Номенклатура AS Номенклатура ORDER BY Номенклатура.Код")}}};
    const auto exportTo = [&queries](qint64 accepted) {
        RefusingDevice device(accepted);
        QXmlStreamWriter writer(&device);
        QVariantMap params{{QStringLiteral("autoGenerate"), true},
                           {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false},
                                                                      {QStringLiteral("uploadPackageSize"), 1}}}};
        return objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr);
    };
    QCOMPARE(exportTo(600), 32);
    QVERIFY2(objectExchangeData->getLastError().contains(QStringLiteral("диск заполнен")),
             qPrintable(objectExchangeData->getLastError()));
    // Taken whole, the same export is done.
    QCOMPARE(exportTo(1 << 20), 0);
}

// A property that cannot be made on a later row of a page (its link names
// no rule) ends the export with its error; the objects the page had built
// for the earlier rows are dropped once, and nothing of the page is written.
void TestExchangeExport::failedPropertyStopsThePageOnce()
{
    for (const QString &version : {QStringLiteral("2.0"), QStringLiteral("2.1")}) {
        Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(10);
        QVERIFY(rules);
        rules->versionRules = version;
        for (ExchangeData::RuleExchange *rule : qAsConst(rules->rules))
            rule->isRuleUpload = rule->name == QStringLiteral("Номенклатура");
        ExchangeData::RuleExchange *goods = rules->rules.value(QStringLiteral("Номенклатура"));
        QVERIFY(goods && goods->properties.contains(QStringLiteral("Родитель")));
        // The group "Продукты" (no parent) comes first, "Чай чёрный" (its
        // parent the group) second.
        goods->properties[QStringLiteral("Родитель")].ruleSync = QStringLiteral("НетТакогоПравила");
        // A script before the object keeps version 2.1 on the objects' road.
        goods->scriptBeforeUnload = QStringLiteral("var x = 1;");
        int code = 0;
        const QByteArray xml = exportToStream(rules, QVariantMap(), &code);
        QVERIFY2(code != 0, qPrintable(version));
        QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(
                     QStringLiteral("Не найдено правило обмена НетТакогоПравила (field: Родитель)")),
                 qPrintable(objectExchangeData->getAllErrorsExchange()));
        QVERIFY2(!xml.contains("Продукты"), xml.constData());
    }
}

// A script of the rules that ends in an exception (an object's script
// before or after its object, the set's script before the export, the
// script that makes the whole export) fails the export with the
// exception's text: the objects went out as the failed script left them,
// or the whole export did nothing, told as success.
void TestExchangeExport::aScriptThatFailsFailsTheExport_data()
{
    QTest::addColumn<QString>("objectBefore");
    QTest::addColumn<QString>("objectAfter");
    QTest::addColumn<QString>("setBefore");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    const QString thrown = QStringLiteral("throw new Error('сбой');");
    QTest::newRow("an object's script before it") << thrown << QString() << QString() << QString() << 38
                                                  << "Ошибка выполнения скрипта Номенклатура: Error: сбой";
    QTest::newRow("an object's script after it") << QString() << thrown << QString() << QString() << 38
                                                 << "Ошибка выполнения скрипта Номенклатура: Error: сбой";
    QTest::newRow("the set's script before") << QString() << QString() << thrown << QString() << 38
                                             << "Ошибка выполнения скрипта Error: сбой";
    // As the script's own abort: 32.
    QTest::newRow("the script of the whole export") << QString() << QString() << QString() << thrown << 32
                                                    << "Ошибка выгрузки объекта Error: сбой";
}

void TestExchangeExport::aScriptThatFailsFailsTheExport()
{
    QFETCH(QString, objectBefore);
    QFETCH(QString, objectAfter);
    QFETCH(QString, setBefore);
    QFETCH(QString, whole);
    QFETCH(int, code);
    QFETCH(QString, error);
    Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(10);
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    for (ExchangeData::RuleExchange *rule : qAsConst(rules->rules))
        rule->isRuleUpload = rule->name == QStringLiteral("Номенклатура");
    ExchangeData::RuleExchange *goods = rules->rules.value(QStringLiteral("Номенклатура"));
    QVERIFY(goods);
    goods->scriptBeforeUnload = objectBefore;
    goods->scriptAfterUnload = objectAfter;
    rules->scriptBeforeUnload = setBefore;
    rules->scriptUploadData = whole;
    int answer = 0;
    exportToStream(rules, QVariantMap(), &answer);
    QCOMPARE(answer, code);
    QCOMPARE(objectExchangeData->getLastError(), error);
}

// A file is written by the export's own thread in blocks, any other device
// on the caller's thread: the same objects to the byte, pages of records
// larger than a block and linked objects written between them; a file
// that refuses its writes stops the export as any device does.
void TestExchangeExport::fileWrittenByItsThreadAsABufferIs()
{
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) "
                                     "SELECT n, 'Партия ' || n || repeat(' имя', 10), NULL, n * 0.25, false "
                                     "FROM generate_series(10000, 15999) n; "
                                     "UPDATE s_content.dict_goods SET parent = id + 1 WHERE id BETWEEN 10000 AND 15998 "
                                     "AND id % 500 = 0"), &error), qPrintable(error));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET parent = NULL WHERE id BETWEEN 10000 AND 15999; "
                                 "DELETE FROM s_content.dict_goods WHERE id BETWEEN 10000 AND 15999"));
    });
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.ИдентификаторРодительскойЗаписи, Номенклатура.Цена FROM "
                                                 "Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код >= 10000 "
                                                 "ORDER BY Номенклатура.Код")}}};
    const auto exportTo = [&queries](QIODevice *device) {
        QXmlStreamWriter writer(device);
        QVariantMap params{{QStringLiteral("autoGenerate"), true},
                           {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false},
                                                                      {QStringLiteral("uploadPackageSize"), 2500}}}};
        return objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr);
    };
    const auto objectsOf = [](const QByteArray &xml) {
        const int start = xml.indexOf("<content>");
        const int end = xml.lastIndexOf("</content>");
        return start < 0 || end < start ? QByteArray() : xml.mid(start, end - start);
    };
    QByteArray buffered;
    {
        QBuffer buffer(&buffered);
        buffer.open(QIODevice::WriteOnly);
        QCOMPARE(exportTo(&buffer), 0);
    }
    QFile file(dir.filePath(QStringLiteral("threaded.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(exportTo(&file), 0);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(buffered.size() > (2 << 20));
    QCOMPARE(objectsOf(written).count("<Номенклатура>"), 6000);
    QVERIFY(objectsOf(written) == objectsOf(buffered));
    QVERIFY(written.endsWith("</root>\n") || written.trimmed().endsWith("</root>"));
    // No room on the device: the export says so.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("no /dev/full");
    QCOMPARE(exportTo(&full), 32);
}

void TestExchangeExport::queryHelpers()
{
    const QString many = objectExchangeData->getTextQueryForObject(QStringLiteral("Справочник.Склады"),
                                                                   QStringLiteral("Код"), QStringList{"1", "2"});
    QVERIFY2(many.startsWith(QStringLiteral("SELECT ttable.")), qPrintable(many));
    QVERIFY(many.endsWith(QStringLiteral("WHERE ttable.Код IN(1,2) ORDER BY ttable.Код")));
    QVERIFY(objectExchangeData->getTextQueryForObject(QStringLiteral("Склады"), QString(), qulonglong(1)).isEmpty());
    QVERIFY(objectExchangeData->getTextQueryForObject(QStringLiteral("Нет"), QStringLiteral("Код"), qulonglong(1)).isEmpty());

    // One table's records as a complete text, rules generated on demand.
    QString text;
    const int code = objectExchangeData->uploadDataOnObjectInfoToString(
        QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 1004),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")), QStringList(),
        {{QStringLiteral("autoGenerate"), true}}, text, nullptr);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QVERIFY2(text.contains(QStringLiteral("Основной склад")), qPrintable(text));

    // The given conditions all hold, an OR in one of them included: joined
    // bare, the first's OR let the first store past the second condition.
    QString narrowed;
    const int narrowedCode = objectExchangeData->uploadDataOnObjectInfoToString(
        QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 1004),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")),
        QStringList{QStringLiteral("Склады.Код = 1 OR Склады.Код = 2"), QStringLiteral("Склады.Код = 2")},
        {{QStringLiteral("autoGenerate"), true}}, narrowed, nullptr);
    QVERIFY2(narrowedCode == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QVERIFY2(narrowed.contains(QStringLiteral("Склад №2")), qPrintable(narrowed));
    QVERIFY2(!narrowed.contains(QStringLiteral("Основной склад")), qPrintable(narrowed));
}

void TestExchangeExport::cancelKeepsTheCallersText()
{
    // The user stops the export in the wait dialog after a few steps.
    int steps = 0;
    const QMetaObject::Connection connection = connect(
        systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
        [&steps](qlonglong, bool *isRunning, bool) {
            if (++steps > 3)
                *isRunning = false;
        },
        Qt::DirectConnection);
    QString text = QStringLiteral("unchanged");
    const int code = objectExchangeData->uploadDataOnProtocolToString(10, QVariantMap(), text);
    disconnect(connection);
    QVERIFY2(steps > 3, "the export has no cancellation point");
    QCOMPARE(code, 33);
    QCOMPARE(text, QStringLiteral("unchanged"));
    QCOMPARE(objectExchangeData->getLastError(), QStringLiteral("Обработка прервана пользователем "));
}

void TestExchangeExport::virtualPartByProtocol()
{
    QString error;
    const QDomElement content = exportFixture(virtualPartSql, 11, QStringLiteral("virtualpart.xml"), &error);
    QVERIFY2(!content.isNull(), qPrintable(error));
    // Every goods with the delivery lines that name it (none for the group).
    QMap<QString, QStringList> quantities;
    for (QDomElement goods = content.firstChildElement(QStringLiteral("Номенклатура")); !goods.isNull();
         goods = goods.nextSiblingElement(QStringLiteral("Номенклатура"))) {
        QStringList &list = quantities[goods.firstChildElement(QStringLiteral("Наименование")).text()];
        const QDomNodeList records = goods.firstChildElement(QStringLiteral("ПоставкиНоменклатуры"))
                                         .elementsByTagName(QStringLiteral("record"));
        for (int i = 0; i < records.size(); ++i)
            list.append(records.at(i).firstChildElement(QStringLiteral("Количество")).text());
        list.sort();
    }
    const QStringList names =
        db.query(QStringLiteral("SELECT name FROM s_content.dict_goods ORDER BY id"));
    QCOMPARE(names.size(), 3);
    QCOMPARE(quantities.size(), 3);
    QVERIFY(quantities.value(names.at(0)).isEmpty());
    QCOMPARE(quantities.value(names.at(1)), QStringList{QStringLiteral("50")});
    QCOMPARE(quantities.value(names.at(2)), (QStringList{QStringLiteral("5"), QStringLiteral("7")}));
}

void TestExchangeExport::virtualPartOfLinkedRecords_data()
{
    QTest::addColumn<QString>("queryUpload");
    QTest::newRow("the linked rule's table") << QString();
    // The rows' own query may name the owner by the bound :linkFieldId.
    QTest::newRow("the linked rule's query")
        << QStringLiteral("SELECT Строки.Код, Строки.УУИД, Строки.Количество, Строки.Номенклатура FROM "
                          "ТабличнаяЧасть.СтрокиПоставки AS Строки WHERE Строки.Номенклатура = :linkFieldId");
}

void TestExchangeExport::virtualPartOfLinkedRecords()
{
    // The goods with the delivery lines that name them as records of a rule
    // of their own (a group with "ruleSync"): one query per goods, each
    // line with its uuid (its rule finds it by uuid, no field rule names
    // it) and the quantity, which also goes as an attribute of its own
    // element ("Атрибут" of "Количество").
    QFETCH(QString, queryUpload);
    const auto makeRules = [&queryUpload]() {
        auto *rules = new Rules(false);
        rules->versionRules = QStringLiteral("2.1");
        rules->addRulesInFile = false;
        auto *goods = new ExchangeData::RuleExchange(QStringLiteral("Номенклатура"), QStringLiteral("Номенклатура"));
        goods->properties.insert(QStringLiteral("Наименование"),
                                 ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"), QStringLiteral("Наименование"),
                                                                    QStringLiteral("Наименование"), QString(), QString(),
                                                                    QString(), 10, false, false));
        ExchangeData::PropertyRuleExchange group(QStringLiteral("Строки"), QString(), QString(), QString(), QString(),
                                                 QStringLiteral("СтрокиТовара"), 20, true, false);
        group.nameFieldlink = QStringLiteral("Номенклатура");
        goods->properties.insert(group.name, group);
        auto *lines = new ExchangeData::RuleExchange(QStringLiteral("СтрокиТовара"), QStringLiteral("СтрокиПоставки"));
        lines->queryUpload = queryUpload;
        lines->properties.insert(QStringLiteral("Количество"),
                                 ExchangeData::PropertyRuleExchange(QStringLiteral("Количество"), QStringLiteral("Количество"),
                                                                    QStringLiteral("Количество"), QString(), QString(),
                                                                    QString(), 10, false, false));
        ExchangeData::PropertyRuleExchange mark(QStringLiteral("Метка"), QStringLiteral("Количество"),
                                                QStringLiteral("Количество"), QString(), QStringLiteral("Атрибут"), QString(),
                                                20, false, false);
        mark.nameFieldlink = QStringLiteral("Количество");
        lines->properties.insert(mark.name, mark);
        rules->rules.insert(goods->name, goods);
        rules->rules.insert(lines->name, lines);
        return rules;
    };
    QVariantMap params{{QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false}}}};
    QByteArray xml;
    {
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        const QVariantList queries{QVariantMap{
            {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
            {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование "
                                                     "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код "
                                                     "IN (1, 2, 3)")}}};
        const int code = objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, makeRules());
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    }
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    QMap<QString, QStringList> written; // goods -> "uuid quantity/mark" of its lines
    for (QDomElement e = content.firstChildElement(QStringLiteral("Номенклатура")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Номенклатура"))) {
        QStringList &list = written[e.firstChildElement(QStringLiteral("Наименование")).text()];
        const QDomNodeList records =
            e.firstChildElement(QStringLiteral("СтрокиТовара")).elementsByTagName(QStringLiteral("record"));
        for (int i = 0; i < records.size(); ++i) {
            const QDomElement record = records.at(i).toElement();
            const QDomElement quantity = record.firstChildElement(QStringLiteral("Количество"));
            QVERIFY(record.firstChildElement(QStringLiteral("Метка")).isNull());
            list.append(record.firstChildElement(QStringLiteral("УУИД")).text() + QLatin1Char(' ') + quantity.text()
                        + QLatin1Char('/') + quantity.attribute(QStringLiteral("Метка")));
        }
        list.sort();
    }
    QMap<QString, QStringList> expected;
    for (const QString &row : db.query(QStringLiteral(
             "SELECT g.name || '|' || COALESCE(l.uuid || ' ' || trim_scale(l.quantity::numeric) || '/' || "
             "trim_scale(l.quantity::numeric), '') FROM s_content.dict_goods g LEFT JOIN s_content.part_delivery_lines l "
             "ON l.goods = g.id WHERE g.id IN (1, 2, 3)"))) {
        QStringList &list = expected[row.section(QLatin1Char('|'), 0, 0)];
        if (!row.section(QLatin1Char('|'), 1).isEmpty())
            list.append(row.section(QLatin1Char('|'), 1));
        list.sort();
    }
    QCOMPARE(expected.size(), 3);
    QCOMPARE(expected.first().size() + std::next(expected.begin())->size() + expected.last().size(), 3);
    QCOMPARE(written, expected);

    // Imported again: every line is found by its uuid, none is added and
    // each stays with its delivery.
    const QString linesSql = QStringLiteral("SELECT count(*) || '/' || count(link) || '/' || sum(quantity) FROM "
                                            "s_content.part_delivery_lines");
    const QString before = db.query(linesSql).value(0);
    QScopedPointer<Rules> rules(makeRules());
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
    QCOMPARE(db.query(linesSql).value(0), before);
}

void TestExchangeExport::upLevelPass_data()
{
    // How the orders' rule names its link to the organizations: by the
    // field's own name, by another name over the same field, or over a
    // field the orders do not have (the pass's query fails).
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("code");
    QTest::newRow("the field's name") << "Организация" << "Организация" << 0;
    QTest::newRow("another name") << "Покупатель" << "Организация" << 0;
    QTest::newRow("no such field") << "Покупатель" << "Нет" << 32;
}

void TestExchangeExport::upLevelPass()
{
    // The organizations are exported and marked for the up-level pass; the
    // orders are no export of their own: the pass adds the orders that
    // name an exported organization, after it (each after its goods).
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(int, code);
    Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(10);
    QVERIFY(rules);
    ExchangeData::RuleExchange *organizations = rules->rules.value(QStringLiteral("Организации"));
    ExchangeData::RuleExchange *orders = rules->rules.value(QStringLiteral("Заказы"));
    organizations->isRuleUpload = organizations->isUploadUpLevel = true;
    orders->isRuleUpload = false;
    rules->rules.value(QStringLiteral("Номенклатура"))->isRuleUpload = false;
    ExchangeData::PropertyRuleExchange link = orders->properties.take(QStringLiteral("Организация"));
    link.name = name;
    link.source = source;
    orders->properties.insert(name, link);
    int result = -1;
    const QByteArray xml = exportToStream(rules, QVariantMap(), &result);
    QCOMPARE(result, code);
    if (code != 0) {
        QCOMPARE(objectExchangeData->getLastError(), QStringLiteral("Ошибка выгрузки объекта "));
        return;
    }
    QVERIFY2(result == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    QStringList tags;
    QStringList numbers;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        tags.append(e.tagName());
        if (e.tagName() == QStringLiteral("Заказы"))
            numbers.append(e.firstChildElement(QStringLiteral("Номер")).text());
    }
    const QStringList expected =
        db.query(QStringLiteral("SELECT number FROM s_content.func_orders WHERE organization IS NOT NULL ORDER BY id"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(numbers, expected);
    const int organizationCount =
        db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0).toInt();
    QVERIFY(organizationCount > 0);
    QCOMPARE(tags.mid(0, organizationCount).join(QLatin1Char(',')),
             QStringList(QVector<QString>(organizationCount, QStringLiteral("Организации")).toList()).join(QLatin1Char(',')));
    QCOMPARE(tags.last(), QStringLiteral("Заказы"));
}

void TestExchangeExport::attributeEntityOfItsClassifier()
{
    // With the option on, a version 2.1 record's "Атрибут" names a position
    // of the attribute catalogue whose data type's classifier ("Валюты")
    // is the entity of the first classifier link after it, and only of
    // that one; the caller's properties stay as they were.
    QString error;
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_classifiers (id, name, metaview) VALUES (901, 'Валюты', 'Валюты');"
                           "INSERT INTO s_content.location_classifiers (id, position_code, name, classifier_ref) "
                           "VALUES (901, 'T-1', 'Тип валюта', 901);"
                           "INSERT INTO s_content.dict_emd_attributes (id, position_code, name, data_type_id) "
                           "VALUES (901, 'A-1', 'Валюта платежа', 901)"),
                       &error),
             qPrintable(error));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_emd_attributes WHERE id = 901;"
                                 "DELETE FROM s_content.location_classifiers WHERE id = 901;"
                                 "DELETE FROM s_content.dict_classifiers WHERE id = 901"));
    });
    struct Probe : ExchangeData
    {
        Probe() : ExchangeData(nullptr, false) { getAttributeEntityNsi = true; }
    } probe;
    using Property = ObjectExchange::Property;
    Property attribute(QStringLiteral("Атрибут"), QStringLiteral("A-1"));
    Property first(QStringLiteral("Значение"), QStringLiteral("RUB"));
    first.isLink = true;
    first.ruleSync = QStringLiteral("СсылкаЭУК");
    Property second = first;
    second.name = QStringLiteral("Ещё");
    const QList<Property> properties{attribute, Property(QStringLiteral("Код"), QStringLiteral("1")), first, second};
    QString xml;
    {
        QXmlStreamWriter writer(&xml);
        writer.writeStartElement(QStringLiteral("o"));
        probe.addNodeValueOnPropertyForUpload2(writer, properties);
        writer.writeEndElement();
    }
    QCOMPARE(xml, QStringLiteral("<o><Атрибут>A-1</Атрибут><Код>1</Код>"
                                 "<Значение entity=\"Справочник.Валюты\" field=\"КодПозицииКлассификатора\">RUB</Значение>"
                                 "<Ещё>RUB</Ещё></o>"));
    QVERIFY(properties.at(2).entity.isEmpty());
}

// A protocol's rule of one classifier's positions (the demo's currencies
// beside its units, in the same table) exports that classifier's positions
// only, and with the actual data only asked for no archived one, whatever
// the caller's condition: one with OR let a unit whose code it named (or an
// archived currency) through beside the currency.
void TestExchangeExport::classifierPositionsKeepToTheirClassifier_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("actualOnly");
    QTest::addColumn<QStringList>("names");

    const QString code = QStringLiteral("Валюты.КодПозицииКлассификатора = '%1'");
    const auto either = [&code](const char *a, const char *b) {
        return code.arg(QLatin1String(a)) + QStringLiteral(" OR ") + code.arg(QLatin1String(b));
    };
    QTest::newRow("OR naming a unit") << either("643", "796") << false << QStringList{QStringLiteral("Российский рубль")};
    QTest::newRow("OR of two currencies") << either("643", "978") << false
                                          << QStringList{QStringLiteral("Евро"), QStringLiteral("Российский рубль")};
    QTest::newRow("OR naming an archived one, actual only")
        << either("643", "999") << true << QStringList{QStringLiteral("Российский рубль")};
    QTest::newRow("OR naming an archived one, all")
        << either("643", "999") << false << QStringList{QStringLiteral("Российский рубль"), QStringLiteral("Старая валюта")};
    QTest::newRow("plain") << code.arg(QStringLiteral("840")) << true << QStringList{QStringLiteral("Доллар США")};
}

void TestExchangeExport::classifierPositionsKeepToTheirClassifier()
{
    QFETCH(QString, where);
    QFETCH(bool, actualOnly);
    QFETCH(QStringList, names);

    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name, "
                                      "is_archived) VALUES (6990, 6902, '999', 'Старая валюта', true)"),
                       &error),
             qPrintable(error));
    objectExchangeData->setUnloadActualDataOnly(actualOnly);
    auto cleanup = qScopeGuard([this] {
        objectExchangeData->setUnloadActualDataOnly(false);
        db.runSql(QStringLiteral("DELETE FROM s_content.location_classifiers WHERE id = 6990"));
    });
    auto *rules = new Rules(false);
    rules->versionRules = QStringLiteral("2.1");
    rules->addRulesInFile = false;
    auto *currencies = new ExchangeData::RuleExchange(QStringLiteral("Валюты"), QStringLiteral("Валюты"));
    currencies->properties.insert(QStringLiteral("Наименование"),
                                  ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"),
                                                                     QStringLiteral("Наименование"),
                                                                     QStringLiteral("Наименование"), QString(), QString(),
                                                                     QString(), 10, false, false));
    currencies->isRuleUpload = true;
    rules->rules.insert(currencies->name, currencies);
    const QVariantMap params{{QStringLiteral("whereCondition"), where},
                             {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false}}}};
    int code = 0;
    const QByteArray xml = exportToStream(rules, params, &code);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QDomDocument document;
    QVERIFY2(document.setContent(xml), xml.constData());
    QStringList written;
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    for (QDomElement e = content.firstChildElement(QStringLiteral("Валюты")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Валюты")))
        written.append(e.firstChildElement(QStringLiteral("Наименование")).text());
    written.sort();
    QCOMPARE(written, names);
}

void TestExchangeExport::complexFieldByProtocol()
{
    QString error;
    const QDomElement content = exportFixture(complexFieldSql, 12, QStringLiteral("complex.xml"), &error);
    QVERIFY2(!content.isNull(), qPrintable(error));
    // The counterpart names the rule of the component its value has, and
    // the objects the page links to are written before its deliveries.
    QStringList tags;
    QMap<QString, QStringList> counterparts;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        tags.append(e.tagName());
        if (e.tagName() != QStringLiteral("Поставки"))
            continue;
        const QDomElement counterpart = e.firstChildElement(QStringLiteral("Контрагент"));
        QVERIFY(!counterpart.isNull());
        counterparts.insert(e.firstChildElement(QStringLiteral("Наименование")).text(),
                            {counterpart.attribute(QStringLiteral("ruleSync")), counterpart.text()});
    }
    QCOMPARE(tags, (QStringList{QStringLiteral("Организации"), QStringLiteral("Номенклатура"), QStringLiteral("Поставки"),
                                QStringLiteral("Поставки")}));
    QCOMPARE(counterparts.value(QStringLiteral("П-0001")),
             (QStringList{QStringLiteral("Организации"),
                          db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0)}));
    QCOMPARE(counterparts.value(QStringLiteral("П-0002")),
             (QStringList{QStringLiteral("Номенклатура"),
                          db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 2")).value(0)}));
}

// The platform's content-table maker gives a complex field one column per
// component, of the component's type: a link column with its foreign key.
void TestExchangeExport::contentTableOfAComplexField()
{
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(column_name || ':' || domain_name, ',' ORDER BY ordinal_position) "
                                     "FROM information_schema.columns WHERE table_schema = 's_content' AND "
                                     "table_name = 'dict_deliveries'")),
             QStringList{QStringLiteral("id:t_identity,uuid:t_uuid,counterpart_1:t_link,counterpart_2:t_link,"
                                        "document:t_link,name:t_short_name")});
    QCOMPARE(db.query(QStringLiteral("SELECT col_description('s_content.dict_deliveries'::regclass, 4)")),
             QStringList{QStringLiteral("Контрагент часть 2")});
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(a.attname || '>' || c.confrelid::regclass::text, ',' ORDER BY a.attname) "
                                     "FROM pg_constraint c JOIN pg_attribute a ON a.attrelid = c.conrelid AND "
                                     "a.attnum = c.conkey[1] WHERE c.contype = 'f' AND "
                                     "c.conrelid = 's_content.dict_deliveries'::regclass")),
             QStringList{QStringLiteral("counterpart_1>s_content.dict_organizations,counterpart_2>s_content.dict_goods,"
                                        "document>s_content.dict_uploads")});
}

void TestExchangeExport::fileFieldByProtocol()
{
    QString error;
    const QDomElement content = exportFixture(fileFieldSql, 13, QStringLiteral("file.xml"), &error);
    QVERIFY2(!content.isNull(), qPrintable(error));
    // The upload comes first, with the file's content in the document.
    const QDomElement upload = content.firstChildElement();
    QCOMPARE(upload.tagName(), QStringLiteral("Загрузки"));
    const QDomElement file = upload.firstChildElement(QStringLiteral("ПутьКФайлу"));
    QCOMPARE(file.attribute(QStringLiteral("file")),
             db.query(QStringLiteral("SELECT file_oid FROM s_content.dict_uploads WHERE id = 50")).value(0));
    QCOMPARE(QString::fromUtf8(qUncompress(QByteArray::fromBase64(file.text().toLatin1()))),
             QStringLiteral("Накладная № 1, 55 мест"));
    // The delivery with the document links to the upload by its uuid, the
    // other has none.
    const QString uploadUuid =
        db.query(QStringLiteral("SELECT uuid FROM s_content.dict_uploads WHERE id = 50")).value(0);
    int documents = 0;
    for (QDomElement delivery = content.firstChildElement(QStringLiteral("Поставки")); !delivery.isNull();
         delivery = delivery.nextSiblingElement(QStringLiteral("Поставки"))) {
        const QString document = delivery.firstChildElement(QStringLiteral("Документ")).text();
        if (delivery.firstChildElement(QStringLiteral("Наименование")).text() == QStringLiteral("П-0001")) {
            QCOMPARE(document, uploadUuid);
            ++documents;
        } else {
            QVERIFY(document.isEmpty());
        }
    }
    QCOMPARE(documents, 1);
    QCOMPARE(content.elementsByTagName(QStringLiteral("Загрузки")).size(), 1);
}

// A stored file the export cannot have (its large object gone, the
// process's private directory on a full disk) is no empty attachment: the
// export fails naming the file and the reason, in both file versions.
void TestExchangeExport::anAttachmentThatCannotBeHadFailsTheExport_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("2.1, file gone") << "2.1" << false << QString::fromUtf8("не найден в базе данных");
    QTest::newRow("2.0, file gone") << "2.0" << false << QString::fromUtf8("не найден в базе данных");
    QTest::newRow("2.1, full disk") << "2.1" << true << "No space left on device";
}

void TestExchangeExport::anAttachmentThatCannotBeHadFailsTheExport()
{
    QFETCH(QString, version);
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    QString error;
    if (db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_exchange_protocols WHERE id = 13")).value(0)
        == QStringLiteral("0")) {
        QVERIFY2(db.runSql(QString::fromUtf8(deliveriesEntitySql) + QString::fromUtf8(fileFieldSql), &error),
                 qPrintable(error));
    }
    QVERIFY2(zvtest::openObjectDataDatabase(db.name(), &error), qPrintable(error));
    objectExchangeData->init();
    const QString oid = db.query(QStringLiteral("SELECT file_oid FROM s_content.dict_uploads WHERE id = 50")).value(0);
    QVERIFY(!oid.isEmpty());
    FullDisk disk;
    const QString temporary = globalProjectSettings.getTemporaryDir();
    const bool useDefault = globalProjectSettings.getUseDefaultTemporaryDir();
    const QString sub = globalProjectSettings.getTemporarySubDir();
    if (fullDisk) {
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        globalProjectSettings.setTemporaryDir(disk.path(), false);
        globalProjectSettings.setTemporarySubDir(QString());
        QVERIFY(systemUtils->getTmpDir(true).startsWith(disk.path()));
        QVERIFY(disk.fill());
    } else {
        QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.dict_uploads SET file_oid = 4000000001 WHERE id = 50;"),
                           &error),
                 qPrintable(error));
    }
    QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.part_protocol_packageinfo SET default_value = '%1' "
                                      "WHERE link = 13 AND name = 'versionRules';")
                           .arg(version),
                       &error),
             qPrintable(error));
    QByteArray xml;
    int code = 0;
    {
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        code = objectExchangeData->uploadDataOnProtocolToStream(13, QVariantMap(), writer);
    }
    const QString errors = objectExchangeData->getAllErrorsExchange();
    globalProjectSettings.setTemporaryDir(temporary, useDefault);
    globalProjectSettings.setTemporarySubDir(sub);
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_uploads SET file_oid = %1 WHERE id = 50; "
                                     "UPDATE s_content.part_protocol_packageinfo SET default_value = '2.1' "
                                     "WHERE link = 13 AND name = 'versionRules';")
                          .arg(oid),
                      &error));
    QVERIFY2(code != 0, xml.constData());
    QVERIFY2(errors.contains(QString::fromUtf8("Ошибка выгрузки объекта")), qPrintable(errors));
    QVERIFY2(errors.contains(reason), qPrintable(errors));
    QVERIFY2(errors.contains(fullDisk ? oid : QStringLiteral("4000000001")), qPrintable(errors));
}

// The package's header entries come back as they went: a value XML cannot
// carry as it is (a control character, a CR) goes in Base64, where the
// writer wrote it raw and the file could not be read at all (or lost its
// CR); a key that is no XML name refuses the export, where it made a file
// no reader takes, told as success.
void TestExchangeExport::headerValuesTravelWhole()
{
    const QVariantMap header{{QStringLiteral("Комментарий"), QString(QStringLiteral("раз\r\nдва ") + QChar(1) + QChar(0xb))},
                             {QStringLiteral("Отправитель"), QStringLiteral("<склад & \"Восток\">")},
                             {QStringLiteral("versionRules"), QStringLiteral("2.1")}};
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование "
                                                 "FROM Справочник.Номенклатура AS Номенклатура WHERE Номенклатура.Код = 1")}}};
    const auto exportBoth = [&](const QVariantMap &entries, QByteArray &onStream, QString &onString) {
        QVariantMap params{{QStringLiteral("autoGenerate"), true},
                           {QStringLiteral("packageInfo"), entries},
                           {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), true}}}};
        QBuffer buffer(&onStream);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        QVariantMap streamed = params;
        const int streamCode = objectExchangeData->uploadDataOnQueriesToStream(queries, streamed, writer, nullptr);
        const int stringCode = objectExchangeData->uploadDataOnQueriesToString(queries, params, onString, nullptr);
        return QPair<int, int>(streamCode, stringCode);
    };
    QByteArray onStream;
    QString onString;
    QCOMPARE(exportBoth(header, onStream, onString), (QPair<int, int>(0, 0)));
    for (const QByteArray &file : {onStream, onString.toUtf8()}) {
        QXmlStreamReader whole(file);
        while (!whole.atEnd())
            whole.readNext();
        QVERIFY2(!whole.hasError(), qPrintable(whole.errorString()));
        QXmlStreamReader reader(file);
        QVariantMap info;
        ExchangeData::readInfoFileExchange(reader, info);
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            QCOMPARE(info.value(it.key()).toString(), it.value().toString());
        QXmlStreamReader rulesReader(file);
        QMap<QString, QVariant> rulesInfo;
        QScopedPointer<ExchangeData::RulesExchange> rules(ExchangeData::getRulesExchangeOnXML(rulesReader, rulesInfo));
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            QCOMPARE(rulesInfo.value(it.key()).toString(), it.value().toString());
    }
    QVariantMap badKey = header;
    badKey.insert(QStringLiteral("Имя получателя"), QStringLiteral("x"));
    onStream.clear();
    onString.clear();
    QCOMPARE(exportBoth(badKey, onStream, onString), (QPair<int, int>(42, 42)));
    QVERIFY(objectExchangeData->getLastError().contains(QStringLiteral("Имя получателя")));
    QVERIFY(onString.isEmpty());
}

// Records linked to each other in a chain (each group in the one before
// it): every linked record is written before the record that names it, so
// the export goes one level deeper per link. Deeper than it can go on the
// stack, the export is refused with the reason instead of ending the
// program; a chain within the bound and a cycle go out whole, each record
// once.
void TestExchangeExport::aChainOfLinksTooDeepIsRefused_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cycle");
    QTest::addColumn<bool>("written");
    QTest::newRow("a cycle of two") << 2 << true << true;
    QTest::newRow("a cycle of 300") << 300 << true << true;
    QTest::newRow("a chain of 1000") << ExchangeData::maxLinkedDepth << false << true;
    QTest::newRow("a chain of 20000") << 20000 << false << false;
}

void TestExchangeExport::aChainOfLinksTooDeepIsRefused()
{
    QFETCH(int, length);
    QFETCH(bool, cycle);
    QFETCH(bool, written);
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, is_group) "
                                      "SELECT 500000 + g, 'Звено ' || g, NULL, true FROM generate_series(1, %1) g; "
                                      "UPDATE s_content.dict_goods SET parent = id - 1 WHERE id > 500001 AND id <= 500000 + %1;")
                           .arg(length) +
                           (cycle ? QStringLiteral("UPDATE s_content.dict_goods SET parent = %1 WHERE id = 500001;").arg(500000 + length)
                                  : QString()),
                       &error),
             qPrintable(error));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET parent = NULL WHERE id > 500000; "
                                 "DELETE FROM s_content.dict_goods WHERE id > 500000"));
    });
    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование, "
                                                 "Номенклатура.ИдентификаторРодительскойЗаписи FROM Справочник.Номенклатура "
                                                 "AS Номенклатура WHERE Номенклатура.Код = %1")
                                      .arg(500000 + length)}}};
    int code = -1;
    const QByteArray bytes = exportQueries(queries, 0, &code);
    if (!written) {
        QVERIFY(code != 0);
        const QString errors = objectExchangeData->getAllErrorsExchange();
        QVERIFY2(errors.contains(QStringLiteral("цепочка ссылок длиннее %1 записей").arg(ExchangeData::maxLinkedDepth)),
                 qPrintable(errors));
        return;
    }
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QDomDocument document;
    QVERIFY(document.setContent(bytes));
    const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
    QSet<QString> uuids;
    int objects = 0;
    for (QDomElement e = content.firstChildElement(); !e.isNull(); e = e.nextSiblingElement(), ++objects)
        uuids.insert(e.firstChildElement(QStringLiteral("УУИД")).text());
    QCOMPARE(objects, length);
    QCOMPARE(uuids.size(), length);
}

QTEST_MAIN(TestExchangeExport)
#include "tst_db_exchangeexport.moc"
