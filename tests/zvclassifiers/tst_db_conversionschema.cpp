// The procedure "GenerateConvertationXsd" through its plug-in on the demo
// protocol "Выгрузка справочников": the schema it stores in the record is
// one xmllint compiles; a file the exchange exports by the protocol
// validates against it, and the same file with a wrong value in a typed
// field does not; the schema's types follow the protocol's rules. The XML
// export of the protocol's data parses with xmllint with one element per
// record. A protocol without structure, an unsaved one and an unknown
// operation store nothing. A virtual part's rules stay in its records.
#include "classifiertestenv.h"

#include "exchangedata.h"
#include "fulldisk.h"
#include "heldchange.h"
#include "protocolxsdgenerator.h"

#include <QDomDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace zvclassifiertest;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// xmllint on a file, with a schema when one is given; its messages in
// *output.
bool lint(const QString &file, const QString &schema, QString *output)
{
    QStringList arguments{QStringLiteral("--noout")};
    if (!schema.isEmpty())
        arguments << QStringLiteral("--schema") << schema;
    arguments << file;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xmllint"), arguments);
    if (!process.waitForFinished(60000))
        return false;
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString write(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(text.toUtf8());
    return path;
}

} // namespace

class TestDbConversionSchema : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    QPluginLoader m_loader;
    BaseBusinessLogicCreator *m_creator = nullptr;
    QTemporaryDir m_dir;

    QString one(const QString &text)
    {
        const QStringList rows = m_db.query(text);
        return rows.isEmpty() ? QString() : rows.join(QLatin1Char('\n'));
    }

    void run(quint64 protocol, const ObjectPropertyList &extra = ObjectPropertyList())
    {
        QScopedPointer<BaseBusinessLogic> logic(
            m_creator->create(ObjectInfo(QStringLiteral("procedure"), 61991), ObjectInfo()));
        QVERIFY(logic);
        ObjectPropertyList properties = extra;
        properties << ObjectPropertyPointer(new ObjectInfoProperty(
            QStringLiteral("objectInfo"), ObjectInfo(QStringLiteral("dict_item"), protocol)));
        logic->executeOperation(QStringLiteral("GET"), properties);
    }

    QString schemaOf(quint64 protocol)
    {
        return one(QStringLiteral("SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = %1").arg(protocol));
    }

    QDomElement schemaType(const QDomDocument &schema, const QString &name)
    {
        for (QDomElement e = schema.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (e.attribute(QStringLiteral("name")) == name)
                return e;
        return QDomElement();
    }

    QString exported(quint64 protocol)
    {
        QString text;
        const int code = objectExchangeData->uploadDataOnProtocolToString(protocol, QVariantMap(), text);
        if (code != 0)
            qWarning() << objectExchangeData->getAllErrorsExchange();
        return text;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(openDemo(m_db, &error), qPrintable(error));
        createExchangeData();
        m_creator = loadCreator(m_loader, QStringLiteral("conversionschemabusinesslogic"));
        QVERIFY(m_creator);
        QCOMPARE(m_creator->getDestinationAlias(), QStringLiteral("GenerateConvertationXsd"));
        QCOMPARE(m_creator->getDestinationPurpose(), u("Процедура"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void theSchemaValidatesTheProtocolsExportAndRefusesAWrongType()
    {
        Messages messages;
        run(6901);
        QCOMPARE(messages.texts(1), QStringList{u("XSD описание успешно сформировано.")});
        const QString schema = schemaOf(6901);
        const QString schemaPath = write(m_dir.filePath(QStringLiteral("protocol.xsd")), schema);
        QString output;
        QVERIFY2(lint(schemaPath, QString(), &output), qPrintable(output + schema));

        const QString file = exported(6901);
        QVERIFY(!file.isEmpty());
        const QString good = write(m_dir.filePath(QStringLiteral("export.xml")), file);
        QVERIFY2(lint(good, schemaPath, &output), qPrintable(output + "\n" + file + "\n" + schema));

        // A price that is no number, in the first goods record.
        QDomDocument document;
        QVERIFY(document.setContent(file));
        QDomElement price = document.documentElement()
                                .firstChildElement(QStringLiteral("content"))
                                .firstChildElement(u("Товар"))
                                .firstChildElement(u("Цена"));
        QVERIFY2(!price.isNull(), qPrintable(file));
        while (price.hasChildNodes())
            price.removeChild(price.firstChild());
        price.appendChild(document.createTextNode(QStringLiteral("двенадцать")));
        const QString bad = write(m_dir.filePath(QStringLiteral("wrong.xml")), document.toString());
        QVERIFY2(!lint(bad, schemaPath, &output), qPrintable(document.toString()));
        QVERIFY2(output.contains(u("Цена")), qPrintable(output));
    }

    // Another user renames the protocol and has not committed yet when the
    // schema is written: the schema's write waits for the rename and keeps
    // it (it wrote every field of the protocol as read before, the rename
    // lost).
    void theSchemaWriteKeepsAnotherSessionsChange()
    {
        Messages messages;
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_exchange_protocols WHERE id = 6901");
        const QString before = one(name);
        const auto restore = qScopeGuard([&] {
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET name = '%1' WHERE id = 6901").arg(before));
            run(6901);
        });
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_exchange_protocols SET xsd_schema = NULL WHERE id = 6901")));
        {
            // Held longer than the schema takes to make, so that its write
            // comes while the rename is still open.
            zvtest::HeldChange other(
                m_db, {QStringLiteral("UPDATE s_content.dict_exchange_protocols SET name = 'Переименован другим' "
                                      "WHERE id = 6901")},
                2500);
            QVERIFY2(other.start(), qPrintable(other.error()));
            run(6901);
            QVERIFY2(other.finish(), qPrintable(other.error()));
        }
        QCOMPARE(messages.texts(1), QStringList{u("XSD описание успешно сформировано.")});
        QCOMPARE(one(name), QStringLiteral("Переименован другим"));
        QVERIFY(schemaOf(6901).contains(QStringLiteral("schema")));
    }

    // The types as the rules make them.
    void theSchemaFollowsTheRules()
    {
        QDomDocument schema;
        QVERIFY(schema.setContent(schemaOf(6901), true));
        // Every entity rule but the one left out of the schema.
        QStringList content;
        const QDomElement choice = schemaType(schema, QStringLiteral("content")).firstChildElement();
        QCOMPARE(choice.localName(), QStringLiteral("choice"));
        for (QDomElement e = choice.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            content << e.attribute(QStringLiteral("name")) + QLatin1Char(':') + e.attribute(QStringLiteral("type"));
        QCOMPARE(content, QStringList({u("Товар:Товар"), u("Организация:Организация"), u("Заказ:Заказ")}));

        QMap<QString, QString> goods;
        for (QDomElement e = schemaType(schema, u("Товар")).firstChildElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            goods.insert(e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("type")));
        QCOMPARE(goods.value(u("Наименование")), QStringLiteral("xs:string"));
        QCOMPARE(goods.value(u("Цена")), QStringLiteral("emptyFloat"));
        QCOMPARE(goods.value(u("ПризнакГруппы")), QStringLiteral("emptyBoolean"));
        QCOMPARE(goods.value(u("ИдентификаторРодительскойЗаписи")), u("Ссылка"));

        // The part table: a list of records of its own type.
        QCOMPARE(schemaType(schema, u("Заказы_СтрокиЗаказа")).firstChildElement().firstChildElement().attribute("type"),
                 u("СтрокиЗаказа"));
        // Every named type once (the empty-able ones serve many fields);
        // the referenced tables listed once each.
        QStringList names;
        for (QDomElement e = schema.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (e.localName() != QStringLiteral("element"))
                names << e.attribute(QStringLiteral("name"));
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
        QVERIFY2(names.contains(QStringLiteral("emptyFloat")), qPrintable(names.join(' ')));
        QStringList entities;
        for (QDomElement e = schemaType(schema, u("Сущности")).firstChildElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            entities << e.attribute(QStringLiteral("value"));
        entities.sort();
        QCOMPARE(entities, QStringList({u("Справочник.Заказы"), u("Справочник.Номенклатура"), u("Справочник.Организации")}));
        // The protocol calculates hashes: the root declares "hash2".
        QCOMPARE(schemaType(schema, QStringLiteral("root")).firstChildElement(QStringLiteral("attribute")).attribute("name"),
                 QStringLiteral("hash2"));
        // The package-info parameter with a default value is fixed to it.
        QCOMPARE(schemaType(schema, QStringLiteral("packageInfo")).firstChildElement().firstChildElement().attribute("fixed"),
                 QStringLiteral("2.1"));
    }

    void databaseTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numeric(15,2)") << "numeric(15,2)" << "float";
        QTest::newRow("timestamp") << "timestamp without time zone" << "dateTime";
        QTest::newRow("varchar") << "character varying(150)" << "string";
        QTest::newRow("decimal") << "DECIMAL" << "decimal";
        QTest::newRow("int4 is no prefix and no domain") << "int4" << "string";
        QTest::newRow("a domain over numeric") << "t_rub" << "float";
        QTest::newRow("a name with a quote") << "x' OR '1'='1" << "string";
        QTest::newRow("empty") << "" << "string";
    }
    void databaseTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QCOMPARE(ProtocolXsdGenerator::mapDatabaseType(type), expected);
    }

    void theDataExportHasOneElementPerRecord()
    {
        const QString path = m_dir.filePath(QStringLiteral("data.xml"));
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        QCOMPARE(messages.texts(1), QStringList{u("XML успешно сформировано.")});
        QString output;
        QVERIFY2(lint(path, QString(), &output), qPrintable(output));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
        const struct
        {
            const char *element;
            const char *table;
        } counts[] = {{"data_Номенклатура", "dict_goods"},
                      {"data_Организации", "dict_organizations"},
                      {"data_Заказы", "func_orders"},
                      {"record_СтрокиЗаказа", "part_order_lines"},
                      {"data_Склады", "(SELECT 1 WHERE false) AS none"}};
        for (const auto &count : counts)
            QCOMPARE(QString::number(content.elementsByTagName(u(count.element)).size()),
                     one(QStringLiteral("SELECT count(*) FROM %1").arg(
                         QString::fromUtf8(count.table).contains(QLatin1Char(' ')) ? QString::fromUtf8(count.table)
                                                                                  : QStringLiteral("s_content.")
                                                                                        + QString::fromUtf8(count.table))));
        // A reference is the table and the shown value.
        const QDomElement organization = content.firstChildElement(u("data_Заказы")).firstChildElement(u("Организация"));
        QCOMPARE(organization.attribute(QStringLiteral("Entity")), u("Организации"));
        QVERIFY(!organization.firstChildElement(QStringLiteral("Value")).text().isEmpty());
    }

    // A file that cannot be written is told as an error, never as the
    // export's success.
    void anUnwritableExportFileIsAnError()
    {
        const QString path = m_dir.filePath(QStringLiteral("no such folder/data.xml"));
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        QCOMPARE(messages.texts(1), QStringList());
        QCOMPARE(messages.texts(3).size(), 1);
        QVERIFY2(messages.texts(3).at(0).startsWith(u("Не удалось записать файл <b>") + path + QStringLiteral("</b>")),
                 qPrintable(messages.texts(3).at(0)));
        QVERIFY(!QFile::exists(path));
    }

    // A value with a character XML cannot hold (a word processor's manual
    // line break U+000B, U+0001) refuses the export naming the record's
    // table and the field: the file written raw parsed nowhere and was told
    // "XML успешно сформировано."; no file is written and the one at the
    // name stays.
    void aValueXmlCannotCarryRefusesTheExport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a manual line break") << u("Гвоздь\u000bстальной");
        QTest::newRow("a start of heading") << u("Гвоздь\u0001");
    }
    void aValueXmlCannotCarryRefusesTheExport()
    {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(QStringLiteral("control.xml"));
        QVERIFY(!write(path, QStringLiteral("прежний")).isEmpty());
        QString error;
        QVERIFY2(m_db.runSql(u("INSERT INTO s_content.dict_goods (id, name) VALUES (6999, $n$%1$n$)").arg(name), &error),
                 qPrintable(error));
        const auto removed = qScopeGuard([this]() { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 6999")); });
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        // The exporter's refusal in the notice the procedure gives its
        // errors, instead of the success.
        QCOMPARE(messages.texts(1).size(), 1);
        const QString notice = messages.texts(1).at(0);
        QVERIFY2(notice.contains(u("<b>Наименование</b> записи с кодом 6999 справочника <b>Номенклатура</b>"))
                     && notice.contains(u("XML не передаёт")),
                 qPrintable(notice));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), u("прежний"));
    }

    // A text with CR LF, a lone CR, a tab and a line feed is held by XML:
    // the export writes it so that a reader gives it back as stored (a CR
    // written raw is read as a line feed).
    void aTextWithCrLfReadsBackAsStored()
    {
        const QString path = m_dir.filePath(QStringLiteral("crlf.xml"));
        const QString name = u("Гвоздь\r\nстальной\rоцинкованный\t\n");
        QString error;
        QVERIFY2(m_db.runSql(u("INSERT INTO s_content.dict_goods (id, name) VALUES (6998, $n$%1$n$)").arg(name), &error),
                 qPrintable(error));
        const auto removed = qScopeGuard([this]() { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 6998")); });
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        QCOMPARE(messages.texts(1), QStringList{u("XML успешно сформировано.")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomNodeList names = document.elementsByTagName(u("Наименование"));
        QStringList texts;
        for (int i = 0; i < names.size(); ++i)
            texts << names.at(i).toElement().text();
        QVERIFY2(texts.contains(name), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // A field whose alias is no XML name (a classifier's "1Сорт", from the
    // field "1 сорт") refuses the export naming it: its element made a
    // document no reader parsed, told "XML успешно сформировано.".
    void aFieldAliasNoXmlNameRefusesTheExport()
    {
        const QString path = m_dir.filePath(QStringLiteral("names.xml"));
        // The goods' field and its structure field under that alias.
        const QString rename = u("UPDATE s_content.dict_is_entity_fields SET alias = '%2' WHERE id = 1; "
                                 "UPDATE s_content_meta.t_table_field f SET alias = '%2' FROM s_content_meta.t_table t "
                                 "WHERE t.id = f.table_id AND t.alias = 'Номенклатура' AND f.alias = '%1'");
        QVERIFY(m_db.runSql(rename.arg(u("Наименование"), u("1Сорт"))));
        const auto restored = qScopeGuard([this, rename]() { m_db.runSql(rename.arg(u("1Сорт"), u("Наименование"))); });
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        QCOMPARE(messages.texts(1).size(), 1);
        QVERIFY2(messages.texts(1).at(0).contains(u("<b>1Сорт</b> не является именем элемента XML")),
                 qPrintable(messages.texts(1).at(0)));
        QVERIFY(!QFile::exists(path));
    }

    // A disk that takes no more bytes: the export is told failed with the
    // system's reason, and the file it was to replace stays whole (it was
    // truncated first and left empty or cut).
    void aFullDiskKeepsTheFileItWasToReplace()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("data.xml"));
        QVERIFY(!write(path, QStringLiteral("прежний")).isEmpty());
        QVERIFY(disk.fill());
        Messages messages;
        run(6901, {value(QStringLiteral("generateOperationType"), QStringLiteral("exportToXml")),
                   value(QStringLiteral("exportFileName"), path)});
        QCOMPARE(messages.texts(1), QStringList());
        QCOMPARE(messages.texts(3).size(), 1);
        QVERIFY2(messages.texts(3).at(0).contains(path), qPrintable(messages.texts(3).at(0)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), u("прежний"));
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("data.xml")});
    }

    void runsThatStoreNothing_data()
    {
        QTest::addColumn<quint64>("protocol");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("notice");
        QTest::newRow("unsaved protocol") << quint64(0) << "generateXsd" << u("Необходимо сохранить правило конвертации");
        QTest::newRow("no structure") << quint64(6950) << "generateXsd" << u("Не задана информационная система.");
        QTest::newRow("unknown operation") << quint64(6950) << "other" << QString();
    }
    void runsThatStoreNothing()
    {
        QFETCH(quint64, protocol);
        QFETCH(QString, operation);
        QFETCH(QString, notice);
        if (one(QStringLiteral("SELECT count(*) FROM s_content.dict_exchange_protocols WHERE id = 6950")) == "0")
            m_db.query(QStringLiteral("INSERT INTO s_content.dict_exchange_protocols (id, name, xsd_schema) VALUES (6950, "
                                      "'Без структуры', 'прежняя')"));
        Messages messages;
        run(protocol, {value(QStringLiteral("generateOperationType"), operation)});
        QCOMPARE(messages.texts(1), notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(schemaOf(6950), u("прежняя"));
    }

    // Rules with tags: the exchange file names a field's element by its
    // tag and a part table's records by the part's tag; the schema made
    // after them names the same elements, so the file still validates.
    void theSchemaNamesTaggedElementsAsTheFileDoes()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET tag_name = CASE id "
                                            "WHEN 6903 THEN 'ЦенаЗаЕдиницу' WHEN 6911 THEN 'Строка' END "
                                            "WHERE id IN (6903, 6911)"),
                             &error),
                 qPrintable(error));
        auto restore = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET tag_name = NULL "
                                       "WHERE id IN (6903, 6911)"));
            run(6901);
        });
        Messages messages;
        run(6901);
        QCOMPARE(messages.texts(1), QStringList{u("XSD описание успешно сформировано.")});
        const QString schema = schemaOf(6901);
        const QString schemaPath = write(m_dir.filePath(QStringLiteral("tagged.xsd")), schema);
        const QString file = exported(6901);
        QVERIFY(!file.isEmpty());
        QDomDocument document;
        QVERIFY(document.setContent(file));
        const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
        QVERIFY2(!content.firstChildElement(u("Товар")).firstChildElement(u("ЦенаЗаЕдиницу")).isNull(), qPrintable(file));
        QVERIFY2(!content.firstChildElement(u("Заказ")).firstChildElement(u("СтрокиЗаказа")).firstChildElement(u("Строка")).isNull(),
                 qPrintable(file));
        QString output;
        const QString path = write(m_dir.filePath(QStringLiteral("tagged.xml")), file);
        QVERIFY2(lint(path, schemaPath, &output), qPrintable(output + "\n" + file + "\n" + schema));
    }

    // A rule that finds its records by uuid without a field rule for it:
    // the exchange file carries each object's "УУИД" all the same, and the
    // schema made after the rules allows it, so the file still validates.
    void theSchemaAllowsTheUuidOfARuleFoundByUuid()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = true "
                                            "WHERE id = 6902"),
                             &error),
                 qPrintable(error));
        auto restore = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = false "
                                       "WHERE id = 6902"));
            run(6901);
        });
        Messages messages;
        run(6901);
        QCOMPARE(messages.texts(1), QStringList{u("XSD описание успешно сформировано.")});
        const QString schema = schemaOf(6901);
        const QString schemaPath = write(m_dir.filePath(QStringLiteral("uuid.xsd")), schema);
        const QString file = exported(6901);
        QDomDocument document;
        QVERIFY(document.setContent(file));
        const QDomElement content = document.documentElement().firstChildElement(QStringLiteral("content"));
        QVERIFY2(!content.firstChildElement(u("Организация")).firstChildElement(u("УУИД")).isNull(), qPrintable(file));
        QVERIFY2(content.firstChildElement(u("Товар")).firstChildElement(u("УУИД")).isNull(), qPrintable(file));
        QString output;
        const QString path = write(m_dir.filePath(QStringLiteral("uuid.xml")), file);
        QVERIFY2(lint(path, schemaPath, &output), qPrintable(output + "\n" + file + "\n" + schema));
    }

    // The rules of a virtual part's records belong to its records alone,
    // also where their fields are another entity's own attributes (the
    // buyer's tax number in a part of the order). Taken as the order's own
    // fields too, they made the buyer's tax number a required element of
    // the order itself, a field the order does not have.
    void aVirtualPartsRulesStayInItsRecords()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_is_entity_fields (id, uuid, entity_id, parent_id, is_group, "
                                 "field_class_id, name, alias, comment, linked_field_id, format, structure_id) VALUES "
                                 "(6990, gen_random_uuid()::text, 4, NULL, true, 3, 'Покупатель', 'Покупатель', '', NULL, '', 1); "
                                 "INSERT INTO s_content.dict_field_conversion_rules (id, uuid, parent_id, is_group, name, "
                                 "db_field_id, external_field_id, conversion_rule_id, parent_conversion_rule_id, "
                                 "perform_search, tag_name, link_field_name) VALUES (6990, gen_random_uuid()::text, NULL, "
                                 "true, 'Покупатель', 6990, 6990, NULL, 6904, false, '', ''), (6991, "
                                 "gen_random_uuid()::text, 6990, false, 'ИННПокупателя', 6, 6, NULL, 6904, false, '', '')"),
                             &error),
                 qPrintable(error));
        auto restore = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_field_conversion_rules WHERE id IN (6990, 6991); "
                                       "DELETE FROM s_content.dict_is_entity_fields WHERE id = 6990"));
            run(6901);
        });
        Messages messages;
        run(6901);
        QCOMPARE(messages.texts(1), QStringList{u("XSD описание успешно сформировано.")});
        QDomDocument schema;
        QVERIFY(schema.setContent(schemaOf(6901), true));
        const auto elements = [&](const QString &type) {
            QStringList names;
            for (QDomElement e = schemaType(schema, type).firstChildElement(QStringLiteral("all")).firstChildElement();
                 !e.isNull(); e = e.nextSiblingElement())
                names << e.attribute(QStringLiteral("name"));
            return names;
        };
        QCOMPARE(elements(u("Заказ")),
                 QStringList({u("Номер"), u("Дата"), u("Организация"), u("СтрокиЗаказа"), u("Покупатель")}));
        QCOMPARE(elements(u("Покупатель")), QStringList({u("ИННПокупателя"), u("УУИД")}));
    }
};

QTEST_MAIN(TestDbConversionSchema)
#include "tst_db_conversionschema.moc"
