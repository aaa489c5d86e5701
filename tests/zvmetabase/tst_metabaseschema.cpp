// The schema model, the creation scripts, the rebuild statements and the
// update scripts, on hand-made schemas (no database).
#include "objecthelper.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using OH = ObjectHelper;
using Changes = QList<OH::MetaBaseChange>;

namespace {

// Keeps the order of the changes, as the order of the statements is part of what the tests check.
QStringList texts(const Changes &changes)
{
    QStringList result;
    for (const OH::MetaBaseChange &change : changes)
        result.append(change.text);
    return result;
}

// These are the numbers that tie a statement to its entry in the list of changes. Several
// statements may carry one number, and 0 marks a statement that belongs to no change.
QList<DBSerial> ids(const Changes &changes)
{
    QList<DBSerial> result;
    for (const OH::MetaBaseChange &change : changes)
        result.append(change.id);
    return result;
}

OH::ObjectInfo info(const QString &purpose, DBSerial id, const QString &uuid)
{
    return OH::ObjectInfo(purpose, id, 0, QVariantMap{{QStringLiteral("uuid"), uuid}});
}

// The uuid is built from the name, so two calls with one name describe the same object, and
// another name means another object. A test that wants a rename copies the record and changes the
// name only, which keeps the uuid.
OH::MetaBaseType domain(const QString &name, const QString &dbType = QStringLiteral("text"))
{
    OH::MetaBaseType type;
    type.uuid = QStringLiteral("type-") + name;
    type.objectInfo = info(QStringLiteral("common_type"), 1, type.uuid);
    type.alias = QStringLiteral("Alias_") + name;
    type.name = name;
    type.dbType = dbType;
    type.comment = QStringLiteral("Domain ") + name;
    return type;
}

// The uuid and typeUuid come from the names, as with domain(). uniqueFieldGroups holds one empty
// string: the column is in the nameless group, which uniqueColumn() with its default group leaves
// as it is. uniqueField stays unset here, so a plain column gets no constraint.
OH::MetaBaseField column(const QString &name, const QString &typeName = QStringLiteral("t_text"))
{
    OH::MetaBaseField field;
    field.uuid = QStringLiteral("field-") + name;
    field.objectInfo = info(QStringLiteral("table_field"), 1, field.uuid);
    field.alias = QStringLiteral("Alias_") + name;
    field.name = name;
    field.comment = QStringLiteral("Column ") + name;
    field.typeUuid = QStringLiteral("type-") + typeName;
    field.typeName = typeName;
    field.typeTableIdField = QStringLiteral("id");
    field.uniqueFieldGroups = QStringList(QString());
    return field;
}

// The type name "link" shows up in the scripts as the domain s_content.t_link. The id and the uuid
// of the target table are set separately, so a test can point the same column at another table by
// changing them. The target need not be in the schema for the foreign key to be written.
OH::MetaBaseField linkColumn(const QString &name, DBSerial tableId, const QString &tableName)
{
    OH::MetaBaseField field = column(name, QStringLiteral("link"));
    field.typeTableId = tableId;
    field.typeTableUuid = QStringLiteral("table-") + tableName;
    field.typeTableSchema = QStringLiteral("s_content");
    field.typeTableName = tableName;
    return field;
}

// Takes the field by value, so the caller's column stays without the flag and can serve as the
// state before or after. With named set, the constraint takes its name from the group, otherwise
// from its columns.
OH::MetaBaseField uniqueColumn(OH::MetaBaseField field, const QString &group = QString(), bool named = false)
{
    field.uniqueField = true;
    field.uniqueFieldGroups = QStringList(group);
    field.useUniqueFieldGroupsInDb = named;
    return field;
}

// The id defaults to 1. Two tables in one schema need different ids, because schemaOf() files the
// tables by id and a second one would take over the entry of the first.
OH::MetaBaseTable table(const QString &name, DBSerial id = 1, const QList<OH::MetaBaseField> &fields = {})
{
    OH::MetaBaseTable t;
    t.uuid = QStringLiteral("table-") + name;
    t.objectInfo = info(QStringLiteral("dict_table"), id, t.uuid);
    t.alias = QStringLiteral("Alias_") + name;
    t.name = name;
    t.schema = QStringLiteral("s_content");
    t.comment = QStringLiteral("Table ") + name;
    t.tableTypeAlias = QStringLiteral("Справочник");
    t.fields = fields;
    return t;
}

// A dictionary with a view column, which passes every check of the update.
OH::MetaBaseTable viewTable(const QString &name, DBSerial id = 1)
{
    // Without a column marked as view field the update reports a dictionary in unrealChanges,
    // which would disturb the tests that expect exact lists.
    OH::MetaBaseField name_ = column(QStringLiteral("name"));
    name_.viewField = true;
    return table(name, id, {name_});
}

// Every column gets "ASC NULLS FIRST". The scripts name the index after the direction of its first
// column, so "ix" made here becomes ix_asc in the database.
OH::MetaBaseTableIndex index(const QString &name, const QStringList &columns,
                             const QString &method = QStringLiteral("btree"))
{
    OH::MetaBaseTableIndex result;
    result.uuid = QStringLiteral("index-") + name;
    result.objectInfo = info(QStringLiteral("table_index"), 1, result.uuid);
    result.name = name;
    result.description = QStringLiteral("Index ") + name;
    result.accessMethod = method;
    for (const QString &columnName : columns) {
        OH::MetaBaseTableIndexField field;
        field.columnName = columnName;
        field.sortDirection = QStringLiteral("ASC NULLS FIRST");
        result.fields.append(field);
    }
    return result;
}

// The name is given bare; the scripts build the function tf_<name> and, for each table, the
// trigger trg_<table>_<name>. Ids in tableIds that match no table of the schema are passed over.
OH::MetaBaseTrigger trigger(const QString &name, const QList<DBSerial> &tableIds = {})
{
    OH::MetaBaseTrigger result;
    result.uuid = QStringLiteral("trigger-") + name;
    result.objectInfo = info(QStringLiteral("subscription"), 1, result.uuid);
    result.alias = QStringLiteral("Trigger ") + name;
    result.name = name;
    result.comment = QStringLiteral("Trigger ") + name;
    result.eventType = QStringLiteral("event_before_save");
    result.scriptText = QStringLiteral("BEGIN RETURN NULL; END;");
    result.tableIds = tableIds;
    return result;
}

// The name carries its brackets, "f()", and the same function is named again in the header of the
// script. The update compares the two, so a test that alters one of them without the other gets a
// report and no statements. The script has no closing semicolon; the scripts add it.
OH::MetaBaseStoredProcedure procedure(const QString &name, const QString &body = QStringLiteral("SELECT 1"))
{
    OH::MetaBaseStoredProcedure result;
    result.uuid = QStringLiteral("procedure-") + name;
    result.objectInfo = info(QStringLiteral("stored_procedure"), 1, result.uuid);
    result.alias = QStringLiteral("Procedure_") + name;
    result.name = name + QStringLiteral("()");
    result.schema = QStringLiteral("s_content");
    result.comment = QStringLiteral("Procedure ") + name;
    result.scriptText = QStringLiteral("CREATE OR REPLACE FUNCTION s_content.%1() RETURNS integer AS $$ %2 $$ "
                                       "LANGUAGE sql")
                            .arg(name, body);
    return result;
}

OH::MetaBaseSchema schemaOf(const QList<OH::MetaBaseType> &types, const QList<OH::MetaBaseTable> &tables,
                            const QList<OH::MetaBaseTrigger> &triggers = {},
                            const QList<OH::MetaBaseStoredProcedure> &procedures = {})
{
    OH::MetaBaseSchema schema;
    schema.types = types;
    schema.tables = tables;
    // tableById holds positions in the list and not pointers, so it stays right when the schema is
    // copied. It has to be rebuilt or kept in step when tables are inserted, removed or reordered
    // afterwards.
    for (int i = 0; i < tables.size(); ++i)
        schema.tableById.insert(tables.at(i).objectInfo.objectId, i);
    schema.triggers = triggers;
    schema.storedProcedures = procedures;
    return schema;
}

// Everything one update call gives.
struct Update
{
    Changes changesList;
    QList<OH::MetaBaseLogEntry> changesLog;
    Changes unrealChanges;
    Changes deleteChanges;
    Changes addChanges;
    Changes commentChanges;

    // Looks at the reports too, not just at the statements: an update that only lists a change or
    // a complaint is not empty.
    bool isEmpty() const
    {
        return changesList.isEmpty() && changesLog.isEmpty() && unrealChanges.isEmpty() && deleteChanges.isEmpty()
               && addChanges.isEmpty() && commentChanges.isEmpty();
    }
    QStringList statements() const
    {
        // The order in which the scripts run: removals, then additions, then comments. The tests
        // rely on it when they ask which name an object bears at a given statement.
        return texts(deleteChanges) + texts(addChanges) + texts(commentChanges);
    }
};

// A column list as one value of a data table.
struct Fields
{
    // Not explicit, so a braced list of columns can be written straight into a data row, and an
    // empty one stands for no columns.
    Fields(std::initializer_list<OH::MetaBaseField> fields = {}) : list(fields) {}
    QList<OH::MetaBaseField> list;
};

struct Creation
{
    Changes deleteChanges;
    Changes addChanges;
    Changes commentChanges;
};

// The removal of a subscription's call on a table: every trigger of the
// table that calls the function, whatever name it was made with.
QString callRemoval(const QString &table, const QString &function)
{
    return QStringLiteral("DO $$ DECLARE t record; BEGIN FOR t IN SELECT tgname FROM pg_trigger WHERE tgrelid = "
                          "to_regclass('s_content.%1') AND tgfoid = to_regprocedure('s_content.tf_%2()') AND NOT "
                          "tgisinternal LOOP EXECUTE format('DROP TRIGGER %I ON s_content.%1', t.tgname); END LOOP; "
                          "END $$;")
        .arg(table, function);
}

} // namespace

// QTest::addColumn and QFETCH carry the value in a QVariant, so the type has to be declared to the
// meta-type system, at global scope and before its first use.
Q_DECLARE_METATYPE(Fields)

class TestMetaBaseSchema : public QObject
{
    Q_OBJECT

public:
    // The schema name given here turns up in the rebuild statements, as in
    // s_content_meta.f_clear_metadata(), while the objects of the hand-made schemas live in
    // s_content.
    TestMetaBaseSchema() : helper(QStringLiteral("s_content_meta")) {}

private:
    // The wanted state comes first and the present one second. Swapped, an added table would read
    // as a deleted one. All six outputs start empty, so what is in them comes from this one call.
    Update update(const OH::MetaBaseSchema &target, const OH::MetaBaseSchema &content)
    {
        Update result;
        helper.prepareUpdateMetaBaseScripts(target, content, QStringLiteral("russian"), result.changesList,
                                            result.changesLog, result.unrealChanges, result.deleteChanges,
                                            result.addChanges, result.commentChanges);
        return result;
    }

    // Creation knows no present state: it takes a single schema and returns the statements to
    // remove it and to make it, with the comments apart.
    Creation create(const OH::MetaBaseSchema &schema)
    {
        Creation result;
        helper.prepareRemakeMetaBaseScripts(schema, QStringLiteral("russian"), result.deleteChanges,
                                            result.addChanges, result.commentChanges);
        return result;
    }

    // Declared ahead of helper, so it is constructed before it and destroyed after it.
    SystemUtils utils;
    OH helper;

private slots:
    void init()
    {
        // The group names are global and groupsGetGrantsAndOwnership() sets them. Left in place,
        // they would add GRANT and OWNER statements to the exact lists that later tests expect.
        globalProjectSettings.setDbCommonGroupName(QString());
        globalProjectSettings.setDbDevelopGroupName(QString());
    }

    // ---- records ---------------------------------------------------------------------

    void logEntryColumnsLeaveOutIdentitiesAndNumber()
    {
        // Every argument has a text of its own, so two columns that trade places are noticed. The
        // entity is given as object 7, the field as an empty object, and the number is 5.
        const OH::MetaBaseLogEntry entry(QStringLiteral("c"), QStringLiteral("o"), QStringLiteral("e"),
                                         QStringLiteral("ea"), QStringLiteral("en"),
                                         info(QStringLiteral("dict_table"), 7, QStringLiteral("u")),
                                         QStringLiteral("fa"), QStringLiteral("fn"), OH::ObjectInfo(),
                                         QStringLiteral("old"), QStringLiteral("new"), QVariant(5));
        // Nine of the twelve values are for display. The two object infos and the number are left
        // out there and appear only in toMap().
        QCOMPARE(OH::MetaBaseLogEntry::getHeaderSize(), 9);
        QCOMPARE(OH::MetaBaseLogEntry::getHeader(),
                 QStringList({QStringLiteral("Комментарий"), QStringLiteral("Операция"), QStringLiteral("Сущность"),
                              QStringLiteral("Псевдоним сущности"), QStringLiteral("Наименование сущности"),
                              QStringLiteral("Псевдоним поля"), QStringLiteral("Наименование поля"),
                              QStringLiteral("Старое значение"), QStringLiteral("Новое значение")}));
        QStringList cells;
        for (int column = 0; column < 9; ++column)
            cells.append(entry.getData(column));
        QCOMPARE(cells, QStringList({"c", "o", "e", "ea", "en", "fa", "fn", "old", "new"}));
        // One step before the first and one past the last column: both give an empty string, as a
        // table view may ask for any column.
        for (int column : {-1, 9}) {
            QCOMPARE(entry.getData(column), QString());
            QCOMPARE(OH::MetaBaseLogEntry::getHeaderData(column), QString());
        }
        const QVariantMap map = entry.toMap();
        QCOMPARE(map.size(), 12);
        QCOMPARE(map.value(QStringLiteral("id")), QVariant::fromValue<qulonglong>(5));
        QCOMPARE(map.value(QStringLiteral("entityObjectInfo")).toMap().value(QStringLiteral("objectId")).toULongLong(),
                 7ULL);
    }

    void changeIdIsZeroWithoutNumber_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<qulonglong>("expected");
        QTest::newRow("invalid") << QVariant() << 0ULL;
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 0ULL;
        QTest::newRow("number") << QVariant(42) << 42ULL;
        // 1 << 40 does not fit in 32 bits, so a number cut down on the way through DBSerial or the
        // map would come back as 0.
        QTest::newRow("beyond 2^32") << QVariant::fromValue<qulonglong>(1ULL << 40) << (1ULL << 40);
    }

    void changeIdIsZeroWithoutNumber()
    {
        QFETCH(QVariant, id);
        QFETCH(qulonglong, expected);
        // The empty variant and the text "abc" hold no number and turn into 0, the value that the
        // scripts use for a statement without a change.
        const OH::MetaBaseChange change(QStringLiteral("text"), id);
        QCOMPARE(change.id, DBSerial(expected));
        QCOMPARE(change.toMap(), QVariantMap({{QStringLiteral("text"), QStringLiteral("text")},
                                              {QStringLiteral("id"), QVariant::fromValue<qulonglong>(expected)}}));
    }

    void defaultTableIsEmpty()
    {
        const OH::MetaBaseTable t;
        QVERIFY(t.fields.isEmpty() && t.defaultFields.isEmpty() && t.indexes.isEmpty());
        // These flags decide whether a table is scripted at all and which triggers it gets, so an
        // unset one has to read as false and not as whatever was in memory.
        QVERIFY(!t.untouchable && !t.writeHistory && !t.writeVersion);
        QCOMPARE(t.childTableCount, 0);
    }

    void tableLookupSurvivesCopies()
    {
        OH::MetaBaseSchema schema = schemaOf({}, {table(QStringLiteral("a"), 10), table(QStringLiteral("b"), 20)});
        const OH::MetaBaseSchema copy = schema;
        // findTable(20) goes through tableById to position 1 and returns a pointer into this
        // schema's own list. Writing through it must not reach the copy, which was taken before
        // and still says "b". A lookup that kept pointers would lead the copy into the list of the
        // original.
        schema.findTable(20)->name = QStringLiteral("changed");
        QCOMPARE(schema.tables.at(1).name, QStringLiteral("changed"));
        QCOMPARE(copy.findTable(20)->name, QStringLiteral("b"));
        QVERIFY(!schema.findTable(30));
    }

    // ---- table ordering ----------------------------------------------------------------

    void tablesComeAfterTheirTargets_data()
    {
        QTest::addColumn<QList<QList<DBSerial>>>("input"); // each row: the table id, then its references
        QTest::addColumn<QList<DBSerial>>("expected");
        QTest::newRow("empty") << QList<QList<DBSerial>>() << QList<DBSerial>();
        // Without references nothing forces a move, so the input order 3, 1, 2 remains. The result
        // is not sorted by id.
        QTest::newRow("no references keep the input order")
            << QList<QList<DBSerial>>{{3}, {1}, {2}} << QList<DBSerial>{3, 1, 2};
        // A table may refer to itself, as a tree does. If such a reference counted, table 1 would
        // wait for itself for ever.
        QTest::newRow("self reference does not block") << QList<QList<DBSerial>>{{1, 1}, {2}} << QList<DBSerial>{1, 2};
        // Table 1 waits for 3 and 3 waits for 2, so 2 is placed first. After it, 1 is still
        // blocked and 3 is free, and then 1 follows: 2, 3, 1.
        QTest::newRow("earliest placeable first")
            << QList<QList<DBSerial>>{{1, 3}, {2}, {3, 2}} << QList<DBSerial>{2, 3, 1};
        // 99 is not in the input and can never be placed, so it must not hold back table 1. Table
        // 2 then follows its target 1.
        QTest::newRow("unknown target ignored") << QList<QList<DBSerial>>{{1, 99}, {2, 1}} << QList<DBSerial>{1, 2};
    }

    void tablesComeAfterTheirTargets()
    {
        QFETCH(QList<QList<DBSerial>>, input);
        QFETCH(QList<DBSerial>, expected);
        QList<OH::MetaBaseTableForSort> tables;
        for (const QList<DBSerial> &row : input) {
            OH::MetaBaseTableForSort t;
            t.tableId = row.first();
            t.references = row.mid(1);
            tables.append(t);
        }
        // Receives the reports of the sort. None of the inputs above has a ring of tables that
        // wait for each other, so it has to stay empty.
        Changes unreal;
        QCOMPARE(helper.sortMetaBaseTables(tables, unreal), expected);
        QVERIFY(unreal.isEmpty());
    }

    // ---- creation scripts ----------------------------------------------------------------

    void oneTypeAndOneEmptyTable()
    {
        // An empty table still gets its id and uuid columns, the sequence behind the id and the
        // unique constraint on the uuid. The sequence comes before the table because the default
        // of id names it.
        const Creation result = create(schemaOf({domain(QStringLiteral("t_text"))}, {table(QStringLiteral("dict_a"))}));
        QCOMPARE(texts(result.addChanges),
                 QStringList({"CREATE DOMAIN s_content.t_text AS text;", "CREATE SEQUENCE s_content.dict_a_id_seq;",
                              "CREATE TABLE s_content.dict_a", "(",
                              "id s_content.t_identity NOT NULL DEFAULT nextval('s_content.dict_a_id_seq'),",
                              "uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4(),",
                              "CONSTRAINT dict_a_pkey PRIMARY KEY (id)", ");",
                              "ALTER TABLE s_content.dict_a ADD CONSTRAINT unique_uuid_dict_a UNIQUE(uuid);"}));
        // The removal runs the other way round: the table goes before the sequence its default
        // uses, and the domain goes last, when no column can be of that type any more.
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({"DROP TABLE s_content.dict_a;", "DROP SEQUENCE s_content.dict_a_id_seq;",
                              "DROP DOMAIN s_content.t_text;"}));
        QCOMPARE(texts(result.commentChanges),
                 QStringList({"COMMENT ON DOMAIN s_content.t_text IS 'Domain t_text';",
                              "COMMENT ON TABLE s_content.dict_a IS 'Table dict_a';",
                              QStringLiteral("COMMENT ON COLUMN s_content.dict_a.id IS 'Идентификатор';"),
                              QStringLiteral("COMMENT ON COLUMN s_content.dict_a.uuid IS 'Уникальный идентификатор';")}));
        // When everything is made from nothing there is no list of changes to refer to, so all
        // statements have the number 0.
        for (const OH::MetaBaseChange &change : result.addChanges + result.deleteChanges + result.commentChanges)
            QCOMPARE(change.id, DBSerial(0));
    }

    void groupsGetGrantsAndOwnership()
    {
        globalProjectSettings.setDbCommonGroupName(QStringLiteral("users"));
        globalProjectSettings.setDbDevelopGroupName(QStringLiteral("devs"));
        // With history and version both on, the table gets two triggers besides the grants, so the
        // whole sequence of statements after CREATE TABLE can be checked in one go.
        OH::MetaBaseTable history = table(QStringLiteral("dict_h"));
        history.writeHistory = true;
        history.writeVersion = true;
        const Creation result = create(schemaOf({domain(QStringLiteral("t_text"))}, {history},
                                                {trigger(QStringLiteral("check"))}, {procedure(QStringLiteral("f"))}));
        const QStringList add = texts(result.addChanges);
        // PostgreSQL accepts a sequence in GRANT ... ON TABLE and ALTER TABLE ... OWNER TO, so the
        // sequence is treated with the same two statements as the table. The domain gets an owner
        // but no grant.
        QCOMPARE(add.mid(0, 5),
                 QStringList({"CREATE DOMAIN s_content.t_text AS text;", "ALTER DOMAIN s_content.t_text OWNER TO devs;",
                              "CREATE SEQUENCE s_content.dict_h_id_seq;",
                              "GRANT ALL ON TABLE s_content.dict_h_id_seq TO users;",
                              "ALTER TABLE s_content.dict_h_id_seq OWNER TO devs;"}));
        // indexOf on the list looks for an element equal to ");", which is the closing line of
        // CREATE TABLE, and not for the two characters inside some longer statement.
        const int end = add.indexOf(QStringLiteral(");"));
        QCOMPARE(add.mid(end + 1, 5),
                 QStringList({"GRANT ALL ON TABLE s_content.dict_h TO users;", "ALTER TABLE s_content.dict_h OWNER TO devs;",
                              "ALTER TABLE s_content.dict_h ADD CONSTRAINT unique_uuid_dict_h UNIQUE(uuid);",
                              "CREATE TRIGGER trg_dict_h_write_history AFTER INSERT OR UPDATE OR DELETE ON "
                              "s_content.dict_h FOR EACH ROW EXECUTE PROCEDURE s_content.tf_write_history();",
                              "CREATE TRIGGER trg_dict_h_version_changed AFTER INSERT OR UPDATE OR DELETE ON "
                              "s_content.dict_h FOR EACH ROW EXECUTE PROCEDURE s_content.tf_version_changed();"}));
        // Five statements after the closing line were checked above, so the rest starts at end +
        // 6. No upper bound is given: any further statement at the end would fail the comparison.
        // Functions get an owner and, unlike tables, no grant.
        QCOMPARE(add.mid(end + 6),
                 QStringList({"CREATE OR REPLACE FUNCTION s_content.tf_check()\n RETURNS trigger AS\n$BODY$\n"
                              "BEGIN RETURN NULL; END;\n$BODY$\n LANGUAGE plpgsql VOLATILE\n COST 100;",
                              "ALTER FUNCTION s_content.tf_check() OWNER TO devs;",
                              "CREATE OR REPLACE FUNCTION s_content.f() RETURNS integer AS $$ SELECT 1 $$ LANGUAGE sql;",
                              "ALTER FUNCTION s_content.f() OWNER TO devs;"}));
        QVERIFY(texts(result.commentChanges).contains("COMMENT ON FUNCTION s_content.tf_check() IS 'Trigger check';"));
        QVERIFY(texts(result.commentChanges).contains("COMMENT ON FUNCTION s_content.f() IS 'Procedure f';"));
    }

    void columnsOfNewTable()
    {
        // Three kinds of column in one table: a link brings its foreign key as a line of CREATE
        // TABLE, the stamp column a default of now(), and a column for text search two indexes.
        OH::MetaBaseField link = linkColumn(QStringLiteral("owner"), 2, QStringLiteral("dict_owner"));
        OH::MetaBaseField stamp = column(QStringLiteral("version_stamp"), QStringLiteral("t_timestamp"));
        OH::MetaBaseField text = column(QStringLiteral("name"));
        text.forTextSearch = true;
        text.comment = QStringLiteral("It's a name");
        OH::MetaBaseTable t = table(QStringLiteral("dict_a"), 1, {text, link, stamp});
        t.comment = QStringLiteral("Owner's table");
        const Creation result = create(schemaOf({}, {t}));
        const QStringList add = texts(result.addChanges);
        // The columns of the description start right after the fixed uuid line. If that line were
        // missing, indexOf would give -1 and the comparison would start at 0, where it fails on
        // the text.
        const int first =
            add.indexOf(QStringLiteral("uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4(),")) + 1;
        QCOMPARE(add.mid(first, 4),
                 QStringList({"name s_content.t_text,", "owner s_content.t_link,",
                              "CONSTRAINT t_owner_fkey FOREIGN KEY (owner) REFERENCES s_content.dict_owner (id) MATCH "
                              "SIMPLE ON UPDATE CASCADE ON DELETE NO ACTION,",
                              "version_stamp s_content.t_timestamp DEFAULT now(),"}));
        // Text search takes two GIN indexes for one column, one over to_tsvector with the language
        // passed by create() and one over trigrams for parts of words.
        QVERIFY(add.contains(
            "CREATE INDEX fts_index_dict_a_name ON s_content.dict_a USING GIN(to_tsvector('russian', name));"));
        QVERIFY(add.contains("CREATE INDEX trgm_index_dict_a_name ON s_content.dict_a USING "
                             "GIN((CAST(name AS text)) s_content.gin_trgm_ops);"));
        const QStringList comments = texts(result.commentChanges);
        // An apostrophe inside an SQL literal has to be doubled. Taken over as it is, "Owner's
        // table" would end the literal early and break the script.
        QVERIFY(comments.contains("COMMENT ON TABLE s_content.dict_a IS 'Owner''s table';"));
        QVERIFY(comments.contains("COMMENT ON COLUMN s_content.dict_a.name IS 'It''s a name';"));
    }

    void uniqueConstraintsOfNewTable_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QStringList>("expected");
        const QString prefix = QStringLiteral("ALTER TABLE s_content.dict_a ADD CONSTRAINT ");
        OH::MetaBaseField part1 = column(QStringLiteral("period_1"));
        OH::MetaBaseField part2 = column(QStringLiteral("period_2"));
        // The same alias and uuid make the two columns parts of one complex field, Period. Only
        // the column names tell them apart.
        part1.alias = part2.alias = QStringLiteral("Period");
        part1.uuid = part2.uuid = QStringLiteral("field-period");
        part1.complexPart = part2.complexPart = true;
        QTest::newRow("column without group")
            << Fields{uniqueColumn(column(QStringLiteral("code")))}
            << QStringList{prefix + "unique_code_dict_a UNIQUE(code);"};
        // The columns are put in order without regard to case, so A comes before b although it was
        // given second. The name of the constraint comes from the group g.
        QTest::newRow("named group")
            << Fields{uniqueColumn(column(QStringLiteral("b")), QStringLiteral("g"), true),
                                        uniqueColumn(column(QStringLiteral("A")), QStringLiteral("g"), true)}
            << QStringList{prefix + "unique_g_dict_a UNIQUE(A,b);"};
        // Without a named group the constraint is called after its sorted columns, so the order in
        // which the fields are listed has no effect on the name.
        QTest::newRow("unnamed group")
            << Fields{uniqueColumn(column(QStringLiteral("b")), QStringLiteral("g")),
                                        uniqueColumn(column(QStringLiteral("A")), QStringLiteral("g"))}
            << QStringList{prefix + "unique_A_b_dict_a UNIQUE(A,b);"};
        // A constraint holds one component of a complex field at a time. Period has two, so the
        // group g splits into code with period_1 and code with period_2, and the name gets a
        // number, _1 and _2, to keep the two apart.
        QTest::newRow("named group with a complex field")
            << Fields{uniqueColumn(column(QStringLiteral("code")), QStringLiteral("g"), true),
                                        uniqueColumn(part1, QStringLiteral("g"), true),
                                        uniqueColumn(part2, QStringLiteral("g"), true)}
            << QStringList{prefix + "unique_g_1_dict_a UNIQUE(code,period_1);",
                           prefix + "unique_g_2_dict_a UNIQUE(code,period_2);"};
        // With the nameless group each column is unique by itself, so the two parts do not form
        // one common constraint.
        QTest::newRow("components without group stand alone")
            << Fields{uniqueColumn(part1), uniqueColumn(part2)}
            << QStringList{prefix + "unique_period_1_dict_a UNIQUE(period_1);",
                           prefix + "unique_period_2_dict_a UNIQUE(period_2);"};
    }

    void uniqueConstraintsOfNewTable()
    {
        QFETCH(Fields, fields);
        QFETCH(QStringList, expected);
        QStringList unique;
        const Creation result = create(schemaOf({}, {table(QStringLiteral("dict_a"), 1, fields.list)}));
        for (const QString &text : texts(result.addChanges)) {
            // The constraint on the uuid column is there for every table and is filtered out,
            // which leaves the data rows with the constraints of the fields alone.
            if (text.contains(QLatin1String("CONSTRAINT unique_")) && !text.contains(QLatin1String("unique_uuid")))
                unique.append(text);
        }
        QCOMPARE(unique, expected);
    }

    void uniqueCombinationsTakeOneComponentEach_data()
    {
        QTest::addColumn<QList<QStringList>>("input");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("plain columns sorted") << QList<QStringList>{{"b", "A"}} << QList<QStringList>{{"A", "b"}};
        // P has two components, so one input list gives two combinations, each with the plain
        // column code. The names are sorted after the choice, which puts code before x and y.
        QTest::newRow("one complex field")
            << QList<QStringList>{{"x#P", "code", "y#P"}} << QList<QStringList>{{"code", "x"}, {"code", "y"}};
        // The component of the last field changes fastest: a1 goes with b1 and b2 before a2 has
        // its turn. The numbers in the names of constraints follow this order.
        QTest::newRow("two complex fields")
            << QList<QStringList>{{"a1#A", "a2#A", "b1#B", "b2#B"}}
            << QList<QStringList>{{"a1", "b1"}, {"a1", "b2"}, {"a2", "b1"}, {"a2", "b2"}};
    }

    void uniqueCombinationsTakeOneComponentEach()
    {
        QFETCH(QList<QStringList>, input);
        QFETCH(QList<QStringList>, expected);
        QCOMPARE(helper.getUniqueFieldCombinations(input), expected);
    }

    void predefinedRowsAndIndexes()
    {
        OH::MetaBaseField first = column(QStringLiteral("name"));
        OH::MetaBaseField second = column(QStringLiteral("title"));
        // Both columns are view fields, yet the text of a predefined row goes only into the first
        // of them, name; title does not appear in the INSERT.
        first.viewField = second.viewField = true;
        OH::MetaBaseTable t = table(QStringLiteral("dict_a"), 1, {first, second});
        OH::MetaBaseDefaultField inserted;
        inserted.uuid = QStringLiteral("u-1");
        inserted.comment = QStringLiteral("Main's store");
        inserted.forInsert = true;
        // A copy that differs in the uuid and in forInsert. As only u-1 may appear below, the flag
        // decides and not the mere presence of the record.
        OH::MetaBaseDefaultField skipped = inserted;
        skipped.uuid = QStringLiteral("u-2");
        skipped.forInsert = false;
        t.defaultFields = {inserted, skipped};
        OH::MetaBaseTableIndex ix = index(QStringLiteral("ix"), {"name", "title"});
        // Every column keeps its own direction in the statement, but the suffix follows the first
        // one: name is ASC, so the index is ix_asc although title is DESC.
        ix.fields[1].sortDirection = QStringLiteral("DESC");
        t.indexes = {ix};
        const Creation result = create(schemaOf({}, {t}));
        // The rows and the indexes come last, when the table with its constraints is complete. The
        // comment of an index stands right after the index in the additions and not among the
        // comments of tables and columns.
        QCOMPARE(texts(result.addChanges).mid(result.addChanges.size() - 3),
                 QStringList({"INSERT INTO s_content.dict_a(uuid, name) VALUES ('u-1', 'Main''s store');",
                              "CREATE INDEX ix_asc ON s_content.dict_a USING btree(name ASC NULLS FIRST,title DESC);",
                              "COMMENT ON INDEX s_content.ix_asc IS 'Index ix';"}));
    }

    void triggerFunctionIsAttachedToItsTables()
    {
        // The trigger below names three tables: 5 is an ordinary one, 6 is untouchable and 99 does
        // not exist. Only 5 may get a trigger, as changing the triggers of table 6 would be a
        // change to an untouchable table.
        OH::MetaBaseTable untouchable = table(QStringLiteral("dict_u"), 6);
        untouchable.untouchable = true;
        const Creation result = create(schemaOf({}, {table(QStringLiteral("dict_a"), 5), untouchable},
                                                {trigger(QStringLiteral("check"), {5, 6, 99})}));
        QCOMPARE(texts(result.addChanges).last(),
                 QStringLiteral("CREATE TRIGGER trg_dict_a_check AFTER INSERT OR UPDATE OR DELETE ON s_content.dict_a "
                                "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_check();"));
        // last() only proves what the final statement is; the count proves that no trigger for 6
        // or 99 stands before it.
        QCOMPARE(texts(result.addChanges).filter(QStringLiteral("CREATE TRIGGER")).size(), 1);
    }

    void untouchableTableIsLeftOut()
    {
        // The flag covers removal as well as creation: a rebuild neither drops the table nor makes
        // or comments it.
        OH::MetaBaseTable t = table(QStringLiteral("dict_a"));
        t.untouchable = true;
        const Creation result = create(schemaOf({}, {t}));
        QVERIFY(result.addChanges.isEmpty() && result.deleteChanges.isEmpty() && result.commentChanges.isEmpty());
    }

    // ---- statements around a rebuild -----------------------------------------------------

    void rebuildStatements()
    {
        // The list already holds a statement, to show that the call appends: the clearing of the
        // metadata has to come after the drops that were collected before.
        Changes deleteChanges{OH::MetaBaseChange(QStringLiteral("DROP TABLE x;"))};
        Changes addChanges;
        // The version holds apostrophes, which have to be doubled in the UPDATE below: 1.0 'beta'
        // becomes '1.0 ''beta'''.
        helper.prepareMetaBaseScripts(QStringLiteral("1.0 'beta'"), deleteChanges, addChanges);
        QCOMPARE(texts(deleteChanges),
                 QStringList({"DROP TABLE x;", "SELECT s_content_meta.f_clear_metadata();",
                              "SELECT s_content_meta.f_clear_contentdata();",
                              "SELECT s_content_meta.f_clear_options_values();",
                              "SELECT s_content_meta.f_clear_functional_features_values();"}));
        // The version and the metadata are written first and the notification goes out last, so
        // that listeners are not told of a new database before its metadata is in place.
        QCOMPARE(texts(addChanges),
                 QStringList({"UPDATE s_meta.t_project_settings SET metadata_version = '1.0 ''beta''';",
                              "SELECT s_content_meta.f_copy_metadata();",
                              "DO $$ DECLARE h record; BEGIN SELECT t.name_schema, t.name_short INTO h FROM "
                              "s_content_meta.t_table t WHERE t.alias = 'ИсторияИзменений' LIMIT 1; IF FOUND THEN "
                              "EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I.%I USING gin (changed_data "
                              "jsonb_path_ops) WITH (fastupdate = off)', h.name_short || '_changes_idx', h.name_schema, h.name_short); END "
                              "IF; END $$;",
                              "SELECT pg_notify('MetaBaseCreated','{\"operation\": \"make\"}');"}));

        // The rollback works on s_meta, where the rebuild clears s_content_meta, and it leaves the
        // version, the options and the features alone.
        QStringList deleteScript;
        QStringList addScript;
        helper.prepareRollBackMetaBaseScripts(deleteScript, addScript);
        QCOMPARE(deleteScript, QStringList({"SELECT s_meta.f_clear_metadata();"}));
        QCOMPARE(addScript, QStringList({"SELECT s_meta.f_copy_metadata();",
                                         "SELECT pg_notify('MetaBaseCreated','{\"operation\": \"make\"}');"}));
    }

    void contentScriptKeepsEmptyLines()
    {
        QTemporaryDir dir;
        // QFile creates a file but not the folder above it, so "scripts" has to be there before
        // the file is opened for writing.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("scripts")));
        globalProjectSettings.setDataDir(0, dir.path());
        // The first call finds no script in the data folder. That is no error: the lines the
        // caller had stay as they are, with nothing added.
        QStringList lines{QStringLiteral("kept")};
        helper.prepareContentScripts(lines);
        QCOMPARE(lines, QStringList{QStringLiteral("kept")});

        QFile file(dir.path() + QStringLiteral("/scripts/init_content.sql"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is written as UTF-8 with Cyrillic letters, an empty line in the middle and a
        // newline at the end. The empty line is kept, while the final newline does not add a line
        // of its own. The new lines are appended behind "kept".
        file.write(QStringLiteral("-- Начало\n\nSELECT 1;\n").toUtf8());
        file.close();
        helper.prepareContentScripts(lines);
        QCOMPARE(lines, QStringList({QStringLiteral("kept"), QStringLiteral("-- Начало"), QString(),
                                     QStringLiteral("SELECT 1;")}));
    }

    // ---- update scripts: frame -------------------------------------------------------------

    void equalSchemasGiveNothing()
    {
        // The table has a view column, a unique column and an index, and the schema a domain, a
        // trigger and a procedure. Comparing it with itself shows that none of these parts is seen
        // as changed without a cause, for instance by its position or by a name built for the
        // database.
        OH::MetaBaseTable t = viewTable(QStringLiteral("dict_a"));
        t.fields.append(uniqueColumn(column(QStringLiteral("code"))));
        t.indexes = {index(QStringLiteral("ix"), {"code"})};
        const OH::MetaBaseSchema schema = schemaOf({domain(QStringLiteral("t_text"))}, {t},
                                                   {trigger(QStringLiteral("check"), {1})},
                                                   {procedure(QStringLiteral("f"))});
        QVERIFY(update(schema, schema).isEmpty());
    }

    void numbersAreDenseAndShared()
    {
        OH::MetaBaseTable renamed = viewTable(QStringLiteral("dict_new"));
        OH::MetaBaseTable old = viewTable(QStringLiteral("dict_old"));
        // The shared uuid makes the two tables one object with a new name. The comment is made
        // equal so that the rename is the only difference that counts; the aliases still differ,
        // and that gives no change of its own.
        old.uuid = renamed.uuid;
        old.comment = renamed.comment;
        const Update result = update(schemaOf({domain(QStringLiteral("t_text"))}, {renamed}), schemaOf({}, {old}));
        QCOMPARE(ids(result.changesList), QList<DBSerial>({1, 2}));
        QCOMPARE(result.changesLog.size(), 2);
        QCOMPARE(result.changesLog.at(0).id, DBSerial(1));
        QCOMPARE(result.changesLog.at(1).id, DBSerial(2));
        // The new domain is change 1 and the rename change 2. A rename takes four statements, all
        // with the number 2, so a number stands for a change and not for a statement, and no
        // number is left out.
        QCOMPARE(ids(result.addChanges), QList<DBSerial>({1, 2, 2, 2, 2}));
        QCOMPARE(ids(result.commentChanges), QList<DBSerial>({1}));
        // The table is renamed after its sequence and the default of id, so those two statements
        // still address dict_old. From the last statement on only the new name is valid.
        QCOMPARE(texts(result.addChanges).mid(1),
                 QStringList({"ALTER SEQUENCE s_content.dict_old_id_seq RENAME TO dict_new_id_seq;",
                              "ALTER TABLE s_content.dict_old ALTER COLUMN id SET DEFAULT "
                              "nextval('s_content.dict_new_id_seq'::regclass);",
                              "ALTER TABLE s_content.dict_old RENAME TO dict_new;",
                              "ALTER INDEX IF EXISTS s_content.dict_old_name_view_idx RENAME TO dict_new_name_view_idx;"}));
    }

    // An object whose description does not pass the checks is still in the
    // metadata: it is reported, and whatever the database holds for it stays.
    void invalidObjectIsReportedAndKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("domain without comment") << "domain" << QStringLiteral("У типа \"Alias_t_text (t_text)\" не заполнено описание типа");
        QTest::newRow("table committing without register")
            << "table" << QStringLiteral("У таблицы \"Alias_dict_a (dict_a)\" установлен признак \"Выполняет фиксацию "
                                         "данных\" и не задано ни одного регистра фиксации");
        // A faulty column is reported under its table, but it keeps the table's other parts from
        // being scripted no less than a fault of the table itself would.
        QTest::newRow("column without comment")
            << "column" << QStringLiteral("У поля \"Alias_code (code)\" таблицы \"Alias_dict_a (dict_a)\" не заполнено описание поля");
        QTest::newRow("trigger without alias")
            << "trigger" << QStringLiteral("У триггера \" (check)\" не заполнен псевдоним триггера");
        // PostgreSQL would fold S_CONTENT to lower case, but the check compares the names as
        // written, so a difference in case is enough for a report.
        QTest::newRow("procedure naming another function")
            << "procedure"
            << QStringLiteral("У хранимой процедуры \"Procedure_f (f())\" имя функции s_content.f не совпадает с "
                              "именем функции S_CONTENT.f в тексте скрипта хранимой процедуры");
    }

    void invalidObjectIsReportedAndKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        OH::MetaBaseTable t = viewTable(QStringLiteral("dict_a"));
        t.fields.append(column(QStringLiteral("code")));
        const OH::MetaBaseSchema content = schemaOf({domain(QStringLiteral("t_text"))}, {t},
                                                    {trigger(QStringLiteral("check"))}, {procedure(QStringLiteral("f"))});
        // The target starts as an exact copy of the content, and one property is spoiled below.
        // With no other difference, whatever comes out of the update is due to that one fault. The
        // table purpose is a list of words, of which "performscommit" asks for a commit register
        // that is not given.
        OH::MetaBaseSchema target = content;
        if (kind == QLatin1String("domain"))
            target.types[0].comment.clear();
        else if (kind == QLatin1String("table"))
            target.tables[0].tablePurpose = QStringLiteral("hierarchical performscommit");
        else if (kind == QLatin1String("column"))
            target.tables[0].fields[1].comment.clear();
        else if (kind == QLatin1String("trigger"))
            target.triggers[0].alias.clear();
        else
            target.storedProcedures[0].scriptText.replace(QStringLiteral("s_content.f"), QStringLiteral("S_CONTENT.f"));
        const Update result = update(target, content);
        QCOMPARE(texts(result.unrealChanges), QStringList{message});
        QCOMPARE(result.unrealChanges.first().id, DBSerial(1));
        // A report alone is right. If the faulty object were dropped from the target before the
        // comparison, it would look deleted, and the scripts would remove a table or a column with
        // its data.
        QVERIFY(result.changesList.isEmpty());
        QVERIFY(result.changesLog.isEmpty());
        QCOMPARE(result.statements(), QStringList());
    }

    void objectWithNewUuidReplacesNamesake()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        OH::MetaBaseTable added = viewTable(QStringLiteral("dict_a"));
        // Everything else is equal, the name included. Objects are matched by uuid, so this is a
        // new table and the loss of an old one, not an unchanged one.
        added.uuid = QStringLiteral("another uuid");
        const Update result = update(schemaOf({}, {added}), schemaOf({}, {current}));
        QCOMPARE(texts(result.changesList),
                 QStringList({QStringLiteral("Добавлена таблица \"Alias_dict_a (dict_a)\" комментарий \"Table dict_a\""),
                              QStringLiteral("Удалена таблица \"Alias_dict_a (dict_a)\" комментарий \"Table dict_a\"")}));
        // The list of changes names the addition first, but the two tables share a name, so the
        // old one must be gone before CREATE TABLE runs. It is, because removals run ahead of
        // additions.
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({"DROP TABLE s_content.dict_a;", "DROP SEQUENCE s_content.dict_a_id_seq;"}));
    }

    void columnDropsRunFirstNewestFirst()
    {
        OH::MetaBaseTable kept = viewTable(QStringLiteral("dict_a"));
        OH::MetaBaseTable keptBefore = kept;
        // x and y exist only in the present state, so both have to go. They are dropped in
        // reverse, y before x, and ahead of the table dict_gone, which comes later in the schema.
        keptBefore.fields << column(QStringLiteral("x")) << column(QStringLiteral("y"));
        OH::MetaBaseTable gone = viewTable(QStringLiteral("dict_gone"), 2);
        const Update result = update(schemaOf({}, {kept}), schemaOf({domain(QStringLiteral("t_old"))}, {keptBefore, gone}));
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({"ALTER TABLE s_content.dict_a DROP COLUMN y;", "ALTER TABLE s_content.dict_a DROP COLUMN x;",
                              "DROP TABLE s_content.dict_gone;", "DROP SEQUENCE s_content.dict_gone_id_seq;"}));
        // A column may be of the domain until the additions retype it.
        QCOMPARE(texts(result.addChanges), QStringList{"DROP DOMAIN s_content.t_old;"});
    }

    void untouchableTablesAreLeftAlone()
    {
        OH::MetaBaseTable target = viewTable(QStringLiteral("dict_a"));
        target.untouchable = true;
        OH::MetaBaseTable content = viewTable(QStringLiteral("dict_b"));
        content.untouchable = true;
        // With different uuids, the target would be an addition and the content a deletion if
        // either were looked at; the flag keeps both out.
        content.uuid = QStringLiteral("other");
        QVERIFY(update(schemaOf({}, {target}), schemaOf({}, {content})).isEmpty());

        // An untouchable table with the uuid of a target table is not its counterpart.
        OH::MetaBaseTable generated = viewTable(QStringLiteral("dict_b"));
        // Now the uuids agree, but the table in the database is untouchable and the one in the
        // metadata is not. The pair is not compared: the generated table is an addition, and the
        // other one stays where it is.
        content.uuid = generated.uuid;
        const Update result = update(schemaOf({}, {generated}), schemaOf({}, {content}));
        QCOMPARE(result.changesList.size(), 1);
        QVERIFY(result.changesList.first().text.startsWith(QStringLiteral("Добавлена таблица")));
        QVERIFY(result.deleteChanges.isEmpty());

        // A generated table that the metadata now marks untouchable is not
        // dropped either: untouchable means never dropped by the scripts.
        OH::MetaBaseTable nowUntouchable = generated;
        nowUntouchable.untouchable = true;
        QVERIFY(update(schemaOf({}, {nowUntouchable}), schemaOf({}, {generated})).isEmpty());
    }

    void sameKeyTwiceAddsTheSecond()
    {
        const OH::MetaBaseType type = domain(QStringLiteral("t_text"));
        // A copy with the same uuid and another name. The one domain in the content is taken by
        // the first type, so the twin finds no partner left and is created, where a second match
        // would have renamed t_text to t_twin.
        OH::MetaBaseType twin = type;
        twin.name = QStringLiteral("t_twin");
        const Update result = update(schemaOf({type, twin}, {}), schemaOf({type}, {}));
        QCOMPARE(texts(result.addChanges), QStringList{"CREATE DOMAIN s_content.t_twin AS text;"});
    }

    // ---- domains ---------------------------------------------------------------------------

    void domainChanges()
    {
        OH::MetaBaseType current = domain(QStringLiteral("t_old"), QStringLiteral("text"));
        OH::MetaBaseType target = current;
        target.name = QStringLiteral("t_new");
        target.comment = QStringLiteral("It's new");
        Update result = update(schemaOf({target}, {}), schemaOf({current}, {}));
        // The comment names the new domain t_new, which is right only because comments run after
        // the additions with the rename.
        QCOMPARE(texts(result.addChanges), QStringList{"ALTER DOMAIN s_content.t_old RENAME TO t_new;"});
        QCOMPARE(texts(result.commentChanges), QStringList{"COMMENT ON DOMAIN s_content.t_new IS 'It''s new';"});
        // Entry 0 is the rename and entry 1 the comment. The log keeps the text as the user wrote
        // it; the doubled apostrophe belongs to the statement alone.
        QCOMPARE(result.changesLog.at(1).newValue, QStringLiteral("It's new"));

        target = current;
        // A change of the base type is only reported. No statement is made, since neither a rename
        // nor a comment can express it, and the domain keeps the type it has.
        target.dbType = QStringLiteral("integer");
        result = update(schemaOf({target}, {}), schemaOf({current}, {}));
        QCOMPARE(texts(result.unrealChanges),
                 QStringList{QStringLiteral("Изменен тип БД у типа \"Alias_t_old (t_old)\" с \"text\" на \"integer\"")});
        QCOMPARE(result.statements(), QStringList());

        // Deleted domains go after every other statement; one whose name a
        // new type takes goes first, before that type's domain is made.
        result = update(schemaOf({}, {}), schemaOf({domain(QStringLiteral("t_a")), domain(QStringLiteral("t_b"))}, {}));
        QCOMPARE(texts(result.deleteChanges), QStringList());
        QCOMPARE(texts(result.addChanges), QStringList({"DROP DOMAIN s_content.t_a;", "DROP DOMAIN s_content.t_b;"}));
        QCOMPARE(result.changesLog.first().operation, QStringLiteral("Удалён тип"));
        OH::MetaBaseType successor = domain(QStringLiteral("t_a"), QStringLiteral("integer"));
        // The new type has the old name but another uuid, so it is not a retyped domain but a
        // second one. Both cannot exist together, which is why this drop moves from the end of the
        // additions to the removals.
        successor.uuid = QStringLiteral("another uuid");
        result = update(schemaOf({successor}, {}), schemaOf({domain(QStringLiteral("t_a"))}, {}));
        QCOMPARE(texts(result.deleteChanges), QStringList{"DROP DOMAIN s_content.t_a;"});
        QCOMPARE(texts(result.addChanges).first(), QStringLiteral("CREATE DOMAIN s_content.t_a AS integer;"));
    }

    // ---- tables ----------------------------------------------------------------------------

    void movedAndRenamedTable()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_old"));
        current.writeHistory = true;
        OH::MetaBaseTable target = current;
        // Both the schema and the name change, and the scripts do it in two rounds: first the
        // sequence, the default and the table move to s_other under the old name, then the same
        // three are renamed there. In between, the table is s_other.dict_old, so the statements of
        // the second round have to address it so.
        target.schema = QStringLiteral("s_other");
        target.name = QStringLiteral("dict_new");
        target.writeHistory = false;
        target.writeVersion = true;
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(texts(result.addChanges),
                 QStringList({"ALTER SEQUENCE s_content.dict_old_id_seq SET SCHEMA s_other;",
                              "ALTER TABLE s_content.dict_old ALTER COLUMN id SET DEFAULT "
                              "nextval('s_other.dict_old_id_seq'::regclass);",
                              "ALTER TABLE s_content.dict_old SET SCHEMA s_other;",
                              "ALTER SEQUENCE s_other.dict_old_id_seq RENAME TO dict_new_id_seq;",
                              "ALTER TABLE s_other.dict_old ALTER COLUMN id SET DEFAULT "
                              "nextval('s_other.dict_new_id_seq'::regclass);",
                              "ALTER TABLE s_other.dict_old RENAME TO dict_new;",
                              "ALTER INDEX IF EXISTS s_other.dict_old_name_view_idx RENAME TO dict_new_name_view_idx;",
                              "CREATE TRIGGER trg_dict_new_version_changed AFTER INSERT OR UPDATE OR DELETE ON "
                              "s_other.dict_new FOR EACH ROW EXECUTE PROCEDURE s_content.tf_version_changed();"}));
        // Removals run before the move, so the history trigger is dropped under the old schema and
        // the old name. The version trigger above is made after the move and uses the new ones.
        // Its function stays in s_content, whatever schema the table goes to.
        QCOMPARE(texts(result.deleteChanges),
                 QStringList{"DROP TRIGGER IF EXISTS trg_dict_old_write_history ON s_content.dict_old;"});
        // Entries 0 and 1 are the schema and the name; the third is the history flag, logged as Да
        // and Нет.
        QCOMPARE(result.changesLog.at(2).oldValue, QStringLiteral("Да"));
        QCOMPARE(result.changesLog.at(2).newValue, QStringLiteral("Нет"));
    }

    void viewFieldIsAskedOfDictionaries()
    {
        OH::MetaBaseTable plain = table(QStringLiteral("dict_a"));
        // None of the three tables has a view field. The second passes because its alias ends in
        // "История" and its name in "history", the third because of its table type. Only the plain
        // dictionary is reported.
        OH::MetaBaseTable history = table(QStringLiteral("dict_a_history"), 2);
        history.alias = QStringLiteral("ЗаказыИстория");
        OH::MetaBaseTable part = table(QStringLiteral("part_a"), 3);
        part.tableTypeAlias = QStringLiteral("ТабличнаяЧасть");
        const OH::MetaBaseSchema schema = schemaOf({}, {plain, history, part});
        const QStringList expected{QStringLiteral("У таблицы \"Alias_dict_a (dict_a)\" не выбрано поле представления")};
        // The first call finds the tables in both states and the second only in the target, so the
        // check covers tables that exist already as well as new ones.
        QCOMPARE(texts(update(schema, schema).unrealChanges), expected);
        QCOMPARE(texts(update(schema, schemaOf({}, {})).unrealChanges), expected);
    }

    void predefinedRowsAreAddedNeverDeleted()
    {
        OH::MetaBaseDefaultField row;
        row.uuid = QStringLiteral("u-1");
        row.comment = QStringLiteral("Main");
        row.forInsert = true;
        OH::MetaBaseDefaultField old = row;
        // The two rows differ in nothing but the uuid, which is what identifies a predefined row.
        old.uuid = QStringLiteral("u-0");
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.defaultFields = {old};
        OH::MetaBaseTable target = current;
        target.defaultFields = {row};
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(texts(result.addChanges), QStringList{"INSERT INTO s_content.dict_a(uuid, name) VALUES ('u-1', 'Main');"});
        // The lost row is listed for the user, but no DELETE is written: the row may be in use by
        // records of the database. Only the new row leads to a statement.
        QCOMPARE(texts(result.changesList),
                 QStringList({QStringLiteral("Добавлена предзаполненная запись \"Main (u-1)\" в таблицу \"Alias_dict_a (dict_a)\""),
                              QStringLiteral("Удалена предзаполненная запись \"Main (u-0)\" из таблицы \"Alias_dict_a (dict_a)\"")}));
        QVERIFY(result.deleteChanges.isEmpty());
    }

    // ---- columns ---------------------------------------------------------------------------

    void retypedAndRenamedColumnKeepsValues()
    {
        // The rule of the new type decides how the old values are carried over. "*" takes each
        // value by a plain cast; anything else is a pattern, and values that do not match it
        // become NULL; a type that is not in the cache has no rule, and the column is emptied.
        OH::TypeCache floatType;
        floatType.id = 16;
        floatType.uuid = QStringLiteral("type-t_float");
        floatType.dataConversionRule = QStringLiteral("*");
        OH::TypeCache codeType;
        codeType.id = 17;
        codeType.uuid = QStringLiteral("type-t_code");
        codeType.dataConversionRule = QStringLiteral("^[0-9]+$");
        // The caches are filled by hand, since no database is there to read them from. The uuids
        // match the ones that column() builds, "type-" with the type name. helper is shared by all
        // tests, so the two entries stay after this one.
        helper.typeCaches.insert(16, floatType);
        helper.typeCaches.insert(17, codeType);

        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.fields << column(QStringLiteral("price"), QStringLiteral("t_rub"))
                       << column(QStringLiteral("code"), QStringLiteral("t_text"))
                       << column(QStringLiteral("note"), QStringLiteral("t_text"));
        OH::MetaBaseTable target = current;
        target.fields[1] = column(QStringLiteral("amount"), QStringLiteral("t_float"));
        // The column was replaced as a whole, so the old uuid is put back. With a new one it would
        // be a deletion and an addition, and the prices would be lost.
        target.fields[1].uuid = current.fields[1].uuid;
        target.fields[2].typeUuid = QStringLiteral("type-t_code");
        target.fields[2].typeName = QStringLiteral("t_code");
        target.fields[3].typeUuid = QStringLiteral("type-unknown");
        target.fields[3].typeName = QStringLiteral("t_unknown");
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // The type is changed before the name, so the first statement still says price. For code,
        // "12" matches the pattern and is cast, while "a1" does not and becomes NULL; without the
        // CASE one such value would stop the whole statement.
        QCOMPARE(texts(result.addChanges),
                 QStringList({"ALTER TABLE s_content.dict_a ALTER COLUMN price SET DATA TYPE s_content.t_float USING "
                              "price::s_content.t_float;",
                              "ALTER TABLE s_content.dict_a RENAME price TO amount;",
                              "ALTER TABLE s_content.dict_a ALTER COLUMN code SET DATA TYPE s_content.t_code USING CASE "
                              "WHEN code::text ~ '^[0-9]+$' THEN code::text ELSE NULL END::s_content.t_code;",
                              "ALTER TABLE s_content.dict_a ALTER COLUMN note SET DATA TYPE s_content.t_unknown USING NULL;"}));
        QCOMPARE(result.changesLog.first().operation, QStringLiteral("Изменен тип у поля"));
        // The log gives the name the column had when the type was changed, as the rename is an
        // entry of its own.
        QCOMPARE(result.changesLog.first().fieldName, QStringLiteral("price"));
    }

    void columnBecomingLinkIsRecreated()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.fields << column(QStringLiteral("owner"), QStringLiteral("t_integer"));
        OH::MetaBaseTable target = current;
        // Plain integers say nothing about rows of dict_owner, so they are not converted. The
        // column is dropped and added again, though its uuid is the same.
        target.fields[1] = linkColumn(QStringLiteral("owner_id"), 2, QStringLiteral("dict_owner"));
        target.fields[1].uuid = current.fields[1].uuid;
        target.fields[1].comment = QStringLiteral("Changed too");
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // The new name and the new comment are part of making the column anew. Had they been
        // listed as well, a RENAME of the dropped column owner would follow and fail.
        QCOMPARE(result.changesList.size(), 1);
        QCOMPARE(texts(result.deleteChanges), QStringList{"ALTER TABLE s_content.dict_a DROP COLUMN owner;"});
        QCOMPARE(texts(result.addChanges),
                 QStringList({"ALTER TABLE s_content.dict_a ADD COLUMN owner_id s_content.t_link;",
                              "ALTER TABLE s_content.dict_a ADD CONSTRAINT t_owner_id_fkey FOREIGN KEY (owner_id) "
                              "REFERENCES s_content.dict_owner (id) MATCH SIMPLE ON UPDATE CASCADE ON DELETE NO ACTION;",
                              "CREATE INDEX IF NOT EXISTS dict_a_owner_id_idx ON s_content.dict_a (owner_id);"}));
        // The drop took the old comment along, so the new column needs one in any case.
        QCOMPARE(texts(result.commentChanges),
                 QStringList{"COMMENT ON COLUMN s_content.dict_a.owner_id IS 'Changed too';"});
    }

    void serialNumberIsRefilled()
    {
        OH::MetaBaseField serial = column(QStringLiteral("serialNumber"), QStringLiteral("t_integer"));
        serial.alias = QStringLiteral("ПорядковыйНомер");
        OH::MetaBaseTable current = table(QStringLiteral("part_lines"));
        current.tableTypeAlias = QStringLiteral("ТабличнаяЧасть");
        // The version trigger is on in both states, so it exists while the scripts run and is no
        // change in itself.
        current.writeVersion = true;
        current.fields << linkColumn(QStringLiteral("link"), 2, QStringLiteral("func_orders"));
        OH::MetaBaseTable target = current;
        target.fields << serial;
        Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(result.addChanges.size(), 2);
        // A new column would be empty in the rows that are there. The block numbers them anew for
        // each value of link, in the order of their ids, so every document starts its own count.
        QVERIFY(result.addChanges.at(1).text.startsWith(QStringLiteral("DO $$ \nDECLARE \ns_line record;")));
        QVERIFY(result.addChanges.at(1).text.contains(
            QStringLiteral("FROM (SELECT * FROM s_content.part_lines AS part_lines WHERE part_lines.link = s_line.link "
                           "ORDER BY part_lines.id) as src1")));

        // Recreated (its link target changed) in a table with the version trigger.
        current.fields << serial;
        // The link target of the column now differs, which means a drop and an addition, and the
        // numbers have to be filled in again. The uuid and the alias are kept, as they mark it as
        // the same column and as the serial number. With the target id 0, no foreign key is
        // written.
        target.fields.last() = linkColumn(QStringLiteral("serialNumber"), 3, QStringLiteral("dict_x"));
        target.fields.last().uuid = serial.uuid;
        target.fields.last().alias = serial.alias;
        target.fields.last().typeTableId = 0;
        target.fields.last().typeTableUuid = QStringLiteral("other");
        target.fields.last().typeName = QStringLiteral("t_integer");
        result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // The column and the block that fills it belong to change 1. The two statements that
        // switch the trigger off and on have the number 0, because they are no change the user
        // could choose or read about.
        QCOMPARE(ids(result.addChanges), QList<DBSerial>({1, 0, 1, 0}));
        // The trigger fires on every UPDATE of a row, and the refill updates the rows one and all.
        // It has to be off before the block and on again right after it, or later edits would pass
        // it by.
        QCOMPARE(result.addChanges.at(1).text,
                 QStringLiteral("ALTER TABLE s_content.part_lines DISABLE TRIGGER trg_part_lines_version_changed; \n"));
        QCOMPARE(result.addChanges.at(3).text,
                 QStringLiteral("ALTER TABLE s_content.part_lines ENABLE TRIGGER trg_part_lines_version_changed; \n"));
    }

    void renamedLinkWithNewActionGetsOneNewKey()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.fields << linkColumn(QStringLiteral("owner"), 2, QStringLiteral("dict_owner"));
        OH::MetaBaseTable target = current;
        target.fields[1].name = QStringLiteral("holder");
        target.fields[1].deleteAction = QStringLiteral("CASCADE");
        Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // Removals come first, when the column is still called owner, so the old key is dropped
        // under the old name.
        QCOMPARE(texts(result.deleteChanges), QStringList{"ALTER TABLE s_content.dict_a DROP CONSTRAINT t_owner_fkey;"});
        // The rename and the new action each call for a new foreign key, but there must be only
        // one: it is written after the rename, for holder, with ON DELETE CASCADE. A second ADD
        // CONSTRAINT of the same name would fail.
        QCOMPARE(texts(result.addChanges),
                 QStringList({"ALTER TABLE s_content.dict_a RENAME owner TO holder;",
                              "ALTER INDEX IF EXISTS s_content.dict_a_owner_idx RENAME TO dict_a_holder_idx;",
                              "ALTER TABLE s_content.dict_a ADD CONSTRAINT t_holder_fkey FOREIGN KEY (holder) REFERENCES "
                              "s_content.dict_owner (id) MATCH SIMPLE ON UPDATE CASCADE ON DELETE CASCADE;"}));

        // With the old name back, the action is the only difference. It costs two statements, as a
        // foreign key cannot be given another action in place: the key is dropped and added.
        target.fields[1].name = QStringLiteral("owner");
        result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(result.changesLog.size(), 1);
        QCOMPARE(result.changesLog.first().operation, QStringLiteral("Изменено действие при удалении у поля"));
        // An unset action is logged as an empty text, although the statements spell it out as NO
        // ACTION.
        QCOMPARE(result.changesLog.first().oldValue, QString());
        QCOMPARE(result.changesLog.first().newValue, QStringLiteral("CASCADE"));
        QCOMPARE(result.statements().size(), 2);
    }

    void addedAndDeletedColumnsAreLogged()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.fields << linkColumn(QStringLiteral("owner"), 2, QStringLiteral("dict_owner"));
        OH::MetaBaseTable target = viewTable(QStringLiteral("dict_a"));
        OH::MetaBaseField searched = column(QStringLiteral("title"));
        searched.forTextSearch = true;
        target.fields << searched;
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // A column for text search gets the same two indexes here as in a new table. They follow
        // ADD COLUMN, as they need the column.
        QCOMPARE(texts(result.addChanges),
                 QStringList({"ALTER TABLE s_content.dict_a ADD COLUMN title s_content.t_text;",
                              "CREATE INDEX fts_index_dict_a_title ON s_content.dict_a USING "
                              "GIN(to_tsvector('russian', title));",
                              "CREATE INDEX trgm_index_dict_a_title ON s_content.dict_a USING "
                              "GIN((CAST(title AS text)) s_content.gin_trgm_ops);"}));
        QCOMPARE(result.changesLog.at(0).newValue, QStringLiteral("тип \"t_text\""));
        // The log entry of a link also names the table it led to, so that the lost relation can be
        // read from the log after the column is gone.
        QCOMPARE(result.changesLog.at(1).oldValue, QStringLiteral("тип \"link\", ссылка на таблицу \"dict_owner\""));
        QCOMPARE(result.changesLog.at(1).comment, QStringLiteral("Удаление"));
    }

    // ---- unique constraints ------------------------------------------------------------------

    void uniqueConstraintsFollowTheGroups_data()
    {
        QTest::addColumn<Fields>("before");
        QTest::addColumn<Fields>("after");
        QTest::addColumn<QStringList>("drops");
        QTest::addColumn<QStringList>("adds");
        const OH::MetaBaseField a = column(QStringLiteral("a"));
        const OH::MetaBaseField b = column(QStringLiteral("B"));
        const OH::MetaBaseField code = column(QStringLiteral("code"));
        // The table itself is renamed in each of these rows, from dict_old to dict_new. The
        // constraint keeps the old table name in its own name, and that alone is no reason to make
        // it again.
        QTest::newRow("unchanged single column")
            << Fields{uniqueColumn(code)} << Fields{uniqueColumn(code)} << QStringList() << QStringList();
        // Only the constraint goes; the column and its values stay.
        QTest::newRow("single column loses the flag")
            << Fields{uniqueColumn(code)} << Fields{code}
            << QStringList{"ALTER TABLE s_content.dict_old DROP CONSTRAINT unique_code_dict_old;"} << QStringList();
        // The columns are sorted before they are compared, so a reordered description is not taken
        // for a change.
        QTest::newRow("same members in another order")
            << Fields{uniqueColumn(a, "g"), uniqueColumn(b, "g")} << Fields{uniqueColumn(b, "g"), uniqueColumn(a, "g")}
            << QStringList() << QStringList();
        // The columns are the same, but the name of the constraint is built from the group instead
        // of the columns, so it has to be replaced.
        QTest::newRow("group becomes named")
            << Fields{uniqueColumn(a, "g"), uniqueColumn(b, "g")}
            << Fields{uniqueColumn(a, "g", true), uniqueColumn(b, "g", true)}
            << QStringList{"ALTER TABLE s_content.dict_old DROP CONSTRAINT unique_a_B_dict_old;"}
            << QStringList{"ALTER TABLE s_content.dict_new ADD CONSTRAINT unique_g_dict_new UNIQUE(a,B);"};
        // A column linked to another table is dropped and added again; its
        // constraint goes with the drop and is made again.
        QTest::newRow("unique column made anew")
            << Fields{uniqueColumn(linkColumn(QStringLiteral("code"), 7, QStringLiteral("dict_x")))}
            << Fields{uniqueColumn(linkColumn(QStringLiteral("code"), 8, QStringLiteral("dict_y")))}
            << QStringList{"ALTER TABLE s_content.dict_old DROP CONSTRAINT unique_code_dict_old;"}
            << QStringList{"ALTER TABLE s_content.dict_new ADD CONSTRAINT unique_code_dict_new UNIQUE(code);"};
    }

    void uniqueConstraintsFollowTheGroups()
    {
        QFETCH(Fields, before);
        QFETCH(Fields, after);
        QFETCH(QStringList, drops);
        QFETCH(QStringList, adds);
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_old"));
        current.fields << before.list;
        OH::MetaBaseTable target = viewTable(QStringLiteral("dict_new"));
        // The shared uuid turns the two tables into one renamed table. A drop therefore has to use
        // dict_old and an addition dict_new, as the removals run before the rename and the
        // additions after it.
        target.uuid = current.uuid;
        target.fields << after.list;
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QStringList unique;
        for (const QString &text : result.statements()) {
            if (text.contains(QLatin1String("CONSTRAINT unique_")))
                unique.append(text);
        }
        QCOMPARE(unique, drops + adds);
        // The constraints have to be the very first removals. A column that is dropped takes its
        // constraint with it, and a DROP CONSTRAINT after that would fail.
        QCOMPARE(texts(result.deleteChanges).mid(0, drops.size()), drops);
    }

    // ---- indexes -------------------------------------------------------------------------------

    void indexesAreMatchedByName()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.indexes = {index(QStringLiteral("ix_same"), {"name"}), index(QStringLiteral("ix_old"), {"name"}),
                           index(QStringLiteral("ix_both"), {"name"})};
        OH::MetaBaseTable target = current;
        // A new direction alone is not seen as a change: ix_same is missing from each of the lists
        // expected below.
        target.indexes[0].fields[0].sortDirection = QStringLiteral("DESC");
        // The uuid stays the same, but indexes are matched by name, so this is one index added and
        // one deleted, not a rename.
        target.indexes[1].name = QStringLiteral("ix_new");
        // A further column and a new description for one index: the column means that it is made
        // again, the description that it is commented.
        target.indexes[2].fields.append(index(QString(), {"id"}).fields);
        target.indexes[2].description = QStringLiteral("Changed");
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(texts(result.changesList),
                 QStringList({QStringLiteral("Добавлен индекс \"Index ix_old (ix_new)\" в таблицу \"Alias_dict_a (dict_a)\""),
                              QStringLiteral("Изменен индекс \"Changed (ix_both)\" таблицы \"Alias_dict_a (dict_a)\": "
                                             "\"состав полей: name\" на \"состав полей: name,id\""),
                              QStringLiteral("Изменен комментарий индекса \"Changed (ix_both)\" таблицы \"Alias_dict_a "
                                             "(dict_a)\" с \"Index ix_both\" на \"Changed\""),
                              QStringLiteral("Удалён индекс \"Index ix_old (ix_old)\" из таблицы \"Alias_dict_a (dict_a)\"")}));
        // The drop tries both suffixes with IF EXISTS, as the name in the database depends on the
        // direction the index was made with. A wrong guess then does no harm, and the later index
        // comes first, as with columns.
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({"DROP INDEX IF EXISTS s_content.ix_old_desc;", "DROP INDEX IF EXISTS s_content.ix_old_asc;",
                              "DROP INDEX IF EXISTS s_content.ix_both_desc;", "DROP INDEX IF EXISTS s_content.ix_both_asc;"}));
        // The comment is written once together with the new index, which starts without one, and
        // once for the changed description. The second has no further effect.
        QCOMPARE(texts(result.addChanges).count(QStringLiteral("COMMENT ON INDEX s_content.ix_both_asc IS 'Changed';")), 2);
    }

    // Index columns may be expressions holding commas: the columns are
    // compared one by one, not as their joined text.
    void indexOfOtherExpressionsIsRecreated()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.indexes = {index(QStringLiteral("ix_expr"), {"coalesce(name,id)", "upper(name)"})};
        OH::MetaBaseTable target = current;
        // Joined by commas, both versions read "coalesce(name,id),upper(name)". As lists they
        // differ in the first element already, "coalesce(name,id)" against "coalesce(name", so the
        // index counts as changed.
        target.indexes = {index(QStringLiteral("ix_expr"), {"coalesce(name", "id),upper(name)"})};
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(result.changesList.size(), 1);
        QVERIFY(texts(result.changesList).first().startsWith(QStringLiteral("Изменен индекс")));
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({"DROP INDEX IF EXISTS s_content.ix_expr_desc;", "DROP INDEX IF EXISTS s_content.ix_expr_asc;"}));
    }

    // A column linked to another table is dropped and added: the indexes
    // over it (an expression naming it included) went with the drop and are
    // made again after it, under the column's change; others are left.
    void indexOverAColumnMadeAnewIsMadeAgain()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        current.fields << linkColumn(QStringLiteral("ref"), 7, QStringLiteral("dict_x"));
        // ix_ref has the column itself and ix_expr has it inside an expression. ix_other has
        // "reference", which only begins with the same letters: the name has to be found as a
        // whole word.
        current.indexes = {index(QStringLiteral("ix_ref"), {"ref"}), index(QStringLiteral("ix_expr"), {"coalesce(ref, 0)"}),
                           index(QStringLiteral("ix_other"), {"name", "reference"})};
        OH::MetaBaseTable target = current;
        target.fields[1] = linkColumn(QStringLiteral("ref"), 8, QStringLiteral("dict_y"));
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        // The indexes are not listed as changes of their own, as their descriptions are the same.
        // They are a consequence of the new column.
        QCOMPARE(result.changesList.size(), 1);
        QStringList indexes;
        for (const OH::MetaBaseChange &change : result.addChanges) {
            if (change.text.contains(QLatin1String("INDEX ix_")))
                indexes.append(QStringLiteral("%1 %2").arg(change.id).arg(change.text));
        }
        QCOMPARE(indexes, QStringList({"1 CREATE INDEX ix_ref_asc ON s_content.dict_a USING btree(ref ASC NULLS FIRST);",
                                       "1 CREATE INDEX ix_expr_asc ON s_content.dict_a USING btree(coalesce(ref, 0) ASC "
                                       "NULLS FIRST);"}));
        const QStringList add = texts(result.addChanges);
        // mid(2) cuts off the number and the space again, which gives the plain statement. The
        // index must come after ADD COLUMN, as the column does not exist between the drop and the
        // addition.
        QVERIFY(add.indexOf(QStringLiteral("ALTER TABLE s_content.dict_a ADD COLUMN ref s_content.t_link;"))
                < add.indexOf(indexes.first().mid(2)));
    }

    void indexOnUnknownColumnIsReported()
    {
        OH::MetaBaseTable current = viewTable(QStringLiteral("dict_a"));
        OH::MetaBaseTable target = current;
        // uuid is a column of every table, though it is not among the described fields, so it is
        // accepted. Only "missing" is reported, and then no index is made, not even over the
        // column that is known.
        target.indexes = {index(QStringLiteral("ix"), {"uuid", "missing"})};
        const Update result = update(schemaOf({}, {target}), schemaOf({}, {current}));
        QCOMPARE(texts(result.unrealChanges),
                 QStringList{QStringLiteral("У индекса \"Index ix (ix)\" таблицы \"Alias_dict_a (dict_a)\" не найдено поле missing")});
        QCOMPARE(result.statements(), QStringList());
    }

    // ---- trigger functions ----------------------------------------------------------------------

    void triggerOnNewTable()
    {
        const Update result =
            update(schemaOf({}, {viewTable(QStringLiteral("dict_a"), 5)}, {trigger(QStringLiteral("check"), {5, 99})}),
                   schemaOf({}, {}));
        // The function comes before the trigger that calls it, and both after the table. The id 99
        // has no table in the schema and is passed over without a trigger.
        QCOMPARE(texts(result.addChanges).mid(result.addChanges.size() - 2),
                 QStringList({"CREATE OR REPLACE FUNCTION s_content.tf_check()\n RETURNS trigger AS\n$BODY$\nBEGIN "
                              "RETURN NULL; END;\n$BODY$\n LANGUAGE plpgsql VOLATILE\n COST 100;",
                              "CREATE TRIGGER trg_dict_a_check AFTER INSERT OR UPDATE OR DELETE ON s_content.dict_a FOR "
                              "EACH ROW EXECUTE PROCEDURE s_content.tf_check();"}));
        QCOMPARE(result.changesList.size(), 3);
    }

    void changedTriggerFunction()
    {
        const OH::MetaBaseSchema tables = schemaOf({}, {viewTable(QStringLiteral("dict_a"), 5), viewTable(QStringLiteral("dict_b"), 6)});
        OH::MetaBaseSchema content = tables;
        // Table 5 is named twice in the present state and once in the wanted one. The calls are
        // compared as a set, so the doubled entry does not look like a call too many, and only
        // table 6 loses its trigger.
        content.triggers = {trigger(QStringLiteral("check"), {5, 5, 6})};
        OH::MetaBaseSchema target = tables;
        target.triggers = {trigger(QStringLiteral("check"), {5})};
        target.triggers[0].scriptText = QStringLiteral("BEGIN RETURN NEW; END;");
        const Update result = update(target, content);
        // The log does not take in the scripts themselves but their length: "BEGIN RETURN NULL;
        // END;" has 23 characters. The full new text is in the list of changes.
        QCOMPARE(result.changesLog.at(0).oldValue, QStringLiteral("Текст длиной 23 символов"));
        QVERIFY(result.changesList.at(0).text.contains(QStringLiteral("BEGIN RETURN NEW; END;")));
        // dict_a is left out, because its trigger stays and calls the function by name; the new
        // body comes with CREATE OR REPLACE, without a drop of the function.
        QCOMPARE(texts(result.deleteChanges), QStringList{callRemoval(QStringLiteral("dict_b"), QStringLiteral("check"))});
    }

    void deletedTriggerFunctionLosesItsCallsFirst()
    {
        OH::MetaBaseSchema content = schemaOf({}, {viewTable(QStringLiteral("dict_a"), 5)},
                                              {trigger(QStringLiteral("check"), {5})});
        // The table goes together with the function: its trigger must go
        // before the function, which is dropped before the table.
        const Update result = update(schemaOf({}, {}), content);
        QCOMPARE(texts(result.deleteChanges),
                 QStringList({callRemoval(QStringLiteral("dict_a"), QStringLiteral("check")),
                              "DROP FUNCTION IF EXISTS s_content.tf_check();", "DROP TABLE s_content.dict_a;",
                              "DROP SEQUENCE s_content.dict_a_id_seq;"}));
    }

    // ---- stored procedures -----------------------------------------------------------------------

    void changedStoredProcedure()
    {
        const OH::MetaBaseStoredProcedure current = procedure(QStringLiteral("f"));
        // Body and comment both change, which gives two changes to one function. The first drops
        // it and makes it anew: CREATE OR REPLACE alone is refused by PostgreSQL when the return
        // type differs.
        OH::MetaBaseStoredProcedure target = procedure(QStringLiteral("f"), QStringLiteral("SELECT 2"));
        target.comment = QStringLiteral("New comment");
        const Update result = update(schemaOf({}, {}, {}, {target}), schemaOf({}, {}, {}, {current}));
        QCOMPARE(texts(result.deleteChanges), QStringList{"DROP FUNCTION IF EXISTS s_content.f();"});
        QCOMPARE(texts(result.addChanges),
                 QStringList{"CREATE OR REPLACE FUNCTION s_content.f() RETURNS integer AS $$ SELECT 2 $$ LANGUAGE sql;"});
        // The new function has no comment, since the drop removed it, so one is written with it.
        // The changed comment adds the same statement again.
        QCOMPARE(texts(result.commentChanges),
                 QStringList({"COMMENT ON FUNCTION s_content.f() IS 'New comment';",
                              "COMMENT ON FUNCTION s_content.f() IS 'New comment';"}));
        // The length is that of the stored script, 87 characters, without the semicolon that is
        // added to the statement.
        QCOMPARE(result.changesLog.at(0).newValue, QStringLiteral("Имя: f(), Схема: s_content, Текст длиной 87 символов"));
    }

    void emptyProcedureScriptLeavesTheFunction()
    {
        OH::MetaBaseStoredProcedure target = procedure(QStringLiteral("f"));
        // An empty text says nothing about what the function should be. It is taken neither as a
        // change nor as a deletion, so the function in the database stays and nothing is reported.
        target.scriptText.clear();
        QVERIFY(update(schemaOf({}, {}, {}, {target}), schemaOf({}, {}, {}, {procedure(QStringLiteral("f"))})).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMetaBaseSchema)
#include "tst_metabaseschema.moc"
