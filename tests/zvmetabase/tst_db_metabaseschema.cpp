// The schema model against a real server: the demo project's metabase is
// assembled, created from nothing, updated after each kind of metadata
// change, and the live schema is compared through the catalog with a fresh
// creation from the changed metadata.
#include "dbutils.h"
#include "dbutilsproxy.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "tablelock.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using OH = ObjectHelper;
using Changes = QList<OH::MetaBaseChange>;

namespace {

// Everything of the content schema that the scripts make, one sorted line
// per object, without object ids, so two databases compare line by line.
const char catalogQuery[] = R"SQL(
SELECT line FROM (
  SELECT 'relation ' || c.relkind::text || ' ' || c.relname || ' ' || coalesce(obj_description(c.oid, 'pg_class'), '') AS line
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 's_content' AND c.relkind IN ('r', 'S', 'i')
  UNION ALL
  SELECT 'column ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' '
         || a.attnotnull || ' ' || coalesce(pg_get_expr(d.adbin, d.adrelid), '') || ' '
         || coalesce(col_description(c.oid, a.attnum), '')
    FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
   WHERE n.nspname = 's_content' AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
  UNION ALL
  SELECT 'constraint ' || c.relname || ' ' || con.conname || ' ' || pg_get_constraintdef(con.oid)
    FROM pg_constraint con JOIN pg_class c ON c.oid = con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 's_content'
  UNION ALL
  SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname = 's_content'
  UNION ALL
  SELECT 'trigger ' || pg_get_triggerdef(t.oid)
    FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = 's_content' AND NOT t.tgisinternal
  UNION ALL
  SELECT 'domain ' || t.typname || ' ' || format_type(t.typbasetype, t.typtypmod) || ' '
         || coalesce(obj_description(t.oid, 'pg_type'), '')
    FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
   WHERE n.nspname = 's_content' AND t.typtype = 'd'
  UNION ALL
  SELECT 'function ' || n.nspname || '.' || p.proname || ' ' || md5(pg_get_functiondef(p.oid)) || ' '
         || coalesce(obj_description(p.oid, 'pg_proc'), '')
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname = 's_content'
) catalog ORDER BY line
)SQL";

// Turns a change list into one runnable text, in list order. The line break between entries
// matters: a text that ends in a line comment would otherwise swallow the start of the next one.
QString script(const Changes &changes)
{
    QStringList lines;
    for (const OH::MetaBaseChange &change : changes)
        lines.append(change.text);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the entries apart, unlike script, so that tests can compare them with an expected list,
// count them or filter them by a phrase.
QStringList texts(const Changes &changes)
{
    QStringList lines;
    for (const OH::MetaBaseChange &change : changes)
        lines.append(change.text);
    return lines;
}

} // namespace

// Most tests follow one path: openDemo makes a database, assemble reads a model from its metadata,
// and the helper turns one model, or the difference of two, into scripts that run on that
// database. Metadata is edited in s_meta, while s_content_meta describes what s_content was built
// from. An update therefore takes s_meta as target and s_content_meta as the present state. Each
// test has a database of its own, but the connection and the helper are shared, so openDemo has to
// come before assemble.
class TestMetaBaseSchemaDb : public QObject
{
    Q_OBJECT

private:
    // A fresh platform database with the demo project (unless create is
    // false: the one db holds, opened anew), opened as the default
    // connection; the helper's caches forget the previous one.
    bool openDemo(zvtest::TestDatabase &db, bool create = true)
    {
        QString error;
        // With create false the left operand already ends the condition, so the database keeps its
        // rows and settings and only the connection is renewed.
        if (create && !zvtest::createPlatformDatabase(db, true, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The default connection may still lead to the database of the previous test, so it is
        // closed before it is opened on the new one.
        dbUtils->closeDB();
        const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
        if (!dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, db.name(), server.user,
                             server.password, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The schema name is set before the cache is filled again. Every demo database uses the
        // same object ids (1004 is the stores table in each), so an entry left from an earlier
        // database would look valid while describing changed metadata.
        helper->setCurrentMetaSchema(QStringLiteral("s_content_meta"));
        helper->clearCache();
        helper->prepareCache();
        return true;
    }

    // Reads the named meta schema into a model and puts the helper back on s_content_meta,
    // whichever schema was asked for. Messages about metadata that can't be realised go to unreal,
    // replacing what it held; without that argument they are dropped, so a test that depends on a
    // complete model should pass it.
    OH::MetaBaseSchema assemble(const QString &metaSchema, Changes *unreal = nullptr)
    {
        Changes messages;
        const OH::MetaBaseSchema schema = helper->getMetaBaseSchema(metaSchema, messages);
        helper->setCurrentMetaSchema(QStringLiteral("s_content_meta"));
        if (unreal)
            *unreal = messages;
        return schema;
    }

    // The helper gives drops, creations and comments in one call, and this keeps the last two.
    // Comments follow the creations because COMMENT ON needs an existing object.
    QString creationScript(const OH::MetaBaseSchema &schema)
    {
        Changes deleteChanges;
        Changes addChanges;
        Changes commentChanges;
        helper->prepareRemakeMetaBaseScripts(schema, QStringLiteral("russian"), deleteChanges, addChanges,
                                             commentChanges);
        return script(addChanges) + QLatin1Char('\n') + script(commentChanges);
    }

    // The counterpart of creationScript: the same call with only the drops kept. The schema passed
    // in must describe what the database holds now, not what it is going to hold.
    QString dropScript(const OH::MetaBaseSchema &schema)
    {
        Changes deleteChanges;
        Changes addChanges;
        Changes commentChanges;
        helper->prepareRemakeMetaBaseScripts(schema, QStringLiteral("russian"), deleteChanges, addChanges,
                                             commentChanges);
        return script(deleteChanges);
    }

    // Replaces the content of the schema `from` describes by a fresh
    // creation of the schema `to`.
    bool rebuild(zvtest::TestDatabase &db, const OH::MetaBaseSchema &from, const OH::MetaBaseSchema &to)
    {
        QString error;
        // The drops are made from one model and the creations from another, since after a metadata
        // change the old objects are known only to the model read before it. Callers that only
        // want a clean content schema pass the same model twice.
        if (!db.runSql(dropScript(from) + QLatin1Char('\n') + creationScript(to), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Lists the content schema with the query above. A failed query only warns, so the callers
    // first check that a list is not empty; otherwise two failed reads could pass as two equal
    // catalogs.
    QStringList catalog(zvtest::TestDatabase &db)
    {
        QString error;
        const QStringList lines = db.query(QString::fromUtf8(catalogQuery), &error);
        if (!error.isEmpty())
            qWarning("catalog: %s", qPrintable(error));
        return lines;
    }

    // The demo made from its metadata after setup, the rows data written,
    // then the update to the metadata change makes, run on it; the first
    // change described begins with description.
    void runUpdate(zvtest::TestDatabase &db, const QString &setup, const QString &data, const QString &change,
                   const QString &description)
    {
        // The checks in this function return from it alone. A caller has to ask
        // QTest::currentTestFailed() before it goes on with a database that may be half prepared.
        QVERIFY(openDemo(db));
        QString error;
        // Read before setup touches the metadata, because rebuild needs the model of the content
        // as the demo script made it in order to drop it.
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        // The SELECT is appended directly to setup, so a setup text has to end with a semicolon.
        // The copy takes the edited s_meta over into s_content_meta, from which the next assembly
        // reads.
        if (!setup.isEmpty())
            QVERIFY2(db.runSql(setup + QStringLiteral("SELECT s_content_meta.f_copy_metadata();"), &error),
                     qPrintable(error));
        // The second model is assembled after the copy and so includes setup. From here on the
        // content and s_content_meta agree, which is the starting point an update expects.
        QVERIFY(rebuild(db, demo, assemble(QStringLiteral("s_content_meta"))));
        // The tables were just made, so their sequences start anew and these two goods get the ids
        // 1 and 2. Rows in data refer to them by those numbers, as the order lines (1, 1, 5) and
        // (1, 2, 3) do.
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) VALUES "
                                         "('Чай', 120.50, false), ('Кофе', 450, false);")
                          + data));

        // The change is not copied to s_content_meta: the difference between the two meta schemas
        // is exactly what the update has to find.
        QVERIFY2(db.runSql(change, &error), qPrintable(error));
        Changes unreal;
        const OH::MetaBaseSchema target = assemble(QStringLiteral("s_meta"), &unreal);
        // A message here would mean that part of the changed metadata was left out of the target,
        // and the update would then be another one than the row describes.
        QCOMPARE(texts(unreal), QStringList());
        const OH::MetaBaseSchema content = assemble(QStringLiteral("s_content_meta"));
        Changes changesList, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        // The target comes first and the present state second; exchanged, they would describe the
        // way back. The call fills the lists of drops, creations and comments and a readable list
        // of changes.
        helper->prepareUpdateMetaBaseScripts(target, content, QStringLiteral("russian"), changesList, changesLog,
                                             unreal, deleteChanges, addChanges, commentChanges);
        QCOMPARE(texts(unreal), QStringList());
        // Only the beginning of the first change is compared, since a row may cause several
        // changes and a description may go on with details. The emptiness test keeps first() from
        // being called on an empty list.
        QVERIFY2(!changesList.isEmpty() && changesList.first().text.startsWith(description),
                 qPrintable(texts(changesList).join(QLatin1Char('\n'))));
        // Extends the lists filled above, so it has to run after the comparison. With its
        // statements the run also publishes the metadata and stores the version number given here,
        // which updateEqualsFreshCreation reads back as 2.
        helper->prepareMetaBaseScripts(QStringLiteral("2"), deleteChanges, addChanges);
        // Drops run first, while the objects still have their old names and places; then the
        // creations and changes, and last the comments on what now exists.
        QVERIFY2(db.runSql(script(deleteChanges) + QLatin1Char('\n') + script(addChanges) + QLatin1Char('\n')
                               + script(commentChanges),
                           &error),
                 qPrintable(error));
    }

    SystemUtils *utils = nullptr;
    // The global objectHelper under a shorter name, set in initTestCase after createObjectHelper
    // has made it.
    OH *helper = nullptr;

    // The update of the current data row (columns setup, data, change,
    // description) run on db, then its check query against expected.
    void runUpdateOfTheRow(zvtest::TestDatabase &db)
    {
        // The fetched names have to match the columns of the calling slot's _data function. Both
        // updateEqualsFreshCreation and renamedTableUpdates come here, so a column renamed in one
        // data function must stay the same in the other.
        QFETCH(QString, setup);
        QFETCH(QString, data);
        QFETCH(QString, change);
        QFETCH(QString, description);
        QFETCH(QString, check);
        QFETCH(QStringList, expected);
        runUpdate(db, setup, data, change, description);
        // A failed check in runUpdate ends only that function. Without this test the check query
        // would run on a database that was not updated and add a misleading second failure.
        if (QTest::currentTestFailed())
            return;
        // A result row comes back as one string with its columns joined by a vertical bar, and a
        // boolean as t or f: a name and a true value read as "name|t".
        QCOMPARE(db.query(check), expected);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        utils = new SystemUtils();
        createScriptHelper();
        // The directories and the driver are set before dbUtils and the object helper are created
        // below, so both come up with the settings already in place.
        globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
        globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
        globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
        createDBUtils();
        dbUtils->init(true);
        // The same schema name that openDemo and assemble set again, so the helper starts in the
        // state they leave it in.
        createObjectHelper(QStringLiteral("s_content_meta"));
        helper = objectHelper;
        helper->loadObjectUnitsFromFile(QStringLiteral("platform_objects"));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this also when initTestCase ended early, before createDBUtils, so the
        // pointer is tested first.
        if (dbUtils)
            dbUtils->closeDB();
    }

    void demoIsAssembledInCreationOrder()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        Changes unreal;
        const OH::MetaBaseSchema schema = assemble(QStringLiteral("s_content_meta"), &unreal);
        QCOMPARE(texts(unreal), QStringList());
        // The number is tied to the demo's metadata and stands again in
        // assemblyOpensItsOwnConnection. A type added to the demo changes both places.
        QCOMPARE(schema.types.size(), 31);
        QStringList tables;
        for (const OH::MetaBaseTable &table : schema.tables)
            tables.append(table.name);
        // The platform's dictionaries first, then the demo's, part tables last.
        QCOMPARE(tables, QStringList({"dict_change_history", "reg_environment_values", "reg_feature_values",
                                      "dict_open_documents", "dict_uploads", "reg_table_settings",
                                      "dict_user_settings", "dict_user_filters", "dict_history_settings",
                                      "dict_object_actions", "dict_test_journal", "dict_statuses",
                                      "dict_status_graph", "dict_status_models", "dict_position_mapping",
                                      "dict_users", "dict_organizations", "dict_goods", "dict_stores",
                                      "dict_active_users", "func_orders", "reg_stock", "dict_menu_subsystems",
                                      "dict_suppliers", "dict_rubricator", "dict_measurements", "dict_us_settings",
                                      "dict_measured_objects", "dict_catalogue", "dict_mail_inbox",
                                      "dict_mail_outbox", "dict_deliveries", "dict_qt_scripts", "dict_templates",
                                      "dict_notification_types", "dict_event_types", "dict_notification_sources",
                                      "dict_events", "dict_notifications", "dict_user_log",
                                      "dict_task_creation_methods", "dict_task_execution_methods",
                                      "dict_resource_indicators", "dict_task_settings",
                                      "dict_task_setting_parameters", "dict_tasks", "dict_task_parameters",
                                      "dict_roles", "dict_access_actions", "dict_access_filters",
                                      "reg_access_objects", "reg_entity_actions", "dict_measure_kinds",
                                      "dict_measure_settings", "dict_measured_items", "dict_work_plan",
                                      "dict_work_plan_links", "dict_forma1",
                                      "dict_forma1_directions", "dict_forma1_forms", "dict_forma1_prospects",
                                      "dict_forma1_documents", "dict_ois", "dict_persons", "dict_ois_authors",
                                      "dict_demo_task_journal", "dict_server_links", "dict_form_settings", "dict_information_structures",
                                      "dict_is_entities", "dict_field_classes", "dict_field_base_types",
                                      "dict_is_entity_fields", "dict_exchange_protocols",
                                      "dict_entity_conversion_rules", "dict_field_conversion_rules",
                                      "dict_classifiers", "location_classifiers", "location_classifiers", "func_data_exchange", "dict_checksum_settings",
                                      "dict_transition_keys", "location_classifiers", "dict_emd_attributes",
                                      "dict_exchange_regulations", "dict_favorites", "dict_reports",
                                      "dict_template_types", "dict_print_templates", "dict_print_template_queries",
                                      "dict_print_template_params", "dict_print_form_mapping", "dict_report_queries",
                                      "dict_report_settings", "dict_template_user_values", "dict_template_executors", "dict_template_executor_params", "dict_report_types", "reg_help_mapping",
                                      "dict_exchange_participants", "dict_classifier_types", "part_is_field_types", "part_protocol_parameters",
                                      "part_protocol_packageinfo", "part_checksum_fields", "part_regulation_rules",
                                      "part_report_query_params", "part_report_setting_params", "part_report_usage",
                                      "part_event_recipients", "part_classifier_fields", "part_classifier_base_fields", "tp_classification_euc", "part_available_classifiers", "part_order_lines",
                                      "part_supplier_contacts", "part_delivery_lines", "part_status_entities",
                                      "part_status_edit_roles", "part_transition_roles", "part_role_users",
                                      "part_user_roles", "part_role_members"}));
        // Finding each id at its own position also proves that no id occurs twice. The names can't
        // show that: location_classifiers stands three times in the list above, as short names are
        // compared without anything else.
        for (int i = 0; i < schema.tables.size(); ++i)
            QCOMPARE(schema.tableById.value(schema.tables.at(i).objectInfo.objectId), i);
        // This flag keeps a table in the model, where others can link to it, and out of the
        // scripts.
        QVERIFY(schema.findTable(1)->untouchable);

        const OH::MetaBaseTable *stock = schema.findTable(1008);
        QVERIFY(stock);
        QStringList columns;
        for (const OH::MetaBaseField &field : stock->fields)
            columns.append(field.name);
        // The list stands in order of column names, so the first field checked below is goods.
        QCOMPARE(columns, QStringList({"goods", "quantity", "registrar", "store"}));
        const OH::MetaBaseField &goods = stock->fields.first();
        QCOMPARE(goods.objectInfo.objectPurpose, QStringLiteral("register_dimension_field"));
        // The group name ends up in a constraint: fields that share stockkey form one UNIQUE over
        // (goods, store), named unique_stockkey_reg_stock, which a later update has to restore.
        QCOMPARE(goods.uniqueFieldGroups, QStringList{QStringLiteral("stockkey")});
        QVERIFY(goods.useUniqueFieldGroupsInDb);
        // Table and id column of the link's target are resolved during assembly; a foreign key
        // such as REFERENCES s_content.dict_goods (id) needs both.
        QCOMPARE(goods.typeTableName, QStringLiteral("dict_goods"));
        QCOMPARE(goods.typeTableIdField, QStringLiteral("id"));
        QCOMPARE(goods.typeTableAlias, QStringLiteral("Справочник.Номенклатура"));

        const OH::MetaBaseTable *orders = schema.findTable(1006);
        // The one child is part_order_lines, the part table whose link column refers to an order.
        QCOMPARE(orders->childTableCount, 1);
        QCOMPARE(orders->indexes.size(), 1);
        QCOMPARE(orders->indexes.first().fields.first().columnName, QStringLiteral("order_date"));
        // A direction given in the metadata is kept as written. An empty one is filled in, as
        // metadataThatCannotBeRealisedIsReported shows.
        QCOMPARE(orders->indexes.first().fields.first().sortDirection, QStringLiteral("DESC"));
        QVERIFY(schema.triggers.isEmpty()); // the demo's subscription runs in the application
        // The default row belongs to the model, so creation writes it into the new table;
        // demoCreationScriptBuildsTheContent reads it back.
        QCOMPARE(schema.findTable(1004)->defaultFields.size(), 1);
        QCOMPARE(schema.findTable(1004)->defaultFields.first().comment, QStringLiteral("Основной склад"));
    }

    // An assembly into a schema that holds one already appends: every table
    // again, mapped by its id to the new entry, which takes that assembly's
    // columns, rows and indexes; the entries of the first stay as they were.
    void aSecondAssemblyAppends()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        Changes unreal;
        const OH::MetaBaseSchema once = assemble(QStringLiteral("s_content_meta"), &unreal);
        OH::MetaBaseSchema twice;
        // Unlike getMetaBaseSchema, this call names no schema and adds to the model it is given.
        // It works on the helper's current meta schema, which the assemble call above has left at
        // s_content_meta.
        helper->prepareMetaBaseSchema(twice, unreal);
        helper->prepareMetaBaseSchema(twice, unreal);
        const int n = once.tables.size();
        // With no tables the loop below would compare nothing and the test would pass for an empty
        // read.
        QVERIFY(n > 0);
        QCOMPARE(twice.tables.size(), 2 * n);
        QCOMPARE(twice.types.size(), 2 * once.types.size());
        // Boils a table down to its name and the number of its fields, default rows and indexes.
        // Fields added to the first entry instead of the second would show at once as a doubled
        // count.
        const auto shape = [](const OH::MetaBaseTable &table) {
            return QStringLiteral("%1|%2|%3|%4")
                .arg(table.name)
                .arg(table.fields.size())
                .arg(table.defaultFields.size())
                .arg(table.indexes.size());
        };
        for (int i = 0; i < n; ++i) {
            QCOMPARE(shape(twice.tables.at(i)), shape(once.tables.at(i)));
            QCOMPARE(shape(twice.tables.at(n + i)), shape(once.tables.at(i)));
            // With n = 123 the id of the first table leads to position 123 and no longer to 0.
            // Both entries exist, but a lookup by id finds the later one.
            QCOMPARE(twice.tableById.value(once.tables.at(i).objectInfo.objectId), n + i);
        }
    }

    void assemblyOpensItsOwnConnection()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
        // The connection gets a name of its own, so the default connection that openDemo opened
        // stays as it is while this one reads the same database.
        QVariantMap params{{QStringLiteral("driver"), QStringLiteral("QPSQL")},
                           {QStringLiteral("hostName"), server.host},
                           {QStringLiteral("port"), server.port},
                           {QStringLiteral("databaseName"), db.name()},
                           {QStringLiteral("userName"), server.user},
                           {QStringLiteral("password"), server.password},
                           {QStringLiteral("connectionName"), QStringLiteral("schemaAssembly")}};
        Changes unreal;
        OH::MetaBaseSchema schema = helper->getMetaBaseSchema(QStringLiteral("s_content_meta"), unreal, params);
        // The same number of tables as in the list of demoIsAssembledInCreationOrder; both change
        // when the demo gains or loses a table.
        QCOMPARE(schema.tables.size(), 123);
        QCOMPARE(schema.types.size(), 31);

        // A connection that does not open leaves the schema untouched, and
        // says that no update is to be made from it.
        QVERIFY(unreal.isEmpty());
        // Replaces the database name under the existing key and leaves the other parameters alone,
        // so only the missing database can make the second read fail.
        params.insert(QStringLiteral("databaseName"), db.name() + QStringLiteral("_missing"));
        schema = helper->getMetaBaseSchema(QStringLiteral("s_content_meta"), unreal, params);
        QVERIFY(schema.tables.isEmpty() && schema.types.isEmpty());
        // The list was empty before this call, so the single message comes from the failed
        // connection. The same text is expected when a read breaks off half-way, in
        // aSchemaNotReadWholeMakesNoUpdate.
        QCOMPARE(texts(unreal), QStringList{QStringLiteral(
                                    "Метаданные прочитаны не полностью: скрипт обновления базы данных не составлен")});
    }

    void metadataThatCannotBeRealisedIsReported()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // Two tables that link to each other, a complex field of two
        // components with an index on it, and an index on a calculated field.
        QVERIFY(db.runSql(QStringLiteral(R"SQL(
INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity) VALUES
    (1901, 2, 1, 'Первая', 'dict_first', 'Первая', 'dict_first'),
    (1902, 2, 1, 'Вторая', 'dict_second', 'Вторая', 'dict_second'),
    (1903, 2, 4, 'БезВладельца', 'part_orphan', 'Без владельца', 'part_orphan');

INSERT INTO s_meta.t_type (id, module_id, base_type_id, table_id, alias, name_short, name_full, db_type) VALUES
    (1911, 2, 26, 1901, 'СсылкаНаПервая', 'link', 'Ссылка на первую', 'bigint'),
    (1912, 2, 26, 1902, 'СсылкаНаВторая', 'link', 'Ссылка на вторую', 'bigint'),
    (1913, 2, 28, NULL, 'Период', 'period', 'Период', '');
INSERT INTO s_meta.t_complex_type (module_id, parent_type_id, type_id, type_order) VALUES
    (2, 1913, 19, 1), (2, 1913, 19, 2);
INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                  view_field, calc_field, view_order) VALUES
    (1921, 2, 1901, 1912, 1, 'Вторая', 'second', 'Вторая', false, false, 1),
    (1922, 2, 1902, 1911, 1, 'Первая', 'first', 'Первая', false, false, 1),
    (1923, 2, 1004, 1913, 1, 'Период', 'period', 'Период', false, false, 5),
    (1925, 2, 1004, 1103, 1, 'Товар', 'goods', 'Товар', false, false, 7),
    (1924, 2, 1004, 11, 1, 'Вычисляемое', 'calculated', 'Вычисляемое поле', false, true, 6);
INSERT INTO s_meta.t_table_index (id, module_id, table_id, name_short, description, access_method) VALUES
    (1931, 2, 1004, 'idx_period', 'По периоду', 'btree'),
    (1932, 2, 1004, 'idx_calculated', 'По вычисляемому', 'btree');
INSERT INTO s_meta.t_table_index_field (module_id, table_index_id, table_field_id, view_order, sort_direction) VALUES
    (2, 1931, 1923, 1, ''), (2, 1932, 1924, 2, '');
UPDATE s_meta.t_table_field SET for_text_search = true WHERE id = 1925;
)SQL")));
        // The rows above went into s_meta alone and are not copied, so the model has to be read
        // from there. The content of the database does not change in this test.
        Changes unreal;
        const OH::MetaBaseSchema schema = assemble(QStringLiteral("s_meta"), &unreal);
        // Two messages, in this order: the cycle names both tables with the link that closes it,
        // and the index names its table and the calculated field. The complex field brings no
        // message, because it can be realised as several columns.
        QCOMPARE(texts(unreal),
                 QStringList({QStringLiteral("Обнаружены циклические ссылки между таблицами (всего 2):\n"
                                             "Первая (связи: Вторая)\nВторая (связи: Первая)"),
                              QStringLiteral("В справочнике Склады (dict_stores) у индекса задано вычисляемое поле "
                                             "Вычисляемое поле (calculated)!")}));
        // The tables of the cycle come last, untouchable: no script makes,
        // drops or changes them.
        for (DBSerial id : {DBSerial(1901), DBSerial(1902)})
            QVERIFY(schema.findTable(id) && schema.findTable(id)->untouchable && schema.tables.last().untouchable);
        QVERIFY(!schema.findTable(1903)); // a part table without its "link" field
        // The stores table is not part of the cycle, so it is assembled normally and shows what
        // became of the added fields and indexes.
        const OH::MetaBaseTable *stores = schema.findTable(1004);
        QStringList columns;
        for (const OH::MetaBaseField &field : stores->fields)
            columns.append(field.name + (field.complexPart ? QStringLiteral("*") : QString()));
        // The asterisk marks a part of a complex field: period has two components and becomes
        // period_1 and period_2. The calculated field gets no column. View order does not count
        // here, since goods has 7 and period 5, yet goods comes first.
        QCOMPARE(columns, QStringList({"goods", "name", "period_1*", "period_2*"}));
        // first() is goods, as the list above has just shown. Its flag was set in the metadata and
        // is dropped during assembly.
        QVERIFY(!stores->fields.first().forTextSearch); // never on a link column
        // Position 3 is period_2. Its comment is the full name of the field with the number of the
        // part added.
        QCOMPARE(stores->fields.at(3).comment, QStringLiteral("Период часть 2"));
        QStringList indexes;
        for (const OH::MetaBaseTableIndex &index : stores->indexes)
            indexes.append(index.name + QLatin1Char(' ') + index.description + QLatin1Char(' ')
                           + index.fields.first().columnName + QLatin1Char(' ') + index.fields.first().sortDirection);
        // One index over a complex field becomes one per part, with the number added to the name
        // and the description. The empty direction turns into ASC NULLS FIRST. The index on the
        // calculated field, reported above, is missing from the list.
        QCOMPARE(indexes, QStringList({QStringLiteral("idx_period_1 По периоду для поля 1 period_1 ASC NULLS FIRST"),
                                       QStringLiteral("idx_period_2 По периоду для поля 2 period_2 ASC NULLS FIRST")}));
    }

    // The demo's deliveries hold the complex "ОбъектУчета" (an organisation
    // or goods) in "Контрагент": the generator writes it as one link column
    // per member type, in member order, each with its own foreign key to the
    // member's table, its index and its comment; the stored table has them
    // so, and a value of either member goes into its own column.
    void complexFieldIsOneLinkColumnPerMember()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const OH::MetaBaseSchema schema = assemble(QStringLiteral("s_content_meta"));
        const OH::MetaBaseTable *deliveries = schema.findTable(1091);
        QVERIFY(deliveries);
        QStringList columns;
        // The parts are found by the alias of the field, which they share; their names differ by
        // the number at the end.
        for (const OH::MetaBaseField &field : deliveries->fields) {
            if (field.alias == QStringLiteral("Контрагент"))
                columns.append(QStringLiteral("%1 %2 %3 %4").arg(field.name, field.typeTableName, field.comment,
                                                                 field.complexPart ? "part" : "whole"));
        }
        QCOMPARE(columns, QStringList({QStringLiteral("counterpart_1 dict_organizations Контрагент часть 1 part"),
                                       QStringLiteral("counterpart_2 dict_goods Контрагент часть 2 part")}));
        // The script is only searched here and not run. What the server holds is checked below on
        // the table that the demo's own script made.
        const QString creation = creationScript(schema);
        for (const QString &expected :
             {QStringLiteral("counterpart_1 s_content.t_link,\nCONSTRAINT t_counterpart_1_fkey FOREIGN KEY (counterpart_1) "
                             "REFERENCES s_content.dict_organizations (id)"),
              QStringLiteral("counterpart_2 s_content.t_link,\nCONSTRAINT t_counterpart_2_fkey FOREIGN KEY (counterpart_2) "
                             "REFERENCES s_content.dict_goods (id)"),
              QStringLiteral("ON s_content.dict_deliveries (counterpart_1)"),
              QStringLiteral("ON s_content.dict_deliveries (counterpart_2)"),
              QStringLiteral("COMMENT ON COLUMN s_content.dict_deliveries.counterpart_2 IS 'Контрагент часть 2';")})
            QVERIFY2(creation.contains(expected), qPrintable(expected));
        // The space at the end matters: it matches a comment on a column named just counterpart,
        // but not one on counterpart_1 or counterpart_2. The complex field itself must leave no
        // column behind.
        QVERIFY(!creation.contains(QStringLiteral("dict_deliveries.counterpart ")));

        // Asks for a foreign key whose only column is the one listed, so a key over both parts
        // together would not count. A column without a key of its own would show "-" in place of
        // the table.
        QCOMPARE(db.query(QStringLiteral(
                     "SELECT a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' || "
                     "coalesce((SELECT c.confrelid::regclass::text FROM pg_constraint c WHERE c.conrelid = a.attrelid "
                     "AND c.contype = 'f' AND c.conkey = ARRAY[a.attnum]), '-') FROM pg_attribute a "
                     "WHERE a.attrelid = 's_content.dict_deliveries'::regclass AND a.attname LIKE 'counterpart%' "
                     "ORDER BY 1")),
                 QStringList({QStringLiteral("counterpart_1 s_content.t_link s_content.dict_organizations"),
                              QStringLiteral("counterpart_2 s_content.t_link s_content.dict_goods")}));
        QString error;
        // Only the second part is filled and the first stays null, which a foreign key accepts. A
        // value therefore needs just the column of its own kind.
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_deliveries (name, counterpart_2) "
                                          "SELECT 'Комплексная', id FROM s_content.dict_goods ORDER BY id LIMIT 1"),
                           &error),
                 qPrintable(error));
        // No organisation has this id, so the foreign key of the first part has to refuse the row.
        // That shows the key is enforced and not merely listed in the catalog.
        QVERIFY(!db.runSql(QStringLiteral("INSERT INTO s_content.dict_deliveries (name, counterpart_1) "
                                          "VALUES ('Нет такой', 987654321)")));
    }

    void demoCreationScriptBuildsTheContent()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // The demo script makes its content the way the creation scripts
        // do, apart from the comments of the id and uuid columns.
        QStringList before = catalog(db);
        // An empty list would mean that the catalog query failed, and the comparison at the end
        // would then prove nothing.
        QVERIFY(!before.isEmpty());
        // The demo's own triggers on its users (the rights' user and the
        // administrator flag follow the dictionary) are no generator's.
        before.erase(std::remove_if(before.begin(), before.end(),
                                    [](const QString &line) {
                                        return line.startsWith(QLatin1String("trigger CREATE TRIGGER trg_dict_users_admin_flag "))
                                               || line.startsWith(QLatin1String("trigger CREATE TRIGGER trg_dict_users_access_user "));
                                    }),
                     before.end());
        // The model is read before the drop, and the same one makes the drop and the creation
        // script. The metadata is in another schema and is not touched by either.
        const OH::MetaBaseSchema schema = assemble(QStringLiteral("s_content_meta"));

        QString error;
        QVERIFY2(db.runSql(dropScript(schema), &error), qPrintable(error));
        // Eight tables with their id sequences outlive the drop script, so the creation script has
        // to run over them without failing on a name that is taken. The tables missing from this
        // list were dropped and must come back.
        QCOMPARE(db.query(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                                         "c.relnamespace WHERE n.nspname = 's_content' AND c.relkind IN ('r', 'S') "
                                         "ORDER BY 1")),
                 QStringList({"dict_change_history", "dict_change_history_id_seq", "dict_event_types",
                              "dict_event_types_id_seq", "dict_events", "dict_events_id_seq",
                              "dict_notification_sources", "dict_notification_sources_id_seq",
                              "dict_notification_types", "dict_notification_types_id_seq", "dict_notifications",
                              "dict_notifications_id_seq", "dict_qt_scripts", "dict_qt_scripts_id_seq",
                              "dict_templates", "dict_templates_id_seq"}));
        // Domains are what the generator makes of metadata types. None may remain, or creating the
        // same type again would meet an existing name.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM pg_type t JOIN pg_namespace n ON n.oid = "
                                         "t.typnamespace WHERE n.nspname = 's_content' AND t.typtype = 'd'")),
                 QStringList{QStringLiteral("0")});

        QVERIFY2(db.runSql(creationScript(schema), &error), qPrintable(error));
        QStringList after = catalog(db);
        // The generator comments the id and uuid columns and the demo script does not. In the
        // catalog query a missing comment is an empty string after a space, so the pattern cuts
        // off the comment and the replacement keeps that space; without it the lines would still
        // differ.
        const QRegularExpression idComment(QStringLiteral("^(column \\w+\\.(id|uuid) .*) (Идентификатор|Уникальный идентификатор)$"));
        for (QString &line : after)
            line.replace(idComment, QStringLiteral("\\1 "));
        QCOMPARE(after, before);
        // Every link column has an index: a deleted row's referrers and a
        // list of an owner's lines are looked up through it.
        QCOMPARE(db.query(QStringLiteral(
                     "SELECT c.conrelid::regclass || '.' || a.attname FROM pg_constraint c "
                     "JOIN pg_namespace n ON n.oid = c.connamespace "
                     "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                     "WHERE c.contype = 'f' AND n.nspname = 's_content' AND NOT EXISTS (SELECT 1 FROM pg_index i "
                     "WHERE i.indrelid = c.conrelid AND i.indkey[0] = c.conkey[1]) ORDER BY 1")),
                 QStringList());
        // The row was lost with its table. It is back because creation writes the default rows of
        // the model.
        QCOMPARE(db.query(QStringLiteral("SELECT name FROM s_content.dict_stores")),
                 QStringList{QStringLiteral("Основной склад")});
    }

    void unchangedDemoNeedsNoUpdate()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // prepareMetaBaseScripts is left out on purpose: it adds statements of its own even when
        // nothing has changed, and the lists could not stay empty.
        Changes changesList, unreal, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        helper->prepareUpdateMetaBaseScripts(assemble(QStringLiteral("s_meta")), assemble(QStringLiteral("s_content_meta")),
                                             QStringLiteral("russian"), changesList, changesLog, unreal,
                                             deleteChanges, addChanges, commentChanges);
        // Joining the five lists lets one comparison cover them, and a failure shows the text that
        // should not be there.
        QCOMPARE(texts(changesList + unreal + deleteChanges + addChanges + commentChanges), QStringList());
        QVERIFY(changesLog.isEmpty());
    }

    void groupRolesReceiveRightsAndOwnership()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // Roles belong to the whole server: unique names, dropped at the end.
        const QString users = db.name() + QStringLiteral("_users");
        // Both role names are derived from the name of the test database, so runs on the same
        // server with other databases do not meet in them.
        const QString devs = db.name() + QStringLiteral("_devs");
        QVERIFY(db.runSql(QStringLiteral("CREATE ROLE %1; CREATE ROLE %2;").arg(users, devs)));
        // The script generator reads the two group names from the global settings, so they are set
        // before the rebuild. The first group receives rights, the second ownership.
        globalProjectSettings.setDbCommonGroupName(users);
        globalProjectSettings.setDbDevelopGroupName(devs);
        // A subscription with a trigger and a stored procedure are added because the demo's
        // triggers come to nothing in the schema; without them no function of the generator would
        // be there to check for its owner. The copy at the end makes both visible to the assembly
        // of s_content_meta.
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, "
            "script_text, create_trigger) VALUES (1970, 2, 5, 'goods_audit', 'Аудит', 'BEGIN RETURN NULL; END;', true);"
            "INSERT INTO s_meta.t_stored_procedure (id, module_id, alias, name_short, name_schema, name_full, "
            "script_text) VALUES (1980, 2, 'Один', 'f_one()', 's_content', 'Один', 'CREATE OR REPLACE FUNCTION "
            "s_content.f_one() RETURNS integer AS $$ SELECT 1 $$ LANGUAGE sql');"
            "SELECT s_content_meta.f_copy_metadata();")));
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        // The outcome is kept and checked only after the settings are reset and the roles dropped.
        // A check at this point would return on failure and leave both to the tests and runs that
        // follow.
        const bool rebuilt = rebuild(db, demo, demo);
        globalProjectSettings.setDbCommonGroupName(QString());
        globalProjectSettings.setDbDevelopGroupName(QString());
        // One row with seven values: the owners of a domain, a table, its sequence, the trigger
        // function and the procedure, then two rights of the common group. It must be read before
        // the roles go, because DROP OWNED removes these very objects.
        const QStringList owners = db.query(QStringLiteral(
            "SELECT (SELECT pg_get_userbyid(typowner) FROM pg_type WHERE typname = 't_text'), "
            "(SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'dict_goods'), "
            "(SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'dict_goods_id_seq'), "
            "(SELECT pg_get_userbyid(proowner) FROM pg_proc WHERE proname = 'tf_goods_audit'), "
            "(SELECT pg_get_userbyid(proowner) FROM pg_proc WHERE proname = 'f_one'), "
            "has_table_privilege('%1', 's_content.dict_goods', 'INSERT'), "
            "has_sequence_privilege('%1', 's_content.dict_goods_id_seq', 'USAGE')").arg(users));
        // PostgreSQL refuses to drop a role that still owns objects or holds rights, so DROP OWNED
        // clears both first.
        QVERIFY(db.runSql(QStringLiteral("DROP OWNED BY %1, %2; DROP ROLE %1; DROP ROLE %2;").arg(users, devs)));
        QVERIFY(rebuilt);
        // The five owners are the developers' group, and the two rights of the common group read
        // as t, joined by bars as in the other queries.
        QCOMPARE(owners, QStringList{QStringList({devs, devs, devs, devs, devs, "t", "t"}).join(QLatin1Char('|'))});
    }

    // Each row is one kind of metadata change. The row's own query looks at the point in question,
    // such as rows kept or a name changed, and the slot then compares the whole content schema
    // with a fresh creation. A new row should leave no names in s_content that a fresh creation
    // would not give; renamed tables have a data function of their own for that reason.
    void updateEqualsFreshCreation_data()
    {
        QTest::addColumn<QString>("setup");       // metadata the content starts from
        QTest::addColumn<QString>("data");        // rows written into the content before the update
        QTest::addColumn<QString>("change");      // the metadata change to carry out
        QTest::addColumn<QString>("description"); // beginning of the expected change description
        QTest::addColumn<QString>("check");       // a query on the updated content
        QTest::addColumn<QStringList>("expected");

        // The metadata names no schema for the table, and it is made in s_content. Count 0 proves
        // that it exists, since the query would fail on a missing table.
        QTest::newRow("new table")
            << QString()
            << QString()
            << QStringLiteral("INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, "
                              "name_entity, write_history) VALUES (1950, 2, 1, 'Цвета', 'dict_colors', 'Цвета', "
                              "'dict_colors', true);"
                              "INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, "
                              "name_short, name_full, view_field, unique_field) VALUES (2, 1950, 11, 1, "
                              "'Наименование', 'name', 'Наименование', true, true);")
            << QStringLiteral("Добавлена таблица \"Цвета (dict_colors)\"")
            << QStringLiteral("SELECT count(*) FROM s_content.dict_colors") << QStringList{"0"};
        // The table already holds the default store. The row stays, and its address is null, which
        // the query shows as t.
        QTest::newRow("new column")
            << QString()
            << QString()
            << QStringLiteral("INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, "
                              "name_short, name_full, for_text_search) VALUES (2, 1004, 10, 1, 'Адрес', 'address', "
                              "'Адрес склада', true);")
            << QStringLiteral("Добавлено поле \"Адрес (address)\"")
            << QStringLiteral("SELECT name, address IS NULL FROM s_content.dict_stores")
            << QStringList{QStringLiteral("Основной склад|t")};
        // The values are carried over to the new type: 120.50 was written and 120.5 comes back, as
        // the new type no longer keeps two fixed decimals.
        QTest::newRow("changed column type")
            << QString() << QString() << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 16 WHERE id = 2023;")
            << QStringLiteral("Изменен тип у поля \"Цена (price)\"")
            << QStringLiteral("SELECT price FROM s_content.dict_goods ORDER BY id")
            << QStringList{QStringLiteral("120.5"), QStringLiteral("450")};
        // The domain goes after the column that was of it is retyped.
        QTest::newRow("type deleted while its column is retyped away from it")
            << QStringLiteral("INSERT INTO s_meta.t_type (id, module_id, base_type_id, alias, name_short, name_full, "
                              "db_type, permission, data_conversion_rule) VALUES (1990, 2, 1, 'Артикул', 't_article', "
                              "'Артикул товара', 'character varying(20)', '', '');"
                              "INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                              "name_short, name_full) VALUES (1991, 2, 1003, 1990, 1, 'Артикул', 'article', 'Артикул');")
            << QStringLiteral("UPDATE s_content.dict_goods SET article = 'A-' || id;")
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 10 WHERE id = 1991;"
                              "DELETE FROM s_meta.t_type WHERE id = 1990;")
            << QStringLiteral("Удалён тип \"Артикул (t_article)\"")
            << QStringLiteral("SELECT (SELECT count(*) FROM pg_type WHERE typname = 't_article') || ' ' || "
                              "format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                              "'s_content.dict_goods'::regclass AND attname = 'article'")
            << QStringList{QStringLiteral("0 s_content.t_text")};
        // Setup takes the serial number field out of the metadata, so the rows are written without
        // one. The update has to number them afterwards, separately for each link and in the order
        // of id: the lines of order 1 get 1 and 2, and the line of order 2 starts again at 1. The
        // server folds the unquoted serialNumber to serialnumber, which is why the query writes it
        // so.
        QTest::newRow("new serial number column")
            << QStringLiteral("DELETE FROM s_meta.t_table_field WHERE id = 2062; SELECT s_content_meta.f_copy_metadata();")
            << QStringLiteral("INSERT INTO s_content.func_orders (id, number) VALUES (1, 'A'), (2, 'B');"
                              "INSERT INTO s_content.part_order_lines (link, goods, quantity) VALUES (1, 1, 5), "
                              "(1, 2, 3), (2, 1, 1);")
            << QStringLiteral("INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, "
                              "alias, name_short, name_full, view_order) VALUES (2062, 2, 1007, 15, 2, "
                              "'ПорядковыйНомер', 'serialNumber', 'Номер строки', 1);")
            << QStringLiteral("Добавлено поле \"ПорядковыйНомер (serialNumber)\"")
            << QStringLiteral("SELECT link, serialnumber FROM s_content.part_order_lines ORDER BY id")
            << QStringList{QStringLiteral("1|1"), QStringLiteral("1|2"), QStringLiteral("2|1")};
        // The constraint is looked up under the name that belongs to the renamed column. The value
        // c in confdeltype stands for ON DELETE CASCADE, so name and action have both arrived.
        QTest::newRow("renamed link column with another delete action")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table_field SET name_short = 'customer', delete_action = 'CASCADE' "
                              "WHERE id = 2053;")
            << QStringLiteral("Изменено имя у поля \"Организация (customer)\"")
            << QStringLiteral("SELECT confdeltype FROM pg_constraint WHERE conname = 't_customer_fkey'")
            << QStringList{QStringLiteral("c")};
        // The view column is indexed for the searches by name: the index
        // follows the flag to another column and the column's new name.
        QTest::newRow("view column moved")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table_field SET view_field = (id = 2012) WHERE id IN (2011, 2012);")
            << QStringLiteral("Изменен признак поля представления у поля \"ИНН (inn)\"")
            << QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = 'dict_organizations' AND indexdef "
                              "LIKE '%USING hash%'")
            << QStringList{QStringLiteral("dict_organizations_inn_view_idx")};
        // The index name contains the column, so it has to change along with it: a fresh creation
        // would call it dict_stores_title_view_idx.
        QTest::newRow("renamed view column")
            << QString() << QString() << QStringLiteral("UPDATE s_meta.t_table_field SET name_short = 'title' WHERE id = 2031;")
            << QStringLiteral("Изменено имя у поля \"Наименование (title)\"")
            << QStringLiteral("SELECT indexdef FROM pg_indexes WHERE tablename = 'dict_stores' AND indexdef LIKE "
                              "'%USING hash%'")
            << QStringList{QStringLiteral("CREATE INDEX dict_stores_title_view_idx ON s_content.dict_stores USING hash "
                                          "(title)")};
        // The full-text indexes of a column that loses the flag go, also
        // when its table moves to another schema in the same update (they
        // moved with it).
        QTest::newRow("full-text flag off in a moved table")
            << QStringLiteral("UPDATE s_meta.t_table_field SET for_text_search = true WHERE id = 2031;")
            << QString()
            << QStringLiteral("CREATE SCHEMA s_stock;"
                              "UPDATE s_meta.t_table SET name_schema = 's_stock' WHERE id = 1004;"
                              "UPDATE s_meta.t_table_field SET for_text_search = false WHERE id = 2031;")
            << QStringLiteral("Изменена схема у таблицы \"Склады (dict_stores)\"")
            << QStringLiteral("SELECT schemaname || '.' || indexname FROM pg_indexes WHERE indexname LIKE "
                              "'%index_dict_stores_name'")
            << QStringList();
        // Index drops run before the table moves, where the index still is:
        // a deleted index goes, a changed one is made anew in the new schema.
        QTest::newRow("index deleted in a moved table")
            << QString() << QString()
            << QStringLiteral("CREATE SCHEMA s_orders;"
                              "UPDATE s_meta.t_table SET name_schema = 's_orders' WHERE id = 1006;"
                              "DELETE FROM s_meta.t_table_index_field WHERE table_index_id = 2701;"
                              "DELETE FROM s_meta.t_table_index WHERE id = 2701;")
            << QStringLiteral("Изменена схема у таблицы \"Заказы (func_orders)\"")
            << QStringLiteral("SELECT schemaname || '.' || indexname FROM pg_indexes WHERE indexname LIKE "
                              "'idx_orders_date%'")
            << QStringList();
        // The index gets number as its second column. Its empty direction becomes ascending with
        // nulls first, of which the server prints only NULLS FIRST because ascending is its
        // default, while order_date keeps DESC. The new schema in the text shows that it was made
        // after the move.
        QTest::newRow("index changed in a moved table")
            << QString() << QString()
            << QStringLiteral("CREATE SCHEMA s_orders;"
                              "UPDATE s_meta.t_table SET name_schema = 's_orders' WHERE id = 1006;"
                              "INSERT INTO s_meta.t_table_index_field (module_id, table_index_id, table_field_id, "
                              "view_order, sort_direction) VALUES (2, 2701, 2051, 2, '');")
            << QStringLiteral("Изменена схема у таблицы \"Заказы (func_orders)\"")
            << QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname LIKE 'idx_orders_date%'")
            << QStringList{QStringLiteral("CREATE INDEX idx_orders_date_asc ON s_orders.func_orders USING btree "
                                          "(order_date DESC, number NULLS FIRST)")};
        // The platform's text types carry the values of a column retyped to
        // them: to text every value, to a shorter text every value that fits
        // (a longer one cannot be kept whole and is left empty).
        const QString longName = QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) VALUES "
                                                "('Кофе в зёрнах, упаковка 250 г', 500, false);");
        // Ordered by id, the result lists tea, coffee and then the long name that the data of
        // these rows adds. An emptied value shows as the word NULL.
        const QString names = QStringLiteral("SELECT coalesce(name, 'NULL') FROM s_content.dict_goods ORDER BY id");
        // The change goes to a wider type, so the three names have to come through unchanged, the
        // one of 29 characters included.
        QTest::newRow("short name column retyped to text")
            << QString() << longName << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 10 WHERE id = 2021;")
            << QStringLiteral("Изменен тип у поля \"Наименование (name)\"") << names
            << QStringList{QStringLiteral("Чай"), QStringLiteral("Кофе"), QStringLiteral("Кофе в зёрнах, упаковка 250 г")};
        // The same rows go to a type too short for the long name. It becomes null instead of being
        // cut, while tea and coffee fit and stay.
        QTest::newRow("short name column retyped to an abbreviation")
            << QString() << longName << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 13 WHERE id = 2021;")
            << QStringLiteral("Изменен тип у поля \"Наименование (name)\"") << names
            << QStringList{QStringLiteral("Чай"), QStringLiteral("Кофе"), QStringLiteral("NULL")};
        // Setup first makes the column text, so that the update narrows it. The long name still
        // fits the short name type, so being narrowed is not by itself a reason to lose a value.
        QTest::newRow("text column retyped to a short name")
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 10 WHERE id = 2021;") << longName
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 11 WHERE id = 2021;")
            << QStringLiteral("Изменен тип у поля \"Наименование (name)\"") << names
            << QStringList{QStringLiteral("Чай"), QStringLiteral("Кофе"), QStringLiteral("Кофе в зёрнах, упаковка 250 г")};
        // The foreign key has the same name before and after, as the column keeps its own. Only
        // the table it refers to tells whether the key was really replaced.
        QTest::newRow("link to another table")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 1103 WHERE id = 2074;")
            << QStringLiteral("Изменен тип у поля \"Регистратор (registrar)\"")
            << QStringLiteral("SELECT confrelid::regclass::text FROM pg_constraint WHERE conname = 't_registrar_fkey'")
            << QStringList{QStringLiteral("s_content.dict_goods")};
        // The column is made anew, and with it the unique constraint of its
        // group, which its drop took along.
        QTest::newRow("unique column linked to another table")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 1102 WHERE id = 2071;")
            << QStringLiteral("Изменен тип у поля \"Склад (store)\"")
            << QStringLiteral("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = "
                              "'unique_stockkey_reg_stock'")
            << QStringList{QStringLiteral("UNIQUE (goods, store)")};
        // The index over a column made anew is made again after it.
        QTest::newRow("indexed column made a link")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table_field SET type_id = 1103 WHERE id = 2052;")
            << QStringLiteral("Изменен тип у поля \"Дата (order_date)\"")
            << QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname LIKE 'idx_orders_date%'")
            << QStringList{QStringLiteral("CREATE INDEX idx_orders_date_asc ON s_content.func_orders USING btree "
                                          "(order_date DESC)")};
        // Asks the server's own list of columns, where count 0 means that the column is gone and
        // not merely missing from the metadata.
        QTest::newRow("dropped column")
            << QString() << QString() << QStringLiteral("DELETE FROM s_meta.t_table_field WHERE id = 2044;")
            << QStringLiteral("Удалено поле \"АдресУзла (host_address)\"")
            << QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 'dict_active_users' "
                              "AND column_name = 'host_address'")
            << QStringList{"0"};
        // The constraint name is put together from column and table. It can be added because the
        // two goods have different names; failingUpdateLeavesSchemaAsItWas takes a column where
        // the rows are equal.
        QTest::newRow("new unique constraint")
            << QString() << QString() << QStringLiteral("UPDATE s_meta.t_table_field SET unique_field = true WHERE id = 2021;")
            << QStringLiteral("Изменен признак уникальности поля \"Наименование (name)\"")
            << QStringLiteral("SELECT conname FROM pg_constraint WHERE conname = 'unique_name_dict_goods'")
            << QStringList{QStringLiteral("unique_name_dict_goods")};
        // The stored name gets the ending _asc although the second column is descending, so the
        // lookup uses idx_goods_name_asc. As in the other index rows, an empty direction prints as
        // NULLS FIRST.
        QTest::newRow("new index")
            << QString()
            << QString()
            << QStringLiteral("INSERT INTO s_meta.t_table_index (id, module_id, table_id, name_short, description, "
                              "access_method) VALUES (1960, 2, 1003, 'idx_goods_name', 'Номенклатура по наименованию', "
                              "'btree');"
                              "INSERT INTO s_meta.t_table_index_field (module_id, table_index_id, table_field_id, "
                              "view_order, sort_direction) VALUES (2, 1960, 2021, 1, ''), (2, 1960, 2023, 2, 'DESC');")
            << QStringLiteral("Добавлен индекс \"Номенклатура по наименованию (idx_goods_name)\"")
            << QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'idx_goods_name_asc'")
            << QStringList{QStringLiteral("CREATE INDEX idx_goods_name_asc ON s_content.dict_goods USING btree (name "
                                          "NULLS FIRST, price DESC)")};
        // One trigger function called on the goods table. For the name goods_audit the function is
        // tf_goods_audit and the trigger on a table trg_, the table's name and _goods_audit, which
        // the rows using this text look for.
        const QString subscription = QStringLiteral(
            "INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, "
            "script_text, create_trigger) VALUES (1970, 2, 5, 'goods_audit', 'Аудит номенклатуры', "
            "'BEGIN RETURN NULL; END;', true);"
            "INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id) VALUES (2, 1970, 1003);");
        // Two changes in one update: the function gets a new text and is called on the stores as
        // well. The trigger on the goods must still be there after the function was replaced.
        QTest::newRow("changed trigger function")
            << subscription
            << QString()
            << QStringLiteral("UPDATE s_meta.t_subscription SET script_text = 'BEGIN PERFORM 1; RETURN NULL; END;' "
                              "WHERE id = 1970;"
                              "INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id) VALUES "
                              "(2, 1970, 1004);")
            << QStringLiteral("Изменен текст у триггера \"Аудит номенклатуры (goods_audit)\"")
            << QStringLiteral("SELECT tgname FROM pg_trigger WHERE tgname LIKE '%goods_audit' ORDER BY 1")
            << QStringList{QStringLiteral("trg_dict_goods_goods_audit"), QStringLiteral("trg_dict_stores_goods_audit")};
        // A call removed from a table that moves and is renamed in the same
        // update is dropped where the trigger is before the move.
        QTest::newRow("trigger call removed from a moved table")
            << subscription
                   + QStringLiteral("INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id) "
                                    "VALUES (2, 1970, 1004);")
            << QString()
            << QStringLiteral("CREATE SCHEMA s_stock;"
                              "UPDATE s_meta.t_table SET name_schema = 's_stock', name_short = 'dict_warehouses' "
                              "WHERE id = 1004;"
                              "DELETE FROM s_meta.t_subscription_table WHERE subscription_id = 1970 AND table_id = 1004;")
            << QStringLiteral("Изменена схема у таблицы \"Склады (dict_warehouses)\"")
            << QStringLiteral("SELECT c.relname || ' ' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                              "WHERE t.tgname LIKE '%goods_audit' ORDER BY 1")
            << QStringList{QStringLiteral("dict_goods trg_dict_goods_goods_audit")};
        // The result shows which text is in force: the old factor 1.1 would give 11.0 for 10, the
        // new 1.2 gives 12.0.
        QTest::newRow("changed stored procedure")
            << QStringLiteral("INSERT INTO s_meta.t_stored_procedure (id, module_id, alias, name_short, name_schema, "
                              "name_full, script_text) VALUES (1980, 2, 'ЦенаСНаценкой', 'f_price_up(numeric)', "
                              "'s_content', 'Цена с наценкой', 'CREATE OR REPLACE FUNCTION s_content.f_price_up(numeric) "
                              "RETURNS numeric AS $$ SELECT $1 * 1.1 $$ LANGUAGE sql');")
            << QString()
            << QStringLiteral("UPDATE s_meta.t_stored_procedure SET script_text = 'CREATE OR REPLACE FUNCTION "
                              "s_content.f_price_up(numeric) RETURNS numeric AS $$ SELECT $1 * 1.2 $$ LANGUAGE sql' "
                              "WHERE id = 1980;")
            << QStringLiteral("Изменено имя, схема или текст у хранимой процедуры \"ЦенаСНаценкой (f_price_up(numeric))\"")
            << QStringLiteral("SELECT s_content.f_price_up(10)") << QStringList{QStringLiteral("12.0")};
        // A script whose last line is a line comment, a comment with quotes,
        // a line break, a control character, "%1" and a backslash: the
        // update and the fresh creation after it both run.
        QTest::newRow("stored procedure ending in a line comment")
            << QStringLiteral("INSERT INTO s_meta.t_stored_procedure (id, module_id, alias, name_short, name_schema, "
                              "name_full, script_text) VALUES (1980, 2, 'ЦенаСНаценкой', 'f_price_up(numeric)', "
                              "'s_content', 'Цена с наценкой', 'CREATE OR REPLACE FUNCTION s_content.f_price_up(numeric) "
                              "RETURNS numeric AS $$ SELECT $1 * 1.1 $$ LANGUAGE sql');")
            << QString()
            << QStringLiteral("UPDATE s_meta.t_stored_procedure SET script_text = E'CREATE OR REPLACE FUNCTION "
                              "s_content.f_price_up(numeric)\\r\\nRETURNS numeric AS $$ SELECT $1 * 1.2 $$ LANGUAGE sql "
                              "-- наценка 20%', name_full = E'Цена с ''наценкой''\\r\\n\\x0B%1 \\\\' WHERE id = 1980;")
            << QStringLiteral("Изменено имя, схема или текст у хранимой процедуры \"ЦенаСНаценкой (f_price_up(numeric))\"")
            << QStringLiteral("SELECT s_content.f_price_up(10) || ' ' || (obj_description('s_content.f_price_up(numeric)'"
                              "::regprocedure, 'pg_proc') = E'Цена с ''наценкой''\\r\\n\\x0B%1 \\\\')::text")
            << QStringList{QStringLiteral("12.0 true")};
    }

    void updateEqualsFreshCreation()
    {
        // Each row gets a database of its own, so a row that fails leaves nothing behind for the
        // next.
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        runUpdateOfTheRow(db);
        // The comparison below only means something after a successful update, so a failed row
        // ends here.
        if (QTest::currentTestFailed())
            return;
        // The 2 is the version that runUpdate passes to prepareMetaBaseScripts. Reading it back
        // shows that those statements ran together with the update.
        QCOMPARE(db.query(QStringLiteral("SELECT metadata_version FROM s_meta.t_project_settings")),
                 QStringList{QStringLiteral("2")});

        // The metadata is published now: a fresh creation from it must give
        // the same catalog.
        const QStringList updated = catalog(db);
        QVERIFY(!updated.isEmpty());
        // The update itself has copied s_meta to s_content_meta, so this model holds the changed
        // metadata. It describes the content before and after the rebuild, hence both arguments.
        const OH::MetaBaseSchema published = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, published, published));
        // Any difference in a name, default, comment, index or function text shows as a differing
        // line. The query covers s_content only, so a table moved to another schema is judged by
        // its row's own check.
        QCOMPARE(updated, catalog(db));
    }

    // A table renamed in an update takes along the indexes of its link and
    // view columns and its version trigger, named after it as a fresh
    // creation names them, so a serial number made anew in the same update
    // (its refill runs with that trigger off) and later drops find them.
    // Constraints keep the names they were made with, so these updates are
    // not compared with a fresh creation.
    void renamedTableUpdates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("expected");
        // Looks for indexes under both names. One that was not renamed along with its table would
        // show up under the old name and break the expected list.
        const QString indexes = QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 's_content' AND "
                                               "(indexname LIKE 'func_orders%' OR indexname LIKE 'func_sales%') "
                                               "ORDER BY 1");
        // The primary key index belongs to a constraint and stays func_orders_pkey. The link index
        // and the view index move over to func_sales.
        QTest::newRow("link and view indexes")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table SET name_short = 'func_sales' WHERE id = 1006;")
            << QStringLiteral("Изменено имя у таблицы") << indexes
            << QStringList{QStringLiteral("func_orders_pkey"), QStringLiteral("func_sales_number_view_idx"),
                           QStringLiteral("func_sales_organization_idx")};
        // Both parts of the index name change in one update, func_orders to func_sales and
        // organization to customer, and have to meet in func_sales_customer_idx.
        QTest::newRow("a renamed link column of a renamed table")
            << QString() << QString()
            << QStringLiteral("UPDATE s_meta.t_table SET name_short = 'func_sales' WHERE id = 1006;"
                              "UPDATE s_meta.t_table_field SET name_short = 'customer' WHERE id = 2053;")
            << QStringLiteral("Изменено имя у таблицы") << indexes
            << QStringList{QStringLiteral("func_orders_pkey"), QStringLiteral("func_sales_customer_idx"),
                           QStringLiteral("func_sales_number_view_idx")};
        // Setup gives the field a link type, so the update can't convert the column and has to
        // make it anew as a serial number. The first three lines show the numbering per order. The
        // last shows the version trigger under the new table name with O, the server's sign for
        // enabled: it was off during the refill and has to be on again.
        QTest::newRow("serial number made anew in a renamed table")
            << QStringLiteral("UPDATE s_meta.t_table SET write_version = true WHERE id = 1007;"
                              "UPDATE s_meta.t_table_field SET type_id = 1102 WHERE id = 2062;")
            << QStringLiteral("INSERT INTO s_content.func_orders (id, number) VALUES (1, 'A'), (2, 'B');"
                              "INSERT INTO s_content.part_order_lines (link, goods, quantity) VALUES (1, 1, 5), "
                              "(1, 2, 3), (2, 1, 1);")
            << QStringLiteral("UPDATE s_meta.t_table SET name_short = 'part_order_rows' WHERE id = 1007;"
                              "UPDATE s_meta.t_table_field SET type_id = 15 WHERE id = 2062;")
            << QStringLiteral("Изменено имя у таблицы")
            << QStringLiteral("SELECT line FROM (SELECT 1 AS kind, id AS place, link || '|' || serialnumber AS line "
                              "FROM s_content.part_order_rows UNION ALL SELECT 2, 0, tgname || ' ' || tgenabled::text FROM "
                              "pg_trigger WHERE tgrelid = 's_content.part_order_rows'::regclass AND tgname LIKE "
                              "'%version%') lines ORDER BY kind, place")
            << QStringList{QStringLiteral("1|1"), QStringLiteral("1|2"), QStringLiteral("2|1"),
                           QStringLiteral("trg_part_order_rows_version_changed O")};
    }

    void renamedTableUpdates()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        // The row ends with its own check; there is no comparison with a fresh creation after it.
        runUpdateOfTheRow(db);
    }

    // A moved and renamed table keeps its rows and its id sequence; its
    // constraints keep the names they were made with, so this update is not
    // compared with a fresh creation.
    void movedAndRenamedTableKeepsItsRows()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // This model serves three times: as both sides of the rebuild and as the present state in
        // the update. It stays valid because the change below goes into s_meta only.
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, demo, demo));
        QVERIFY(db.runSql(QStringLiteral(
            "CREATE SCHEMA s_stock;"
            "UPDATE s_meta.t_table SET name_short = 'dict_warehouses', name_schema = 's_stock' WHERE id = 1004;")));
        Changes changesList, unreal, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        helper->prepareUpdateMetaBaseScripts(assemble(QStringLiteral("s_meta")), demo, QStringLiteral("russian"),
                                             changesList, changesLog, unreal, deleteChanges, addChanges,
                                             commentChanges);
        // One change for the name and one for the schema; a larger number would mean that other
        // objects were taken for changed as well.
        QCOMPARE(changesList.size(), 2);
        QString error;
        // Only the structural scripts run here, without the statements that publish the metadata,
        // because the test looks at the table and not at the version.
        QVERIFY2(db.runSql(script(deleteChanges) + QLatin1Char('\n') + script(addChanges) + QLatin1Char('\n')
                               + script(commentChanges),
                           &error),
                 qPrintable(error));
        // The default store keeps id 1 and the new row gets 2. A sequence made anew would start at
        // 1 again and collide with the existing row.
        QCOMPARE(db.query(QStringLiteral("INSERT INTO s_stock.dict_warehouses (name) VALUES ('Второй склад');"
                                         "SELECT id, name FROM s_stock.dict_warehouses ORDER BY id")),
                 QStringList({QStringLiteral("1|Основной склад"), QStringLiteral("2|Второй склад")}));
        // The stock register links to the stores. Its foreign key has to lead to the table at its
        // new place and under its new name.
        QCOMPARE(db.query(QStringLiteral("SELECT confrelid::regclass::text FROM pg_constraint WHERE conname = "
                                         "'t_store_fkey'")),
                 QStringList{QStringLiteral("s_stock.dict_warehouses")});
    }

    // A database made before the history's index of changed data gets it
    // from a metabase update, once (the statement may run again), on the
    // history table the trigger writes to; the part-table history's
    // containment reads it.
    void updateBringsTheHistoryIndex()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        // Puts the database into the state of one made before the index existed.
        QVERIFY(db.runSql(QStringLiteral("DROP INDEX s_content.dict_change_history_changes_idx")));
        const QString indexed = QStringLiteral(
            "SELECT count(*) FROM pg_indexes WHERE schemaname = 's_content' AND tablename = 'dict_change_history' "
            "AND indexdef LIKE '%gin (changed_data jsonb_path_ops)%'");
        QCOMPARE(db.query(indexed), QStringList{QStringLiteral("0")});
        Changes deleteChanges, addChanges;
        // The lists are empty and no schema comparison has run, so the index statement comes from
        // this call alone. An update that changes nothing else would bring the index too.
        helper->prepareMetaBaseScripts(QStringLiteral("2"), deleteChanges, addChanges);
        const QStringList statements = texts(addChanges).filter(QStringLiteral("jsonb_path_ops"));
        QCOMPARE(statements.size(), 1);
        QString error;
        // The second run meets the index that the first one made and has to pass over it without
        // an error.
        for (int run = 0; run < 2; ++run)
            QVERIFY2(db.runSql(statements.first(), &error), qPrintable(error));
        QCOMPARE(db.query(indexed), QStringList{QStringLiteral("1")});
        // On a table this small the planner would read the rows one after another whatever indexes
        // exist. With that switched off the plan names the index if it can serve the containment
        // operator at all.
        const QStringList plan = db.query(QStringLiteral(
            "SET enable_seqscan = off; EXPLAIN SELECT id FROM s_content.dict_change_history "
            "WHERE changed_data @> '{\"s_content.lines\": {\"link\": {\"n\": 7}}}'::jsonb"));
        QVERIFY2(plan.join(QLatin1Char('\n')).contains(QLatin1String("dict_change_history_changes_idx")),
                 qPrintable(plan.join(QLatin1Char('\n'))));
    }

    // A subscription's trigger on a table keeps the name it was made with
    // when its table is renamed; an update after that which takes the call
    // away (or the whole subscription) leaves no trigger behind calling the
    // function, and the function can go. A renamed function's triggers take
    // its new name, so a new function of the old name can be called on the
    // same table (its trigger's name was taken: the update failed, and every
    // one after it).
    void aRemovedCallLeavesNoTriggerAfterARename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rename");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QStringList>("expected");
        // The name is a column of the data because the later rows use names that the server stores
        // differently from how they are written.
        const QString name = QStringLiteral("goods_audit");
        const QString callRemoved = QStringLiteral(
            "DELETE FROM s_meta.t_subscription_table WHERE subscription_id = 1970 AND table_id = 1004;");
        // The new name goods_audit2 begins with the old one, so the check query, which looks for
        // functions beginning with tf_goods_audit, finds both.
        const QString renamedFunction =
            QStringLiteral("UPDATE s_meta.t_subscription SET name_short = 'goods_audit2' WHERE id = 1970;");
        QTest::newRow("function renamed, call removed")
            << name << renamedFunction << callRemoved
            << QStringList{QStringLiteral("dict_goods trg_dict_goods_goods_audit2")};
        // After the first update the trigger on the renamed table is still called
        // trg_dict_stores_goods_audit. A drop under a name built from dict_wh would miss it.
        QTest::newRow("table renamed, call removed")
            << name << QStringLiteral("UPDATE s_meta.t_table SET name_short = 'dict_wh' WHERE id = 1004;")
            << callRemoved << QStringList{QStringLiteral("dict_goods trg_dict_goods_goods_audit")};
        // The calls are deleted before the subscription they refer to. No trigger may remain,
        // since the server will not drop a function that a trigger still uses.
        QTest::newRow("function renamed, subscription deleted")
            << name << renamedFunction
            << QStringLiteral("DELETE FROM s_meta.t_subscription_table WHERE subscription_id = 1970;"
                              "DELETE FROM s_meta.t_subscription WHERE id = 1970;")
            << QStringList();
        // Adds a second subscription under the freed name, called on the goods only. The
        // placeholder takes the name of the row.
        const QString calledAgain = QStringLiteral(
            "INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, "
            "script_text, create_trigger) VALUES (1971, 2, 5, '%1', 'Аудит номенклатуры новый', "
            "'BEGIN RETURN NULL; END;', true);"
            "INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id) VALUES (2, 1971, 1003);");
        // The goods table ends up with two triggers, one for each function, and the stores table
        // with the renamed one alone.
        QTest::newRow("function renamed, a new one of the old name called")
            << name << renamedFunction << calledAgain.arg(name)
            << QStringList{QStringLiteral("dict_goods trg_dict_goods_goods_audit"),
                           QStringLiteral("dict_goods trg_dict_goods_goods_audit2"),
                           QStringLiteral("dict_stores trg_dict_stores_goods_audit2")};
        // The server keeps a trigger's name folded to lower case and cut to
        // 63 bytes, as it reads an unquoted name: a name written otherwise
        // was not found by its written form, so its trigger kept the name
        // the new function's call took ("already exists").
        const QString renamedAgain =
            QStringLiteral("UPDATE s_meta.t_subscription SET name_short = 'goods_audit_renamed' WHERE id = 1970;");
        const QString longName = QStringLiteral("goods_audit_of_every_change_made_to_the_goods_records");
        // The written name has 15 characters for trg_dict_goods_ and 53 for the function, 68
        // together, so the server keeps the first 63. left(63) does the same to the expected name,
        // where characters and bytes are equal because it is plain ASCII.
        QTest::newRow("a name past the server's length renamed, a new one of the old name called")
            << longName << renamedAgain << calledAgain.arg(longName)
            << QStringList{QStringLiteral("dict_goods ") + QStringLiteral("trg_dict_goods_%1").arg(longName).left(63),
                           QStringLiteral("dict_goods trg_dict_goods_goods_audit_renamed"),
                           QStringLiteral("dict_stores trg_dict_stores_goods_audit_renamed")};
        // The expected names are in lower case throughout, which is how the server stores an
        // unquoted Goods_Audit.
        QTest::newRow("a name in capitals renamed, a new one of the old name called")
            << QStringLiteral("Goods_Audit") << renamedAgain << calledAgain.arg(QStringLiteral("Goods_Audit"))
            << QStringList{QStringLiteral("dict_goods trg_dict_goods_goods_audit"),
                           QStringLiteral("dict_goods trg_dict_goods_goods_audit_renamed"),
                           QStringLiteral("dict_stores trg_dict_stores_goods_audit_renamed")};
    }

    void aRemovedCallLeavesNoTriggerAfterARename()
    {
        QFETCH(QString, name);
        QFETCH(QString, rename);
        QFETCH(QString, removal);
        QFETCH(QStringList, expected);
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        // The first of two updates: it starts from calls on goods and stores and carries out the
        // rename. The expected description is cut short so that it fits a renamed table as well as
        // a renamed trigger.
        runUpdate(db,
                  QStringLiteral("INSERT INTO s_meta.t_subscription (id, module_id, subscription_event_type_id, "
                                 "name_short, name_full, script_text, create_trigger) VALUES (1970, 2, 5, '%1', "
                                 "'Аудит номенклатуры', 'BEGIN RETURN NULL; END;', true);"
                                 "INSERT INTO s_meta.t_subscription_table (module_id, subscription_id, table_id) VALUES "
                                 "(2, 1970, 1003), (2, 1970, 1004);")
                      .arg(name),
                  QString(), rename, QStringLiteral("Изменено имя у"));
        if (QTest::currentTestFailed())
            return;
        // Goes by the function that a trigger calls and not by the trigger's name, so one left
        // behind under an unexpected name is found too.
        const QString triggers = QStringLiteral(
            "SELECT c.relname || ' ' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
            "JOIN pg_proc p ON p.oid = t.tgfoid WHERE p.proname LIKE 'tf_goods_audit%' ORDER BY 1");
        // Two triggers have to exist after the rename. Otherwise a trigger lost in the first
        // update would look like one removed by the second.
        QCOMPARE(db.query(triggers).size(), 2);

        QString error;
        QVERIFY2(db.runSql(removal, &error), qPrintable(error));
        Changes changesList, unreal, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        // The first update has published the rename, so the two meta schemas now differ only by
        // the removal, and the present state already carries the new names.
        helper->prepareUpdateMetaBaseScripts(assemble(QStringLiteral("s_meta")),
                                             assemble(QStringLiteral("s_content_meta")), QStringLiteral("russian"),
                                             changesList, changesLog, unreal, deleteChanges, addChanges,
                                             commentChanges);
        QCOMPARE(texts(unreal), QStringList());
        // The next version after the 2 that runUpdate has stored.
        helper->prepareMetaBaseScripts(QStringLiteral("3"), deleteChanges, addChanges);
        QVERIFY2(db.runSql(script(deleteChanges) + QLatin1Char('\n') + script(addChanges) + QLatin1Char('\n')
                               + script(commentChanges),
                           &error),
                 qPrintable(error));
        QCOMPARE(db.query(triggers), expected);
    }

    void failingUpdateLeavesSchemaAsItWas()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, demo, demo));
        // Both rows have false in is_group, so a unique constraint on that column can't be made.
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, is_group) VALUES ('Чай', false), "
                                         "('Кофе', false);")));
        // A new column, then a unique constraint that the rows break.
        QString error;
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, name_short, "
            "name_full) VALUES (2, 1004, 10, 1, 'Адрес', 'address', 'Адрес склада');"
            "UPDATE s_meta.t_table_field SET unique_field = true WHERE id = 2024;")));
        // Taken after the rebuild and before the update scripts run. The change to s_meta does not
        // show in it, because the query lists s_content alone.
        const QStringList before = catalog(db);
        QVERIFY(!before.isEmpty());
        // The number of published fields is noted as well: the update also copies the metadata,
        // and a copy left behind by a failed run would claim a column that does not exist.
        const QStringList fieldsBefore = db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_table_field"));

        Changes changesList, unreal, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        helper->prepareUpdateMetaBaseScripts(assemble(QStringLiteral("s_meta")), demo, QStringLiteral("russian"),
                                             changesList, changesLog, unreal, deleteChanges, addChanges,
                                             commentChanges);
        helper->prepareMetaBaseScripts(QStringLiteral("2"), deleteChanges, addChanges);
        // The new column and the new constraint. Both have to be in the scripts, or the test would
        // not show that a possible change is undone together with an impossible one.
        QCOMPARE(changesList.size(), 2);
        QVERIFY(!db.runSql(script(deleteChanges) + QLatin1Char('\n') + script(addChanges) + QLatin1Char('\n')
                               + script(commentChanges),
                           &error));
        // Any error would satisfy the check before. The constraint's name proves that the run
        // broke at the intended place and not earlier, for instance on a syntax error.
        QVERIFY2(error.contains(QLatin1String("unique_is_group_dict_goods")), qPrintable(error));
        // Neither the address column nor a part of the constraint may remain.
        QCOMPARE(catalog(db), before);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_table_field")), fieldsBefore);
    }

    // Tables that a metadata change puts into a reference cycle (and the
    // tables that link to them) cannot be placed in the target schema; the
    // update reports the cycle and leaves them as they are, with their rows,
    // instead of taking them for deleted tables.
    void tablesCaughtInACycleKeepTheirRows()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, demo, demo));
        // An order that refers to an organisation, so that the rows of two linked tables can be
        // followed through the update.
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (id, name) VALUES (7, 'Ромашка');"
                                         "INSERT INTO s_content.func_orders (id, number, organization) VALUES "
                                         "(1, 'A-1', 7);")));
        // The organisations get a link to the stores and the stores one to the organisations. Each
        // would then have to be created before the other, so no order of creation exists.
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, name_short, "
            "name_full) VALUES (2, 1002, 1104, 1, 'ОсновнойСклад', 'main_store', 'Основной склад'), "
            "(2, 1004, 1102, 1, 'Владелец', 'owner', 'Владелец склада');")));
        Changes unreal;
        const OH::MetaBaseSchema target = assemble(QStringLiteral("s_meta"), &unreal);
        // Exactly one message: the tables that merely link to the cycle are not reported a second
        // time.
        QCOMPARE(unreal.size(), 1);
        QVERIFY2(unreal.first().text.startsWith(QStringLiteral("Обнаружены циклические ссылки между таблицами")),
                 qPrintable(unreal.first().text));
        Changes changesList, deleteChanges, addChanges, commentChanges;
        QList<OH::MetaBaseLogEntry> changesLog;
        helper->prepareUpdateMetaBaseScripts(target, assemble(QStringLiteral("s_content_meta")),
                                             QStringLiteral("russian"), changesList, changesLog, unreal,
                                             deleteChanges, addChanges, commentChanges);
        // The scripts and the readable changes are checked separately, before anything runs, so a
        // failure shows which of the two took a table for deleted.
        QCOMPARE(texts(deleteChanges).filter(QStringLiteral("DROP TABLE")), QStringList());
        QCOMPARE(texts(changesList).filter(QStringLiteral("Удалена таблица")), QStringList());
        // The update is still carried out and published despite the message. The cycle keeps its
        // tables out of the change but does not stop the rest.
        helper->prepareMetaBaseScripts(QStringLiteral("2"), deleteChanges, addChanges);
        QString error;
        QVERIFY2(db.runSql(script(deleteChanges) + QLatin1Char('\n') + script(addChanges) + QLatin1Char('\n')
                               + script(commentChanges),
                           &error),
                 qPrintable(error));
        // The join needs both rows and the link between them, so a lost row on either side or an
        // emptied link would leave the result empty.
        QCOMPARE(db.query(QStringLiteral("SELECT o.number || ' ' || g.name FROM s_content.func_orders o JOIN "
                                         "s_content.dict_organizations g ON g.id = o.organization")),
                 QStringList{QStringLiteral("A-1 Ромашка")});
    }

    // A metadata read that fails half-way (here the columns, locked by
    // another session past the statement timeout) leaves a schema that
    // lacks what was not read; an update made from it would drop those
    // columns with their values. It is made of no statement at all and says
    // why.
    void aSchemaNotReadWholeMakesNoUpdate()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, demo, demo));
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price) VALUES ('Чай', 120.50);"
                                         "ALTER DATABASE %1 SET statement_timeout = '100ms';")
                              .arg(db.name())));
        // A setting made with ALTER DATABASE applies to sessions opened afterwards, so the
        // connection is renewed on the same database. Creating it again would lose both the
        // setting and the row.
        QVERIFY(openDemo(db, false));

        {
            // A second session holds the lock on the table of fields in s_meta. Reading the fields
            // then waits until the timeout of 100 ms cancels the statement, while the tables read
            // before it are already in the model.
            zvtest::TableLock lock(db.name(), QStringLiteral("s_meta.t_table_field"));
            // Without the lock the read would succeed and the test would no longer cover the
            // broken one.
            QVERIFY2(lock.held(), qPrintable(lock.error()));

            Changes unreal;
            const OH::MetaBaseSchema target = assemble(QStringLiteral("s_meta"), &unreal);
            // Released before the second assembly, so that only the target is incomplete and the
            // present state is read whole. That is the dangerous pairing: the fields missing from
            // the target look like deleted ones.
            lock.release();
            const OH::MetaBaseSchema content = assemble(QStringLiteral("s_content_meta"));
            Changes changesList, deleteChanges, addChanges, commentChanges;
            QList<OH::MetaBaseLogEntry> changesLog;
            // The message reaches this call through unreal, which still holds what the broken read
            // put there; an emptied list here would lose it.
            helper->prepareUpdateMetaBaseScripts(target, content, QStringLiteral("russian"), changesList, changesLog,
                                                 unreal, deleteChanges, addChanges, commentChanges);
            // Additions and comments have to be missing as well as drops, since a script made of
            // only some of the changes would not match the metadata either.
            QCOMPARE(texts(deleteChanges) + texts(addChanges) + texts(commentChanges), QStringList());
            QCOMPARE(texts(changesList), QStringList());
            // Looks for the message among the others instead of comparing the list, as the broken
            // read may report more than this.
            QVERIFY2(texts(unreal).contains(QStringLiteral(
                         "Метаданные прочитаны не полностью: скрипт обновления базы данных не составлен")),
                     qPrintable(texts(unreal).join(QLatin1Char('\n'))));
        }
        QCOMPARE(db.query(QStringLiteral("SELECT name, price FROM s_content.dict_goods")),
                 QStringList{QStringLiteral("Чай|120.50")});
    }

    void createdTriggersWriteHistoryAndAnnounceVersions()
    {
        zvtest::TestDatabase db(QStringLiteral("zvschema"));
        QVERIFY(openDemo(db));
        const OH::MetaBaseSchema demo = assemble(QStringLiteral("s_content_meta"));
        QVERIFY(rebuild(db, demo, demo));
        // PostgreSQL delivers a notification only to sessions that are already listening, so the
        // subscription and the spy come before the insert.
        QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("VersionChanged")));
        QSignalSpy spy(dbUtils, &DBUtils::notification);

        // The history is emptied first, so that the only entry found below comes from this insert.
        // Goods and active users are both written because the first keeps a history and the second
        // announces its versions.
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_change_history;"
                                         "INSERT INTO s_content.dict_goods (name) VALUES ('Сахар');"
                                         "INSERT INTO s_content.dict_active_users (name) VALUES ('admin');")));
        // Exactly one row: the insert into the active users leaves no history. The path leads
        // through table, column and the key n to the new value.
        QCOMPARE(db.query(QStringLiteral("SELECT alias, operation, changed_data #>> '{s_content.dict_goods,name,n}' "
                                         "FROM s_content.dict_change_history")),
                 QStringList{QStringLiteral("Номенклатура|INSERT|Сахар")});
        // The notification arrives through the event loop some time after the insert. The macro
        // keeps processing events and ends as soon as one is there, or after 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("VersionChanged"));
        // The first argument of the signal is the channel and the third the payload, already taken
        // apart into a map.
        const QVariantMap payload = spy.first().at(2).toMap();
        QCOMPARE(payload.value(QStringLiteral("alias")).toString(), QStringLiteral("АктивныеПользователи"));
        QCOMPARE(payload.value(QStringLiteral("operation")).toString(), QStringLiteral("INSERT"));
        QVERIFY(payload.contains(QStringLiteral("id_record")));
        // The connection is shared with the other tests, so the subscription is ended here.
        dbUtils->unsubscribeFromNotification(QStringLiteral("VersionChanged"));
    }
};

// Runs the slots under a QCoreApplication, which provides the event loop that the notification
// test waits in and needs no display.
QTEST_GUILESS_MAIN(TestMetaBaseSchemaDb)
#include "tst_db_metabaseschema.moc"
