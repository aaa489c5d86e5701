// The procedure "MetaToIs" through its plug-in on the demo database: the
// entities, fields and type rows it writes agree with the metadata as psql
// reads it; a rerun keeps every id and adds no row; fields and entities whose
// metadata object is gone are marked deleted (never removed), and a field of
// a part table is not marked for a gone field of the same alias of its
// dictionary; a statement that fails in the middle of a run leaves every
// table as it was; a declined question, another operation or no structure
// writes nothing.
#include "classifiertestenv.h"

using namespace zvclassifiertest;
using ObjectInfo = ObjectHelper::ObjectInfo;

class TestDbMetaToIs : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    QPluginLoader m_loader;
    BaseBusinessLogicCreator *m_creator = nullptr;

    QStringList sql(const QString &text)
    {
        QString error;
        const QStringList rows = m_db.query(text, &error);
        if (!error.isEmpty())
            qWarning() << text << error;
        return rows;
    }
    QString one(const QString &text)
    {
        const QStringList rows = sql(text);
        return rows.isEmpty() ? QString() : rows.first();
    }

    void run(const ObjectPropertyList &properties, const QString &operation = QStringLiteral("GET"))
    {
        QScopedPointer<BaseBusinessLogic> logic(
            m_creator->create(ObjectInfo(QStringLiteral("procedure"), 61990), ObjectInfo()));
        QVERIFY(logic);
        logic->executeOperation(operation, properties);
    }

    static ObjectPropertyList forStructure(quint64 structure, const QStringList &aliases)
    {
        return {value(QStringLiteral("informationStructureId"), QVariant::fromValue<quint64>(structure)),
                value(QStringLiteral("tableAliases"), QVariant(aliases)),
                value(QStringLiteral("needUpdateEntitiesList"), false)};
    }

    // Every row of the structure's entities and fields that a rerun must
    // keep: id, alias, parent, class, group flag and delete mark.
    QStringList snapshot(quint64 structure)
    {
        return sql(QStringLiteral("SELECT 'e' || id || ':' || alias || ':' || deletion_mark FROM s_content.dict_is_entities "
                                  "WHERE structure_id = %1 UNION ALL SELECT 'f' || f.id || ':' || f.alias || ':' || "
                                  "coalesce(f.parent_id::text, '-') || ':' || f.field_class_id || ':' || f.is_group || ':' "
                                  "|| f.deletion_mark FROM s_content.dict_is_entity_fields f JOIN s_content.dict_is_entities "
                                  "e ON e.id = f.entity_id WHERE e.structure_id = %1 ORDER BY 1")
                       .arg(structure));
    }

    QString entityId(quint64 structure, const QString &alias)
    {
        return one(QStringLiteral("SELECT id FROM s_content.dict_is_entities WHERE structure_id = %1 AND alias = '%2'")
                       .arg(structure)
                       .arg(alias));
    }

    QString newStructure(int id)
    {
        sql(QStringLiteral("INSERT INTO s_content.dict_information_structures (id, name) VALUES (%1, 'Проверка %1')")
                .arg(id));
        return QString::number(id);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(openDemo(m_db, &error), qPrintable(error));
        m_creator = loadCreator(m_loader, QStringLiteral("metatoinfostructprocedurebusinesslogic"));
        QVERIFY(m_creator);
        QCOMPARE(m_creator->getDestinationAlias(), QStringLiteral("MetaToIs"));
        QCOMPARE(m_creator->getDestinationPurpose(), objectHelper->getObjectTypeAlias(QStringLiteral("procedure")));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // First, while no run has created a base type yet: a part-table field
    // whose insert fails takes back everything the run wrote before it, the
    // updated demo rows and the new base types included.
    void aFailureInTheMiddleLeavesEveryTableAsItWas()
    {
        const QString tables = QStringLiteral(
            "SELECT 'e' || row(e.*)::text FROM s_content.dict_is_entities e UNION ALL SELECT 'f' || row(f.*)::text FROM "
            "s_content.dict_is_entity_fields f UNION ALL SELECT 't' || row(t.*)::text FROM s_content.part_is_field_types t "
            "UNION ALL SELECT 'b' || row(b.*)::text FROM s_content.dict_field_base_types b ORDER BY 1");
        const QStringList before = sql(tables);
        sql(QStringLiteral("CREATE FUNCTION s_content.f_refuse_phone() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF NEW.alias = 'Телефон' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; "
                           "CREATE TRIGGER tr_refuse_phone BEFORE INSERT ON s_content.dict_is_entity_fields FOR EACH ROW "
                           "EXECUTE FUNCTION s_content.f_refuse_phone()"));
        Messages messages;
        run(forStructure(1, {u("Номенклатура"), u("Поставщики"), u("Организации")}));
        sql(QStringLiteral("DROP TRIGGER tr_refuse_phone ON s_content.dict_is_entity_fields; "
                           "DROP FUNCTION s_content.f_refuse_phone()"));
        QCOMPARE(sql(tables), before);
        // The query layer reported the database error; the procedure said
        // nothing of a success.
        QVERIFY2(!messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
    }

    void firstRunWritesEntitiesFieldsAndTypes()
    {
        const QString structure = newStructure(50);
        Messages messages;
        run(forStructure(50, {u("Номенклатура"), u("Поставщики")}));
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QCOMPARE(messages.texts(4).size(), 1);
        QVERIFY(messages.texts(4).first().contains(u("<b>Проверка 50</b>")));

        QCOMPARE(sql(QStringLiteral("SELECT alias || ':' || name || ':' || deletion_mark FROM s_content.dict_is_entities "
                                    "WHERE structure_id = %1 ORDER BY alias")
                         .arg(structure)),
                 QStringList({u("Номенклатура:Номенклатура:false"), u("Поставщики:Поставщики:false")}));
        const QString goods = entityId(50, u("Номенклатура"));
        const QString suppliers = entityId(50, u("Поставщики"));

        // The dictionary's own fields are its metadata fields and УУИД.
        for (const QPair<QString, int> &table : {qMakePair(goods, 1003), qMakePair(suppliers, 1051)}) {
            QCOMPARE(sql(QStringLiteral("SELECT alias || ':' || name FROM s_content.dict_is_entity_fields WHERE entity_id = "
                                        "%1 AND parent_id IS NULL AND field_class_id = 1 ORDER BY 1")
                             .arg(table.first)),
                     sql(QStringLiteral("SELECT alias || ':' || name_full FROM s_content_meta.t_table_field WHERE table_id = "
                                        "%1 UNION SELECT 'УУИД:УУИД' ORDER BY 1")
                             .arg(table.second)));
        }
        // The part table is a group of class 2; its fields leave out the
        // link to the owner and add УУИД.
        QCOMPARE(sql(QStringLiteral("SELECT alias || ':' || field_class_id || ':' || is_group FROM "
                                    "s_content.dict_is_entity_fields WHERE entity_id = %1 AND parent_id IS NULL AND "
                                    "field_class_id <> 1")
                         .arg(suppliers)),
                 QStringList{u("КонтактыПоставщика:2:true")});
        QCOMPARE(sql(QStringLiteral("SELECT f.alias FROM s_content.dict_is_entity_fields f JOIN "
                                    "s_content.dict_is_entity_fields g ON g.id = f.parent_id WHERE g.alias = "
                                    "'КонтактыПоставщика' AND f.entity_id = %1 AND f.field_class_id = 1 AND NOT f.is_group "
                                    "ORDER BY 1")
                         .arg(suppliers)),
                 QStringList({u("Контакт"), u("Телефон"), u("УУИД")}));
        // Every field row knows its structure; every attribute field has one
        // type row, a group none.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields f JOIN s_content.dict_is_entities "
                                    "e ON e.id = f.entity_id WHERE e.structure_id = 50 AND f.structure_id IS DISTINCT FROM 50")),
                 QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields f JOIN s_content.dict_is_entities "
                                    "e ON e.id = f.entity_id WHERE e.structure_id = 50 AND (SELECT count(*) FROM "
                                    "s_content.part_is_field_types t WHERE t.link = f.id) <> CASE WHEN f.is_group THEN 0 "
                                    "ELSE 1 END")),
                 QStringLiteral("0"));
        // The base type is the metabase type's full name.
        const struct
        {
            QString entity;
            const char *alias;
            QString type;
        } types[] = {{goods, "Цена", one("SELECT name_full FROM s_content_meta.t_type WHERE id = 17")},
                     {suppliers, "Рейтинг", one("SELECT name_full FROM s_content_meta.t_type WHERE id = 15")},
                     {suppliers, "Телефон", one("SELECT name_full FROM s_content_meta.t_type WHERE id = 11")},
                     {goods, "УУИД", u("Уникальный идентификатор")}};
        for (const auto &row : types) {
            QVERIFY(!row.type.isEmpty());
            QCOMPARE(sql(QStringLiteral("SELECT b.name FROM s_content.part_is_field_types t JOIN "
                                        "s_content.dict_field_base_types b ON b.id = t.base_type_id JOIN "
                                        "s_content.dict_is_entity_fields f ON f.id = t.link WHERE f.entity_id = %1 AND "
                                        "f.alias = '%2'")
                             .arg(row.entity, u(row.alias))),
                     QStringList{row.type});
        }
        // ИдентификаторРодительскойЗаписи links to Номенклатура, which became an entity only in
        // this run: no type entity yet.
        QCOMPARE(one(QStringLiteral("SELECT coalesce(t.entity_id::text, 'null') FROM s_content.part_is_field_types t JOIN "
                                    "s_content.dict_is_entity_fields f ON f.id = t.link WHERE f.entity_id = %1 AND f.alias "
                                    "= 'ИдентификаторРодительскойЗаписи'")
                         .arg(goods)),
                 QStringLiteral("null"));
    }

    void rerunKeepsIdsAndReplacesTypeRows()
    {
        const QStringList before = snapshot(50);
        QVERIFY(!before.isEmpty());
        const QString typeRows = QStringLiteral("SELECT t.id FROM s_content.part_is_field_types t JOIN "
                                                "s_content.dict_is_entity_fields f ON f.id = t.link JOIN "
                                                "s_content.dict_is_entities e ON e.id = f.entity_id WHERE e.structure_id "
                                                "= 50 ORDER BY 1");
        const QStringList oldTypes = sql(typeRows);
        const QString baseTypes = one(QStringLiteral("SELECT count(*) FROM s_content.dict_field_base_types"));
        Messages messages;
        run(forStructure(50, {u("Номенклатура"), u("Поставщики")}));
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QCOMPARE(snapshot(50), before);
        const QStringList newTypes = sql(typeRows);
        QCOMPARE(newTypes.size(), oldTypes.size());
        for (const QString &id : newTypes)
            QVERIFY2(!oldTypes.contains(id), qPrintable(id));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_field_base_types")), baseTypes);
        // Now Номенклатура was an entity before the run.
        QCOMPARE(one(QStringLiteral("SELECT t.entity_id FROM s_content.part_is_field_types t JOIN "
                                    "s_content.dict_is_entity_fields f ON f.id = t.link WHERE f.entity_id = %1 AND f.alias "
                                    "= 'ИдентификаторРодительскойЗаписи'")
                         .arg(entityId(50, u("Номенклатура")))),
                 entityId(50, u("Номенклатура")));
    }

    void goneRowsAreMarkedDeletedNotRemoved()
    {
        const QString suppliers = entityId(50, u("Поставщики"));
        const QString group = one(QStringLiteral("SELECT id FROM s_content.dict_is_entity_fields WHERE entity_id = %1 AND "
                                                 "alias = 'КонтактыПоставщика'")
                                      .arg(suppliers));
        // Rows of an earlier metadata: a dictionary field, a field of the
        // part table, a part table, a dictionary; a dictionary field of the
        // alias of a live part-table field; and a live field marked deleted
        // by an earlier run.
        sql(QStringLiteral("INSERT INTO s_content.dict_is_entity_fields (entity_id, structure_id, parent_id, is_group, "
                           "field_class_id, name, alias, deletion_mark) VALUES (%1, 50, NULL, false, 1, 'Старое', "
                           "'Устаревшее', false), (%1, 50, %2, false, 1, 'Факс', 'Факс', false), (%1, 50, NULL, true, 2, "
                           "'Адреса', 'Адреса', false), (%1, 50, NULL, false, 1, 'Контакт', 'Контакт', false)")
                .arg(suppliers, group));
        sql(QStringLiteral("UPDATE s_content.dict_is_entity_fields SET deletion_mark = true WHERE entity_id = %1 AND alias "
                           "= 'ИНН'")
                .arg(suppliers));
        sql(QStringLiteral("INSERT INTO s_content.dict_is_entities (structure_id, name, alias, deletion_mark) VALUES (50, "
                           "'Снятый', 'Снятый', false)"));
        const QString rows = QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields WHERE structure_id = 50");
        const QString count = one(rows);

        // Without the entity marks the gone dictionary stays as it is.
        ObjectPropertyList properties = forStructure(50, {u("Номенклатура"), u("Поставщики")});
        properties << value(QStringLiteral("needUpdateEntityesDeleteMarks"), false);
        run(properties);
        QCOMPARE(one(QStringLiteral("SELECT deletion_mark::text FROM s_content.dict_is_entities WHERE alias = 'Снятый'")),
                 QStringLiteral("false"));
        run(forStructure(50, {u("Номенклатура"), u("Поставщики")}));
        QCOMPARE(one(QStringLiteral("SELECT deletion_mark::text FROM s_content.dict_is_entities WHERE alias = 'Снятый'")),
                 QStringLiteral("true"));
        QCOMPARE(one(rows), count);

        QCOMPARE(sql(QStringLiteral("SELECT f.alias || ':' || coalesce(g.alias, '-') || ':' || f.deletion_mark FROM "
                                    "s_content.dict_is_entity_fields f LEFT JOIN s_content.dict_is_entity_fields g ON g.id "
                                    "= f.parent_id WHERE f.entity_id = %1 AND f.alias IN ('Устаревшее', 'Факс', 'Адреса', "
                                    "'Контакт', 'ИНН', 'КонтактыПоставщика') ORDER BY 1")
                         .arg(suppliers)),
                 QStringList({u("Адреса:-:true"), u("ИНН:-:false"), u("Контакт:-:true"), u("Контакт:КонтактыПоставщика:false"),
                              u("КонтактыПоставщика:-:false"), u("Устаревшее:-:true"), u("Факс:КонтактыПоставщика:true")}));
    }

    // On the demo's own structure the rows made by hand are matched by
    // alias: the entities and the fields keep their ids, the orders (a
    // function table, no dictionary) and the units of measure (not among
    // the dictionaries taken) are marked deleted.
    void theDemoStructureKeepsItsRows()
    {
        Messages messages;
        run(forStructure(1, {u("Номенклатура"), u("Организации"), u("Склады")}));
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QCOMPARE(sql(QStringLiteral("SELECT id || ':' || alias || ':' || deletion_mark FROM s_content.dict_is_entities "
                                    "WHERE structure_id = 1 ORDER BY id")),
                 QStringList({u("1:Номенклатура:false"), u("2:Организации:false"), u("3:Склады:false"),
                              u("4:Заказы:true"), u("8801:ЕдиницыИзмерения:true")}));
        QCOMPARE(sql(QStringLiteral("SELECT id || ':' || alias FROM s_content.dict_is_entity_fields WHERE entity_id = 1 AND "
                                    "id <= 4 ORDER BY id")),
                 QStringList({u("1:Наименование"), u("2:ИдентификаторРодительскойЗаписи"), u("3:Цена"), u("4:ПризнакГруппы")}));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields WHERE entity_id = 1 AND alias = "
                                    "'Наименование'")),
                 QStringLiteral("1"));
        // The external structure is not touched.
        QCOMPARE(one(QStringLiteral("SELECT string_agg(alias || ':' || deletion_mark, ',' ORDER BY id) FROM "
                                    "s_content.dict_is_entities WHERE structure_id = 2")),
                 u("Товар:false,Контрагент:false"));
    }

    void runsThatWriteNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("answer");
        QTest::addColumn<quint64>("structure");
        QTest::addColumn<QString>("message");
        QTest::newRow("question declined") << "GET" << 0 << quint64(51) << QString();
        QTest::newRow("another operation") << "POST" << 1 << quint64(51) << QString();
        QTest::newRow("no structure")
            << "GET" << 1 << quint64(0) << u("Ошибка получения записи справочника <b>Информационные структуры</b>");
    }
    void runsThatWriteNothing()
    {
        QFETCH(QString, operation);
        QFETCH(int, answer);
        QFETCH(quint64, structure);
        QFETCH(QString, message);
        if (one(QStringLiteral("SELECT count(*) FROM s_content.dict_information_structures WHERE id = 51")) == "0")
            newStructure(51);
        const QString all = QStringLiteral("SELECT count(*) FROM s_content.dict_is_entities");
        const QString count = one(all);
        Messages messages;
        messages.answer = answer;
        run(forStructure(structure, {u("Склады")}), operation);
        QCOMPARE(one(all), count);
        QCOMPARE(messages.texts(3), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The caller's question is asked as given ("%1" not filled); without a
    // form the refresh of its entity list is reported after the commit.
    void theCallersQuestionAndAMissingForm()
    {
        Messages messages;
        run({value(QStringLiteral("informationStructureId"), QVariant::fromValue<quint64>(51)),
             value(QStringLiteral("tableAliases"), QVariant(QStringList{u("Склады")})),
             value(QStringLiteral("warningMessage"), u("Добавить %1?"))});
        QCOMPARE(messages.texts(4), QStringList{u("Добавить %1?")});
        QCOMPARE(messages.texts(3), QStringList{u("Ошибка получения списка сущностей на форме записи справочника "
                                                  "<b>Информационные структуры</b>")});
        QCOMPARE(sql(QStringLiteral("SELECT alias FROM s_content.dict_is_entities WHERE structure_id = 51")),
                 QStringList{u("Склады")});
    }
};

QTEST_MAIN(TestDbMetaToIs)
#include "tst_db_metatois.moc"
