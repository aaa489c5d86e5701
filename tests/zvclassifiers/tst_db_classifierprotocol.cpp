// The procedure "GenerateClassifierProtocol" through its plug-in on the
// demo's two classifiers: the protocol record, its five package-info
// parameters and the conversion rules are written in one transaction and
// agree with the information structure as psql reads it; the question
// comes before the transaction; a catalogue alias with a quote reaches the
// database bound and changes nothing; a failure in the middle takes back
// the protocol and the rules written before it; the generator's field
// settings are read as designed.
#include "classifiertestenv.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace zvclassifiertest;
using ObjectInfo = ObjectHelper::ObjectInfo;

// Qt Test runs the slots in the order they are declared, on one database and one creator, and the
// order matters: the first test leaves its protocol's id in m_protocol for the export test.
// Protocols made by successful runs stay in the database, so a test finds its own by taking the
// ids listed before the run out of those listed after it.
class TestDbClassifierProtocol : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    // One loader per plug-in library, because loadCreator() sets the file name on the loader it is
    // given. The creators come from the loaders' instances and are not deleted here.
    QPluginLoader m_loader;
    QPluginLoader m_metaLoader;
    QPluginLoader m_schemaLoader;
    // The id, as text, of the protocol the first test made. It is empty until then, and the export
    // test refuses to start on an empty one.
    QString m_protocol;
    // Set in initTestCase() and used by run() without a check: when initTestCase() fails, Qt Test
    // runs none of the test functions.
    BaseBusinessLogicCreator *m_creator = nullptr;

    // A failed statement gives a warning but does not fail the test; the caller notices it by the
    // rows it misses. Statements that return nothing, such as DELETE or CREATE TRIGGER, go through
    // here too.
    QStringList sql(const QString &text)
    {
        QString error;
        const QStringList rows = m_db.query(text, &error);
        if (!error.isEmpty())
            qWarning() << text << error;
        return rows;
    }
    // The first row, or an empty string when there is none. An empty stored value looks the same
    // as no row, so a caller that must tell them apart has to make the query return some mark
    // instead.
    QString one(const QString &text)
    {
        const QStringList rows = sql(text);
        return rows.isEmpty() ? QString() : rows.first();
    }

    // Runs the procedure once on a fresh logic object, which is destroyed on return. Nothing is
    // returned: the caller judges the run by the database and by a Messages object, which has to
    // be created before the call to catch the boxes and answer the question.
    void run(const QVariantList &ids)
    {
        QScopedPointer<BaseBusinessLogic> logic(
            m_creator->create(ObjectInfo(QStringLiteral("procedure"), 61993), ObjectInfo()));
        // The macro returns from run() alone; the calling test goes on, already marked as failed.
        QVERIFY(logic);
        logic->executeOperation(QStringLiteral("GET"), {value(QStringLiteral("generateIds"), ids),
                                                        value(QStringLiteral("closingAction"), QString())});
    }

    // Every row the procedure may write, as text.
    QStringList everything()
    {
        // Whole rows are turned into text, so a changed column shows as well as an added or lost
        // row. The leading letter keeps apart equal rows of different tables, UNION ALL keeps
        // duplicates, and the sort makes two snapshots comparable whatever order the rows are
        // stored in. Classifier records are part of it, so a test that inserts one must do so
        // before its first snapshot.
        return sql(QStringLiteral(
            "SELECT 'p' || row(p.*)::text FROM s_content.dict_exchange_protocols p UNION ALL SELECT 'i' || row(i.*)::text "
            "FROM s_content.part_protocol_packageinfo i UNION ALL SELECT 'e' || row(e.*)::text FROM "
            "s_content.dict_entity_conversion_rules e UNION ALL SELECT 'f' || row(f.*)::text FROM "
            "s_content.dict_field_conversion_rules f UNION ALL SELECT 'b' || row(b.*)::text FROM "
            "s_content.dict_field_base_types b UNION ALL SELECT 'c' || row(c.*)::text FROM s_content.dict_classifiers c "
            "ORDER BY 1"));
    }

    QStringList protocols() { return sql(QStringLiteral("SELECT id FROM s_content.dict_exchange_protocols ORDER BY id")); }

    // Copies of classifier records (ids from firstId on, one per metaview
    // given) run with the ones of ids: the name of the one protocol made
    // (empty, the test failed, when not exactly one was made).
    QString protocolNameWithCopies(int firstId, const QStringList &metaviews, QVariantList ids)
    {
        // The metaviews must not be empty, or the INSERT below would have no VALUES, and they must
        // hold no single quote, as they are put into the statement as they are.
        QString error;
        QStringList rows;
        for (int i = 0; i < metaviews.size(); ++i) {
            // The first arg() fills both places of %1, the id and the name. With firstId 6910 and
            // i = 1 the row begins (6911, 'Копия 6911', and the second arg() then sets the
            // metaview.
            rows << QStringLiteral("(%1, 'Копия %1', '%2', 'ПозицииКлассификаторов', false)")
                        .arg(firstId + i)
                        .arg(metaviews.at(i));
            // The list is a by-value parameter, so the caller's own is untouched. The copies
            // follow the ids given, which is the order the tests expect the aliases to have in the
            // name.
            ids << firstId + i;
        }
        // Removes the copies on every way out, the early returns included. BETWEEN takes in both
        // ends: six copies from 6910 are 6910 to 6915. The guard stands before the INSERT, so
        // after a refused INSERT it simply finds nothing to delete. The protocol made from the
        // copies is kept.
        const auto cleanup = qScopeGuard([&] {
            sql(QStringLiteral("DELETE FROM s_content.dict_classifiers WHERE id BETWEEN %1 AND %2")
                    .arg(firstId)
                    .arg(firstId + metaviews.size() - 1));
        });
        // QVERIFY2 leaves by a plain "return;", which does not compile in a function returning
        // QString. Inside a lambda it does, but then it ends the lambda alone, hence the question
        // to currentTestFailed() afterwards.
        [&] {
            QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_classifiers (id, name, metaview, "
                                                "data_table_alias, arbitrary) VALUES ")
                                     + rows.join(QStringLiteral(", ")),
                                 &error),
                     qPrintable(error));
        }();
        if (QTest::currentTestFailed())
            return QString();
        const QStringList before = protocols();
        Messages messages;
        run(ids);
        // A failure here does not stop the function at once; the currentTestFailed() check after
        // the count below catches both.
        [&] { QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all())); }();
        QStringList added = protocols();
        for (const QString &id : before)
            added.removeAll(id);
        [&] { QCOMPARE(added.size(), 1); }();
        if (QTest::currentTestFailed())
            return QString();
        return one(QStringLiteral("SELECT name FROM s_content.dict_exchange_protocols WHERE id = %1").arg(added.first()));
    }

private slots:
    // The steps build on each other: the database is opened first, then the plug-in under test is
    // loaded, then another procedure puts the two classifiers' tables into information structure
    // 1. Without those entities a run is refused, as the test with the quoted alias shows for an
    // alias that has none.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(openDemo(m_db, &error), qPrintable(error));
        m_creator = loadCreator(m_loader, QStringLiteral("classifierexchangerulesbusinesslogic"));
        QVERIFY(m_creator);
        // The alias and the purpose the plug-in reports about itself show that the library loaded
        // is the procedure meant.
        QCOMPARE(m_creator->getDestinationAlias(), QStringLiteral("GenerateClassifierProtocol"));
        QCOMPARE(m_creator->getDestinationPurpose(), u("Процедура"));
        // The classifiers become entities of the main structure first.
        BaseBusinessLogicCreator *meta = loadCreator(m_metaLoader, QStringLiteral("metatoinfostructprocedurebusinesslogic"));
        QVERIFY(meta);
        QScopedPointer<BaseBusinessLogic> logic(meta->create(ObjectInfo(QStringLiteral("procedure"), 61990), ObjectInfo()));
        Messages messages;
        logic->executeOperation(
            QStringLiteral("GET"),
            {value(QStringLiteral("informationStructureId"), QVariant::fromValue<quint64>(1)),
             value(QStringLiteral("tableAliases"), QVariant(QStringList{u("ЕдиницыИзмерения"), u("Валюты")})),
             value(QStringLiteral("needUpdateEntityesDeleteMarks"), false),
             value(QStringLiteral("needUpdateEntitiesList"), false)});
        // The operation's outcome is read from the boxes it showed: type 3 is an error, and the
        // text of all boxes goes into the failure message.
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entities WHERE structure_id = 1 AND alias IN "
                                    "('ЕдиницыИзмерения', 'Валюты')")),
                 QStringLiteral("2"));
    }

    void cleanupTestCase()
    {
        // The check covers a start that failed before dbUtils was set up.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void twoClassifiersGiveTheProtocolItsParametersAndRules()
    {
        const QStringList before = protocols();
        Messages messages;
        // The question is asked while no transaction is open.
        bool inTransaction = true;
        // inTransaction starts as true, so a question that never comes fails the check below just
        // as one asked inside a transaction does. The direct connection runs the lambda while the
        // signal is being emitted, so it sees the transaction state at the very moment of asking.
        const QMetaObject::Connection probe = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, this,
            [&inTransaction](QString, int *, QString, QString, QString, QStringList, int, int, bool) {
                inTransaction = dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
            },
            Qt::DirectConnection);
        // The 0 is no classifier's id: the run must pass over it without an error, and the rules
        // checked below are those of 6901 and 6902 alone.
        run({6901, 6902, 0});
        // The lambda holds a reference to a local variable; left connected, it would write to a
        // dead one when a later test's run asks its question.
        disconnect(probe);
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QCOMPARE(messages.texts(4), QStringList{u("Добавить полный перечень сущностей ссылочных полей?")});
        QVERIFY(!inTransaction);
        QStringList added = protocols();
        for (const QString &id : before)
            added.removeAll(id);
        QCOMPARE(added.size(), 1);
        const QString protocol = added.first();
        // Kept before the detailed checks, so that a failure in one of them does not take the id
        // away from the export test.
        m_protocol = protocol;

        // The abbreviation is cut to its column's 20 characters: the whole
        // list had the protocol's insert refused.
        QCOMPARE(sql(QStringLiteral("SELECT name || '|' || abbreviation || '|' || db_structure_id || '|' || "
                                    "external_structure_id || '|' || file_name_template || '|' || add_rules_to_file FROM "
                                    "s_content.dict_exchange_protocols WHERE id = %1")
                         .arg(protocol)),
                 QStringList{u("Автоматически сгенерированный протокол обмена классификаторов ЕдиницыИзмерения, Валюты|"
                               "ЕдиницыИзмерения, Ва|1|1|NSI_{DATETIME:yyyyMMdd_hhmmss}|true")});
        // The scripts are built for the first classifier.
        const QString before_export =
            sql(QStringLiteral("SELECT before_export FROM s_content.dict_exchange_protocols WHERE id = %1").arg(protocol))
                .join(QLatin1Char('\n'));
        QVERIFY2(before_export.startsWith(u("objectParameters.addParam(\"addLinkEntityAttributes\", true);\n")),
                 qPrintable(before_export));
        // The quoted alias is there and the placeholder is gone, so the script's template was
        // filled in, not just copied.
        QVERIFY2(before_export.contains(u("\"ЕдиницыИзмерения\"")) && !before_export.contains(u("@aliasClassif@")),
                 qPrintable(before_export));

        // In SQL, joining text with NULL gives NULL, so without coalesce a parameter that has no
        // default would lose its whole row; with it, the first shows as
        // "1:informationSource::Строка". Sorting by the text keeps the serial numbers in order
        // while they have one digit. The second parameter must carry the uuid of this very
        // protocol.
        QCOMPARE(sql(QStringLiteral("SELECT i.serial_number || ':' || i.name || ':' || coalesce(i.default_value, '') || ':' "
                                    "|| b.name FROM s_content.part_protocol_packageinfo i JOIN "
                                    "s_content.dict_field_base_types b ON b.id = i.type_id WHERE i.link = %1 ORDER BY 1")
                         .arg(protocol)),
                 QStringList({u("1:informationSource::Строка"),
                              u("2:protocolUUID:%1:Строка")
                                  .arg(one(QStringLiteral("SELECT uuid FROM s_content.dict_exchange_protocols WHERE id = %1")
                                               .arg(protocol))),
                              u("3:formatVersion:2.1:Строка"), u("4:comment::Строка"),
                              u("5:contentDataType:CLASSIFIER_DATA:Строка")}));

        // One entity rule per classifier, exported, the entity on both sides.
        QCOMPARE(sql(QStringLiteral("SELECT r.name || ':' || r.tag_name || ':' || r.is_export_rule || ':' || "
                                    "r.replace_existing || ':' || r.export_by_reference || ':' || (r.db_entity_id = "
                                    "e.id AND r.external_entity_id = e.id) FROM s_content.dict_entity_conversion_rules r "
                                    "JOIN s_content.dict_is_entities e ON e.alias = r.name AND e.structure_id = 1 WHERE "
                                    "r.protocol_id = %1 ORDER BY 1")
                         .arg(protocol)),
                 QStringList({u("Валюты:Валюты:true:true:false:true"),
                              u("ЕдиницыИзмерения:ЕдиницыИзмерения:true:true:false:true")}));
        // The field rules: every field of the entity but the excluded ones,
        // each pointing at its field on both sides; the classifier's key
        // ("Код позиции") is the search field.
        QCOMPARE(sql(QStringLiteral("SELECT f.name || ':' || f.perform_search || ':' || (f.db_field_id = x.id AND "
                                    "f.external_field_id = x.id) FROM s_content.dict_field_conversion_rules f JOIN "
                                    "s_content.dict_entity_conversion_rules r ON r.id = f.parent_conversion_rule_id JOIN "
                                    "s_content.dict_is_entity_fields x ON x.id = f.db_field_id WHERE r.protocol_id = %1 "
                                    "AND r.name = 'ЕдиницыИзмерения' ORDER BY 1")
                         .arg(protocol)),
                 QStringList({u("ДатаВведенияВДействие:false:true"), u("ДатаПрекращенияДействия:false:true"),
                              u("КодПозицииКлассификатора:true:true"), u("Наименование:false:true"),
                              u("ПризнакАрхивнойЗаписи:false:true")}));
    }

    // The generated protocol's XML export: one element per current position
    // of each classifier (its own positions only, the archived ones left
    // out), as xmllint reads the file; its schema compiles.
    void theGeneratedProtocolExportsTheClassifiers()
    {
        // Run by itself, without the first test, this one stops here.
        QVERIFY(!m_protocol.isEmpty());
        BaseBusinessLogicCreator *schema = loadCreator(m_schemaLoader, QStringLiteral("conversionschemabusinesslogic"));
        QVERIFY(schema);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("classifiers.xml"));
        // Each operation gets a logic object of its own. Both are handed the same file name, but
        // the schema checked further down is read from the protocol's xsd_schema column.
        const auto runSchema = [&](const QString &operation) {
            QScopedPointer<BaseBusinessLogic> logic(
                schema->create(ObjectInfo(QStringLiteral("procedure"), 61991), ObjectInfo()));
            logic->executeOperation(
                QStringLiteral("GET"),
                {ObjectPropertyPointer(new ObjectInfoProperty(
                     QStringLiteral("objectInfo"), ObjectInfo(QStringLiteral("dict_item"), m_protocol.toULongLong()))),
                 value(QStringLiteral("generateOperationType"), operation), value(QStringLiteral("exportFileName"), path)});
        };
        Messages messages;
        runSchema(QStringLiteral("exportToXml"));
        runSchema(QStringLiteral("generateXsd"));
        // The texts are compared as a whole list, so both operations must report success, once
        // each and in the order they were run.
        QCOMPARE(messages.texts(1), QStringList({u("XML успешно сформировано."), u("XSD описание успешно сформировано.")}));

        // The output is trimmed because xmllint ends it with a line break, while the database's
        // counts come without one. If xmllint does not start or finds nothing, the result is an
        // empty string, which equals no count.
        const auto xpath = [&](const QString &expression) {
            QProcess lint;
            lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
            lint.waitForFinished(60000);
            return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
        };
        // IS NOT TRUE counts positions whose mark is NULL along with those marked false; a plain
        // NOT would leave the NULL ones out and the two counts could differ.
        QCOMPARE(xpath(u("count(/root/content/data_ЕдиницыИзмерения)")),
                 one(QStringLiteral("SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 6901 AND "
                                    "is_archived IS NOT TRUE")));
        // No condition on the archive mark here: the numbers agree as long as this classifier has
        // no archived positions.
        QCOMPARE(xpath(u("count(/root/content/data_Валюты)")),
                 one(QStringLiteral("SELECT count(*) FROM s_content.location_classifiers WHERE id_classifier = 6902")));
        // As many codes as positions. Two empty answers would be equal as well, but the comparison
        // with the database above has already ruled that out.
        QCOMPARE(xpath(u("count(/root/content/data_ЕдиницыИзмерения/КодПозицииКлассификатора)")),
                 xpath(u("count(/root/content/data_ЕдиницыИзмерения)")));
        QCOMPARE(xpath(u("count(//data_ЕдиницыИзмерения[Наименование='Кг'])")), QStringLiteral("0"));
        // Four elements, though the protocol holds five parameters.
        QCOMPARE(xpath(QStringLiteral("count(/root/packageInfo/*)")), QStringLiteral("4"));

        const QString xsd = dir.filePath(QStringLiteral("protocol.xsd"));
        QFile file(xsd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_db.query(QStringLiteral("SELECT xsd_schema FROM s_content.dict_exchange_protocols WHERE id = %1")
                                  .arg(m_protocol))
                       .join(QLatin1Char('\n'))
                       .toUtf8());
        // Closing writes out what is still buffered; xmllint, a separate process, could otherwise
        // read a shortened file.
        file.close();
        QProcess lint;
        // Parse errors go to the error channel; merged, they appear in the failure message below.
        lint.setProcessChannelMode(QProcess::MergedChannels);
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xsd});
        lint.waitForFinished(60000);
        QVERIFY2(lint.exitCode() == 0, lint.readAll().constData());
        // The classifiers' elements in the schema's content.
        QVERIFY(m_db.query(QStringLiteral("SELECT xsd_schema LIKE '%%name=\"ЕдиницыИзмерения\"%%' FROM "
                                          "s_content.dict_exchange_protocols WHERE id = %1")
                               .arg(m_protocol))
                    .value(0)
                == QStringLiteral("t"));
    }

    // A catalogue alias with a quote: bound wherever it goes, it names no
    // dictionary; the run is refused and takes everything back.
    void anAliasWithAQuoteChangesNothing()
    {
        // The doubled quotes in the SQL literal store the alias as Валюты' OR '1'='1. Pasted into
        // a condition between quotes, it would turn into one that holds for all rows and so find
        // some dictionary.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, "
                                            "arbitrary) VALUES (6903, 'Ловушка', 'Валюты'' OR ''1''=''1', "
                                            "'ПозицииКлассификаторов', true)"),
                             &error),
                 qPrintable(error));
        // Taken after the INSERT, since the snapshot includes the classifier records; taken
        // earlier, it would differ by record 6903 whatever the run did.
        const QStringList before = everything();
        Messages messages;
        // The first classifier is a good one, so the run has something it could write before the
        // second is refused.
        run({6901, 6903});
        QCOMPARE(everything(), before);
        QCOMPARE(messages.texts(3), QStringList{u("Не найдена сущность <b>Валюты' OR '1'='1</b> в информационной структуре.")});
        sql(QStringLiteral("DELETE FROM s_content.dict_classifiers WHERE id = 6903"));
    }

    // Classifiers whose aliases make a list longer than the protocol's name
    // column holds: the name is cut to the column (150 characters, its end
    // marked by "…") and the run succeeds.
    void aLongListOfClassifiersGivesANameThatFits()
    {
        // Six copies alternating between the two aliases, plus the two real classifiers, make
        // eight names: four of 16 characters and four of 6 are 88, seven separators add 14, and
        // the fixed beginning has 62. The whole would be 164 characters, 14 more than the column
        // takes.
        QStringList metaviews;
        for (int i = 0; i < 6; ++i)
            metaviews << (i % 2 ? u("Валюты") : u("ЕдиницыИзмерения"));
        const QString name = protocolNameWithCopies(6910, metaviews, {6901, 6902});
        if (QTest::currentTestFailed())
            return;
        // The mark counts towards the limit: 149 characters of the name and the one-character "…".
        QCOMPARE(name.size(), 150);
        QVERIFY2(name.startsWith(u("Автоматически сгенерированный протокол обмена классификаторов ЕдиницыИзмерения, "
                                   "Валюты, ЕдиницыИзмерения")),
                 qPrintable(name));
        QVERIFY2(name.endsWith(QChar(0x2026)), qPrintable(name));
    }

    // A list that makes the name exactly as long as its column (150
    // characters, each two bytes in UTF-8) is kept whole, with no mark of
    // a cut.
    void aNameOfTheColumnsLengthIsKeptWhole()
    {
        // Four copies and classifier 6901 make five equal aliases: 62 characters of fixed text, 5
        // × 16 of aliases and 4 × 2 of separators give exactly 150. One character more would
        // already call for a cut.
        QStringList metaviews;
        for (int i = 0; i < 4; ++i)
            metaviews << u("ЕдиницыИзмерения");
        const QString name = protocolNameWithCopies(6920, metaviews, {6901});
        if (QTest::currentTestFailed())
            return;
        QStringList aliases;
        for (int i = 0; i < 5; ++i)
            aliases << u("ЕдиницыИзмерения");
        const QString whole =
            u("Автоматически сгенерированный протокол обмена классификаторов ") + aliases.join(QStringLiteral(", "));
        // Checks the test's own premise: if the texts change length, this fails first, and not the
        // comparison of the name.
        QCOMPARE(whole.size(), 150);
        QCOMPARE(name, whole);
    }

    // A field rule that the database refuses after the protocol, its
    // parameters and the entity rules were written takes them all back.
    void aFailureInTheMiddleTakesEverythingBack()
    {
        const QStringList before = everything();
        // The trigger raises an error for a field rule of one name and lets the others through, so
        // the run gets as far as the field rules before it breaks.
        sql(QStringLiteral("CREATE FUNCTION s_content.f_refuse_rule() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                           "NEW.name = 'Наименование' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; "
                           "CREATE TRIGGER tr_refuse_rule BEFORE INSERT ON s_content.dict_field_conversion_rules FOR EACH "
                           "ROW EXECUTE FUNCTION s_content.f_refuse_rule()"));
        Messages messages;
        run({6901, 6902});
        // Dropped before the checks, because a failed check leaves the function and the trigger
        // would then break the runs of later tests. The trigger goes first: PostgreSQL does not
        // drop a function that a trigger still uses.
        sql(QStringLiteral("DROP TRIGGER tr_refuse_rule ON s_content.dict_field_conversion_rules; "
                           "DROP FUNCTION s_content.f_refuse_rule()"));
        QCOMPARE(everything(), before);
        // That an error was shown is enough; its wording comes partly from the database and is not
        // compared.
        QVERIFY(!messages.texts(3).isEmpty());
        // A transaction left open would take in the statements of the runs that follow.
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
    }

    // A null option means "leave the setting as it is", while "" really sets it to empty, which is
    // the case of the missing main structure. An empty message means the run must end without a
    // word.
    void runsThatWriteNothing_data()
    {
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("message");
        QTest::newRow("no ids") << QVariantList() << QString() << QString();
        QTest::newRow("no main structure") << QVariantList{6901} << "" << u("Не задана основная информационная система");
        QTest::newRow("unknown main structure")
            << QVariantList{6901} << "00000000-0000-0000-0000-000000000000"
            << u("Ошибка чтения записи информационной структуры.");
    }
    void runsThatWriteNothing()
    {
        QFETCH(QVariantList, ids);
        QFETCH(QString, option);
        QFETCH(QString, message);
        const QStringList before = everything();
        const QString main = QStringLiteral("ОсновнаяИнформационнаяСтруктура");
        const QVariant kept = objectHelper->getOptionValue(main, QVariant());
        // isNull(), not isEmpty(): the row with "" has to reach setOptionValue().
        if (!option.isNull())
            objectHelper->setOptionValue(main, option);
        Messages messages;
        run(ids);
        // Put back before the first check, since a failing one returns at once and later tests
        // need the real main structure.
        objectHelper->setOptionValue(main, kept);
        QCOMPARE(everything(), before);
        // Information and error boxes are taken together: the table says which text appears, not
        // in which kind of box.
        QStringList shown = messages.texts(1) + messages.texts(3);
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The generator's field settings: entries joined by "_", the keywords
    // in any letter case, names split at "," as written (a blank kept), an
    // entry without its closing parenthesis ignored, later entries winning.
    void generatorSettingsChooseTheFields_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("none") << QString() << QStringList() << QStringList();
        QTest::newRow("two added") << u("ДОБАВИТЬПОЛЯ(УУИД,Классификатор)") << QStringList{u("УУИД"), u("Классификатор")} << QStringList();
        // The second name is read as " Классификатор" with its blank, which is no field's name, so
        // УУИД alone is added.
        QTest::newRow("a blank stays in the name")
            << u("ДОБАВИТЬПОЛЯ(УУИД, Классификатор)") << QStringList{u("УУИД")} << QStringList();
        QTest::newRow("lower-case keyword") << u("исключитьполя(Наименование)") << QStringList()
                                            << QStringList{u("Наименование")};
        QTest::newRow("no closing parenthesis") << u("ИСКЛЮЧИТЬПОЛЯ(Наименование") << QStringList() << QStringList();
        // Excluded first and added again by the second entry, the field stays, and the expected
        // list is the usual one with nothing added or removed.
        QTest::newRow("the later entry wins")
            << u("ИСКЛЮЧИТЬПОЛЯ(Наименование)_ДОБАВИТЬПОЛЯ(Наименование)") << QStringList() << QStringList();
        QTest::newRow("both kinds") << u("ДОБАВИТЬПОЛЯ(УУИД)_ИСКЛЮЧИТЬПОЛЯ(ПризнакАрхивнойЗаписи,Наименование)")
                                    << QStringList{u("УУИД")}
                                    << QStringList{u("ПризнакАрхивнойЗаписи"), u("Наименование")};
    }
    void generatorSettingsChooseTheFields()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        const QString option = QStringLiteral("НастройкиГенератораПротоколовОбмена");
        const QVariant kept = objectHelper->getOptionValue(option, QVariant());
        objectHelper->setOptionValue(option, settings);
        const QStringList before = protocols();
        Messages messages;
        run({6901});
        // Restored straight after the run, before any check can leave the function.
        objectHelper->setOptionValue(option, kept);
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QStringList made = protocols();
        for (const QString &id : before)
            made.removeAll(id);
        QCOMPARE(made.size(), 1);
        const QString protocol = made.first();
        // The fields a run takes without any settings, the same five the first test finds. The
        // data row's names are then added and its excluded ones removed, e.g. "both kinds" gives 5
        // + 1 - 2 = 4 fields.
        QStringList expected{u("ДатаВведенияВДействие"), u("ДатаПрекращенияДействия"), u("КодПозицииКлассификатора"),
                             u("Наименование"), u("ПризнакАрхивнойЗаписи")};
        for (const QString &name : added)
            expected << name;
        for (const QString &name : removed)
            expected.removeAll(name);
        expected.sort();
        QStringList fields = sql(QStringLiteral("SELECT f.name FROM s_content.dict_field_conversion_rules f JOIN "
                                                "s_content.dict_entity_conversion_rules r ON r.id = "
                                                "f.parent_conversion_rule_id WHERE r.protocol_id = %1 AND r.name = "
                                                "'ЕдиницыИзмерения' ORDER BY 1")
                                     .arg(protocol));
        // Sorted again here because the database orders text by its own collation, which may
        // differ from the way QStringList sorts.
        fields.sort();
        QCOMPARE(fields, expected);
    }

    // A link field whose default value is ";" and the linked table's alias
    // (";Валюты") takes that table's rule as its conversion rule, the rule
    // of an entity the list took in for this very field; a default without
    // the ";" names no table, and then, as without a default, the link's
    // own table (the catalogue, not in the protocol) gives none.
    void aLinkFieldTakesTheRuleOfTheTableItsDefaultNames_data()
    {
        // A rule of "-" stands for a field rule that exists but points to no conversion rule.
        QTest::addColumn<QString>("defaultValue"); // empty: none
        QTest::addColumn<QString>("rule");
        QTest::newRow("\";\" and the alias") << u(";Валюты") << u("Валюты");
        QTest::newRow("the alias alone") << u("Валюты") << u("-");
        QTest::newRow("no default") << QString() << u("-");
    }
    void aLinkFieldTakesTheRuleOfTheTableItsDefaultNames()
    {
        QFETCH(QString, defaultValue);
        QFETCH(QString, rule);
        // The tail of the UPDATE built below; it picks out the one field whose default is changed.
        const QString field = QStringLiteral(
            "FROM s_content_meta.t_table t WHERE f.table_id = t.id AND t.alias = 'ЕдиницыИзмерения' AND f.alias = "
            "'Классификатор'");
        // NULL is read as '<null>', so that an empty answer from one() means the field was not
        // found, and so that setDefault() can later put the NULL back.
        const QString kept = one(QStringLiteral("SELECT coalesce(f.default_value, '<null>') FROM s_content_meta.t_table_field f, "
                                                "s_content_meta.t_table t WHERE f.table_id = t.id AND t.alias = "
                                                "'ЕдиницыИзмерения' AND f.alias = 'Классификатор'"));
        QVERIFY(!kept.isEmpty());
        // Returns how many fields were changed, counted from the ids RETURNING gives. An empty
        // value and '<null>' both write NULL; other text is put between quotes as it is, so
        // ";Валюты" becomes SET default_value = ';Валюты'.
        const auto setDefault = [&](const QString &value) {
            return sql(QStringLiteral("UPDATE s_content_meta.t_table_field f SET default_value = %1 %2 RETURNING f.id")
                           .arg(value.isEmpty() || value == QStringLiteral("<null>") ? QStringLiteral("NULL")
                                                                                   : QStringLiteral("'%1'").arg(value),
                                field))
                .size();
        };
        QCOMPARE(setDefault(defaultValue), 1);
        const QString option = QStringLiteral("НастройкиГенератораПротоколовОбмена");
        const QVariant keptOption = objectHelper->getOptionValue(option, QVariant());
        // The link field is not among those taken by default; without this setting it would have
        // no field rule and the query at the end would find no row.
        objectHelper->setOptionValue(option, u("ДОБАВИТЬПОЛЯ(Классификатор)"));
        const QStringList before = protocols();
        Messages messages;
        // Both classifiers are in the run, so the protocol has a rule for Валюты that the field
        // can point to.
        run({6901, 6902});
        objectHelper->setOptionValue(option, keptOption);
        // The metadata is shared with whatever runs next, so the old default returns before the
        // checks, and the count shows that it did.
        QCOMPARE(setDefault(kept), 1);
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QStringList made = protocols();
        for (const QString &id : before)
            made.removeAll(id);
        QCOMPARE(made.size(), 1);
        // The LEFT JOIN keeps a field rule without a conversion rule and shows it as '-'; with an
        // inner join it would look the same as a missing field rule.
        QCOMPARE(sql(QStringLiteral("SELECT coalesce(l.name, '-') FROM s_content.dict_field_conversion_rules f JOIN "
                                    "s_content.dict_entity_conversion_rules r ON r.id = f.parent_conversion_rule_id LEFT "
                                    "JOIN s_content.dict_entity_conversion_rules l ON l.id = f.conversion_rule_id WHERE "
                                    "r.protocol_id = %1 AND r.name = 'ЕдиницыИзмерения' AND f.name = 'Классификатор'")
                         .arg(made.first())),
                 QStringList{rule});
    }
};

QTEST_MAIN(TestDbClassifierProtocol)
#include "tst_db_classifierprotocol.moc"
