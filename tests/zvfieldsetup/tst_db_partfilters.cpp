// Conditions on the fields of part tables on the demo database: the filter
// editor's element for a part field (a part table of the suppliers, the
// virtual part of the goods that shows delivery lines) keeps the main
// records having a matching row, counted as psql counts them; a saved part
// condition is rebuilt from its field when the settings are read again,
// whatever text the row holds, and one naming no part field is left out.
#include "filterframesenv.h"

#include "dbutils.h"
#include "fieldshelper/fieldshelper.h"
#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "usersettings.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace zvfiltertest;

namespace {

// Describes one part field for the editor's list of fields. linkField and virtualPart go together:
// with an empty linkField neither property is set, so the field belongs to an ordinary part table
// and virtualPart is ignored.
FieldInfo partField(const QString &alias, const QString &table, const QString &linkField = QString(),
                    const QString &virtualPart = QString())
{
    FieldInfo field(alias);
    field.fieldMetaAlias = alias;
    field.tableMetaAlias = table;
    field.comment = alias;
    // The type is string for the quantity of the virtual part too, so its value reaches the editor
    // as the text "9".
    field.fieldType.editType = QStringLiteral("string");
    if (!linkField.isEmpty()) {
        field.properties.insert(QStringLiteral("linkFieldMetaAlias"), linkField);
        field.properties.insert(QStringLiteral("dictVirtualPartTableMetaAlias"), virtualPart);
    }
    return field;
}

// Builds the JSON text of a filter setting with one root block under "filters" and one condition
// element in its "ch" list. cmSql goes in under both "cmSQL" and "cpSQL", so a reader that trusted
// either text would show it in its result.
QString partFilterSetting(const QString &main, const QString &fma, const QString &dpa, const QString &vptma,
                          const QString &value, const QString &cmSql)
{
    QVariantMap element{{QStringLiteral("fma"), fma},
                        {QStringLiteral("tma"), main},
                        {QStringLiteral("dpa"), dpa},
                        {QStringLiteral("a"), true},
                        {QStringLiteral("fieldO"), QStringLiteral("equal")},
                        {QStringLiteral("cmSQL"), cmSql},
                        {QStringLiteral("cpSQL"), cmSql},
                        {QStringLiteral("c"), QVariantList{QVariantMap{{QStringLiteral("v"), value}}}}};
    // For an ordinary part the key is left out rather than stored empty, as in the data dropped on
    // the editor below.
    if (!vptma.isEmpty())
        element.insert(QStringLiteral("vptma"), vptma);
    const QVariantMap root{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                           {QStringLiteral("ch"), QVariantList{element}}};
    // toJson gives UTF-8 bytes, so fromUtf8 is what keeps the Cyrillic aliases intact.
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("filters"), QVariantList{root}}}).toJson(QJsonDocument::Compact));
}

} // namespace

// The rows that initTestCase inserts are shared by all the tests. Adding a supplier, a goods item
// or an order there changes the totals on which the literal counts below rest.
class DbPartFiltersTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Counts the helpers made by both rebuilding tests, so that no two share a suffix. In a full
    // run the six part rows take "_part_1" to "_part_6" and the first link row gets "_partlink_7".
    int m_runs = 0;

    // Takes the first value of a plain SQL result, which goes past the meta query layer and so
    // gives an independent count. A value that is no number reads as 0.
    int sqlCount(const QString &sql) { return m_db.query(sql).value(0).toInt(); }

    // What the meta query counts of the main table under the condition.
    int metaCount(const QString &table, const QString &condition)
    {
        // The table is aliased by its own name because conditions name their tables that way. A
        // failed query gives -1, which no count equals, so a broken condition cannot pass for one
        // that finds nothing. Both texts go into one arg call, so a "%1" inside the condition is
        // not taken for a placeholder.
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество FROM Справочник.%1 AS %1 WHERE (%2)").arg(table, condition),
            QueryExecutor::QueryParams(4));
        return result.result ? result.getRecordValue(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        // getUser's result is held in a local variable, so the changed id takes effect only
        // through setUser.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        // The cache is emptied after the user is set, so that the tests do not read settings
        // cached before that change.
        globalUserSettings.clearCache();
        // The contacts are spread so that a lost condition shows: "Петров" stands with suppliers
        // 11 and 12, "O'Neil" with 11 alone, and 13 has neither, so the right counts are 2 and 1
        // while all suppliers make 3.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_suppliers (id, name) VALUES (11, 'Альфа'), (12, 'Бета'), (13, 'Гамма');"
            "INSERT INTO s_content.part_supplier_contacts (link, contact, phone) VALUES "
            "(11, 'O''Neil', '1'), (11, 'Петров', '2'), (12, 'Петров', '3'), (13, 'Сидоров', '4');"
            // Two goods in one delivery: the goods, not the delivery, are
            // what the virtual part's rows name.
            "INSERT INTO s_content.part_delivery_lines (link, goods, quantity) VALUES (2, 2, 9), (2, 3, 9);"
            // A second order with tea only, beside the demo's З-0001 of tea
            // and coffee.
            "INSERT INTO s_content.func_orders (id, uuid, number, order_date, organization, committed) VALUES "
            "(2, gen_random_uuid(), 'З-0002', DATE '2026-02-01', 1, false);"
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
            "(2, 1, 2, 1, 120.50)")));
    }

    void cleanupTestCase()
    {
        // Qt Test runs this slot even when initTestCase failed or was skipped, and dbUtils may
        // then still be null.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The element of a part field: its condition, run on the main table,
    // counts the main records psql finds with a matching part row.
    void partConditionsCountWhatPsqlCounts_data()
    {
        QTest::addColumn<QString>("mainTable");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("virtualPart");
        QTest::addColumn<QString>("linkField");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sql");
        // Expected 2: suppliers 11 and 12 each have a contact "Петров". Supplier 11 has two
        // contacts but must be counted once, which EXISTS ensures.
        QTest::newRow("part table, two owners") << "Поставщики" << "КонтактыПоставщика" << "Контакт" << "" << ""
                                                << "Петров"
                                                << "SELECT count(*) FROM s_content.dict_suppliers s WHERE EXISTS "
                                                   "(SELECT 1 FROM s_content.part_supplier_contacts c "
                                                   "WHERE c.link = s.id AND c.contact = 'Петров')";
        // The value is given as a user types it, with a single quote, while the SQL beside it
        // doubles the quote. A condition that left the quote as it is would not parse, and
        // metaCount would return -1 instead of 1.
        QTest::newRow("part table, a quote") << "Поставщики" << "КонтактыПоставщика" << "Контакт" << "" << ""
                                             << "O'Neil"
                                             << "SELECT count(*) FROM s_content.dict_suppliers s WHERE EXISTS "
                                                "(SELECT 1 FROM s_content.part_supplier_contacts c "
                                                "WHERE c.link = s.id AND c.contact = 'O''Neil')";
        // The phones inserted are "1" to "4", so "9" matches nothing and the right count is 0, not
        // the -1 of a failed query.
        QTest::newRow("part table, no row") << "Поставщики" << "КонтактыПоставщика" << "Телефон" << "" << ""
                                            << "9"
                                            << "SELECT 0";
        // Here the part row names its main record through the goods column instead of link. Lines
        // (2, 2, 9) and (2, 3, 9) give goods 2 and 3, so 2 records; counting by link would see the
        // single delivery 2.
        QTest::newRow("virtual part") << "Номенклатура" << "СтрокиПоставки" << "Количество" << "ПоставкиНоменклатуры"
                                      << "Номенклатура" << "9"
                                      << "SELECT count(*) FROM s_content.dict_goods g WHERE EXISTS "
                                         "(SELECT 1 FROM s_content.part_delivery_lines l "
                                         "WHERE l.goods = g.id AND l.quantity = 9)";
    }

    // Goes the way a user does: drops the field on the main block, enters the value and saves. The
    // condition text is then taken from the emitted filters and run on the main table, where it
    // has to count what the plain SQL counts.
    void partConditionsCountWhatPsqlCounts()
    {
        QFETCH(QString, mainTable);
        QFETCH(QString, part);
        QFETCH(QString, field);
        QFETCH(QString, virtualPart);
        QFETCH(QString, linkField);
        QFETCH(QString, value);
        QFETCH(QString, sql);
        // The editor is offered just this one field and no stored filters, so the element dropped
        // below is the sole one in the main block.
        EditorForm form(ObjectPropertyList{
            ObjectPropertyPointer(new ObjectFieldsProperty(
                QStringLiteral("allFields"), QList<FieldInfo>{partField(field, part, linkField, virtualPart)})),
            zvfiltertest::value(QStringLiteral("tableMetaAlias"), mainTable),
            zvfiltertest::value(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник")),
            zvfiltertest::value(QStringLiteral("filtersTableName"), mainTable),
            zvfiltertest::value(QStringLiteral("settingFilters"), QVariantList())});
        // "tma" names the main table and "dpa" the part, although the field itself belongs to the
        // part. The stored setting built by partFilterSetting uses the same keys.
        QVariantMap data{{QStringLiteral("fma"), field}, {QStringLiteral("tma"), mainTable}, {QStringLiteral("dpa"), part}};
        if (!virtualPart.isEmpty())
            data.insert(QStringLiteral("vptma"), virtualPart);
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(main && dropOn(main->getWidget(), data));
        const QList<ObjectWidget *> elements = elementsOf(main);
        // The later first() call relies on this check, since it must not be used on an empty list.
        QCOMPARE(elements.size(), 1);
        elements.first()->setValue(QStringLiteral("value"), QString(), value);
        // The spy has to exist before save is invoked, or the signal sent during the save would be
        // missed.
        QSignalSpy sent(form.editor, SIGNAL(sendFilters(QVariantList)));
        bool saved = false;
        // The slot is called by name, so if it cannot be invoked, saved keeps its false and the
        // next check fails.
        QMetaObject::invokeMethod(form.editor, "save", Q_RETURN_ARG(bool, saved));
        QVERIFY2(saved, "the editor's own count of the condition failed");
        QCOMPARE(sent.count(), 1);
        // Steps down from the signal's argument to the first root block and then to its first
        // child. value(0) of an empty list gives an invalid variant, so a missing level ends in an
        // empty map and fails the comparison of "dpa" below.
        const QVariantMap element = sent.first().first().toList().value(0).toMap().value(QStringLiteral("ch")).toList()
                                        .value(0).toMap();
        QCOMPARE(element.value(QStringLiteral("dpa")).toString(), part);
        const int expected = sqlCount(sql);
        // Pins the virtual part to a known number, because without the delivery lines both counts
        // could agree at 0. Comparing with a QByteArray compares the text of the tag, not its
        // address.
        if (QTest::currentDataTag() == QByteArray("virtual part"))
            QCOMPARE(expected, 2);
        QCOMPARE(metaCount(mainTable, element.value(QStringLiteral("cmSQL")).toString()), expected);
    }

    // Settings are a database row: a part condition read back is built
    // again from its part table's field and value, not taken as written;
    // one whose field the part table lacks is left out.
    void savedPartConditionsAreRebuilt_data()
    {
        QTest::addColumn<QString>("mainTable");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("virtualPart");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("storedCondition");
        // Suppliers and goods number 3 each, so in the rows below 3 means that the condition was
        // left out and 2 that it was applied.
        QTest::addColumn<int>("rows");
        // The one row whose stored text already is a proper condition, made by FieldsHelper
        // itself. Rebuilding it must keep the count of 2.
        QTest::newRow("as the editor wrote it")
            << "Поставщики" << "КонтактыПоставщика" << "" << "Контакт" << "Петров"
            << FieldsHelper::partRowCondition(QStringLiteral("Поставщики"), QStringLiteral("КонтактыПоставщика"),
                                              QStringLiteral("Ссылка"),
                                              QStringLiteral("КонтактыПоставщика.Контакт = 'Петров'"))
            << 2;
        // Taken as written, "TRUE" would let through all 3 suppliers. The count of 2 can come only
        // from the field and the value.
        QTest::newRow("text widened in the row")
            << "Поставщики" << "КонтактыПоставщика" << "" << "Контакт" << "Петров" << "TRUE" << 2;
        QTest::newRow("no such part field")
            << "Поставщики" << "КонтактыПоставщика" << "" << "НетТакогоПоля" << "Петров" << "TRUE" << 3;
        // "СтрокиЗаказа" is a real part table with a field "Количество", but it belongs to the
        // orders, so a check of the field alone would not be enough to leave this condition out.
        QTest::newRow("not a part of the table")
            << "Поставщики" << "СтрокиЗаказа" << "" << "Количество" << "2" << "TRUE" << 3;
        QTest::newRow("virtual part") << "Номенклатура" << "СтрокиПоставки" << "ПоставкиНоменклатуры" << "Количество"
                                      << "9" << "TRUE" << 2;
        // The part and its field are the same as in the row above. Only the name of the virtual
        // part is unknown, and that has to be enough to drop the condition.
        QTest::newRow("virtual part of another name")
            << "Номенклатура" << "СтрокиПоставки" << "НетТакойЧасти" << "Количество" << "9" << "TRUE" << 3;
    }

    // Stores a setting under the key of a fresh helper, lets the helper read it and counts the
    // main records under the condition it then gives for a select.
    void savedPartConditionsAreRebuilt()
    {
        QFETCH(QString, mainTable);
        QFETCH(QString, part);
        QFETCH(QString, virtualPart);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, storedCondition);
        QFETCH(int, rows);
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(mainTable, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        // The view and the model are declared before the helper that receives their addresses.
        // Locals are destroyed in reverse order, so the helper goes first.
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        // A setting of its own for each case.
        const QString suffix = QStringLiteral("_part_%1").arg(++m_runs);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            unit->getDataPurpose(), nullptr, nullptr, &view, &model, suffix, QString(), nullptr, QList<FieldInfo>(),
            false, false));
        QVERIFY(helper);
        // The order matters: the key comes from the helper, so the setting is written after the
        // helper is made, and it must be there before setupFilters reads it.
        globalUserSettings.setSettingValue(
            helper->getSetting(), partFilterSetting(mainTable, field, part, virtualPart, value, storedCondition), 4);
        helper->setupFilters();
        const QString condition = helper->filterForSelect();
        // A condition that was left out gives an empty text, and "WHERE ()" would not parse, so
        // "TRUE" stands in for it here.
        QCOMPARE(metaCount(mainTable, condition.isEmpty() ? QStringLiteral("TRUE") : condition), rows);
        QVERIFY2(!condition.contains(QLatin1String("TRUE")), qPrintable(condition));
    }

    // A condition on a field a part row reaches through its link ("Строки
    // заказа → Номенклатура → Наименование"): read back, it is rebuilt over
    // the part's link and applied (the orders psql finds), and the editor
    // gets it again; a path the goods do not have is left out.
    void savedPartLinkConditionsAreRebuilt_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sql");
        // Tells apart a condition that was applied and one that was left out, which the count
        // alone does not always show.
        QTest::addColumn<bool>("kept");
        // The "%1" is filled with the name of the goods for each row. The join runs from the order
        // line to the goods, the same path as the dotted field name.
        const QString orders = QStringLiteral(
            "SELECT count(*) FROM s_content.func_orders o WHERE EXISTS (SELECT 1 FROM s_content.part_order_lines l "
            "JOIN s_content.dict_goods g ON g.id = l.goods WHERE l.link = o.id AND g.name = '%1')");
        // Coffee stands in the demo's order alone, so the count is 1 of 2 orders.
        QTest::newRow("coffee: one order") << "Номенклатура.Наименование" << "Кофе молотый"
                                           << orders.arg(QStringLiteral("Кофе молотый")) << true;
        QTest::newRow("tea: both orders") << "Номенклатура.Наименование" << "Чай чёрный"
                                          << orders.arg(QStringLiteral("Чай чёрный")) << true;
        // No order has honey, so the count is 0, yet the condition is valid and has to be kept for
        // the editor.
        QTest::newRow("honey: none") << "Номенклатура.Наименование" << "Мёд" << "SELECT 0" << true;
        // With the condition left out no order is filtered away, so the expected count is that of
        // all orders.
        QTest::newRow("no such field of the goods") << "Номенклатура.НетТакогоПоля" << "Мёд"
                                                    << "SELECT count(*) FROM s_content.func_orders" << false;
    }

    // Works like the test above, but each row stores "TRUE" as its text. It also checks what the
    // helper hands back to the editor, not just the condition for the select.
    void savedPartLinkConditionsAreRebuilt()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, sql);
        QFETCH(bool, kept);
        const QString ordersTable = QStringLiteral("Заказы");
        const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
            ordersTable, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        ObjectDataUnit *unit =
            objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            unit->getDataPurpose(), nullptr, nullptr, &view, &model, QStringLiteral("_partlink_%1").arg(++m_runs),
            QString(), nullptr, QList<FieldInfo>(), false, false));
        QVERIFY(helper);
        // The part is named without a virtual part. The path through the link stands wholly in the
        // field's alias, for example "Номенклатура.Наименование".
        globalUserSettings.setSettingValue(
            helper->getSetting(),
            partFilterSetting(ordersTable, field, QStringLiteral("СтрокиЗаказа"), QString(), value, QStringLiteral("TRUE")),
            4);
        helper->setupFilters();
        const QString condition = helper->filterForSelect();
        QVERIFY2(!condition.contains(QLatin1String("TRUE")), qPrintable(condition));
        // metaCount is fixed to the type "Справочник", so the query is built here with the type
        // the data unit names. The inner pattern repeats its second marker and yields the table
        // aliased by its own name, which the condition needs.
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество FROM %1 WHERE (%2)")
                .arg(unit->getDataUnit() ? QStringLiteral("%1.%2 AS %2").arg(unit->getDataUnit()->tableTypeMetaAlias,
                                                                            ordersTable)
                                         : ordersTable,
                     condition.isEmpty() ? QStringLiteral("TRUE") : condition),
            QueryExecutor::QueryParams(4));
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.getRecordValue(0).toInt(), sqlCount(sql));
        // What the editor is given when it opens again.
        const QVariantList restored = helper->getFilters();
        // Counts the children of the first root block. A missing block reads as an empty list, so
        // 0 covers both an empty block and no block at all.
        QCOMPARE(restored.value(0).toMap().value(QStringLiteral("ch")).toList().size(), kept ? 1 : 0);
    }
};

// QTEST_MAIN sets up the application object needed by the editor form and the views. The moc
// include after it is required because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(DbPartFiltersTest)
#include "tst_db_partfilters.moc"
