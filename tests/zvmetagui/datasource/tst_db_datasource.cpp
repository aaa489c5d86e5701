// The data source on the demo database: a form built from a template loads
// the hierarchical catalogue, selections of several senders combine, a
// search text is only ever a bound value, a child source follows its
// parent's current record, the groups above the current group come in
// order, new records get temporary ids, a change made by another
// connection reloads the rows, the basement shows its texts and functions
// over the selected rows, and the form's deletion releases the units.
#include "datasourceenv.h"

#include "objectitem.h"
#include "objectdataunit.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"

#include <QSignalSpy>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace zvdatasourcetest;

namespace {

// More orders, so that the orders of one organisation are a real subset.
const char fixtureSql[] = R"sql(
INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES
    (2, 'З-0002', DATE '2026-02-01', 2, false),
    (3, 'З-0003', DATE '2026-02-02', 2, false),
    (4, 'З-0004', DATE '2026-02-03', 1, false);
SELECT setval('s_content.func_orders_id_seq', 4);
INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES
    (2, 1, 2, 1, 120.50), (3, 1, 3, 4, 450.00), (3, 2, 2, 5, 120.50);
)sql";

const char secondConnection[] = "datasourceSecond";

ObjectHelper::ObjectInfo tableInfo(const QString &alias, const char *purpose = "dict_table",
                                   const char *parentPurpose = "dict_tables")
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QLatin1String(purpose)),
                                          ObjectHelper::ObjectInfo(QLatin1String(parentPurpose)));
}

QString catalogueForm(const QString &extra = QString())
{
    return QStringLiteral("<widget class=\"dsForm\" name=\"form\">"
                          "<dataSource class=\"baseDataSource\" name=\"catalogue\">%1</dataSource>"
                          "<controller class=\"baseController\" name=\"ctl\"/></widget>")
        .arg(extra);
}

// The ids a query on the second connection gives, the values bound in order.
QList<DBSerial> idsBySql(const QString &sql, const QVariantList &values = QVariantList())
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<DBSerial> ids;
    if (!query.exec()) {
        qWarning() << "query failed" << query.lastError().text();
        return ids;
    }
    while (query.next())
        ids << query.value(0).toULongLong();
    return ids;
}

QList<DBSerial> idsOf(BaseDataSource *ds)
{
    QList<DBSerial> ids;
    for (int row = 0; row < ds->getRowCount(); ++row)
        ids << ds->getItemId(row);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<DBSerial> idsOfItems(const QVariantList &items)
{
    QList<DBSerial> ids;
    for (const QVariant &item : items)
        ids << item.toMap().value(QStringLiteral("id")).toULongLong();
    return ids;
}

} // namespace

class TestDbDataSource : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // A form on the catalogue, initialised and loaded.
    ObjectWidget *openCatalogue(const QString &extra = QString())
    {
        ObjectWidget *form = buildForm(catalogueForm(extra));
        if (!form)
            return nullptr;
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        ds->refresh();
        // A table shows its first window of rows.
        ds->scroll(0, 99);
        return form;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00FFFFFF);
        initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        // The second client: a plain connection of its own.
        QVERIFY2(zvtest::openPlainConnection(m_db, QLatin1String(secondConnection), &error), qPrintable(error));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        QVERIFY(!tableInfo(QStringLiteral("КаталогТоваров")).isEmpty());
    }

    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(QLatin1String(secondConnection));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void initialisesAndLoadsItsRows()
    {
        ObjectWidget *form = buildForm(catalogueForm());
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        auto *controller = qobject_cast<DsController *>(form->findObjectInChildObjects(QStringLiteral("ctl")));
        QVERIFY(ds && controller);
        ObjectBase::makeAutoConnections(ds, controller, QString());
        form->connectCallHandlers(true);
        QSignalSpy initialized(ds, SIGNAL(initialized(QString,QVariantMap)));
        QSignalSpy refreshed(ds, SIGNAL(refreshed(int)));
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();

        QCOMPARE(initialized.count(), 1);
        const QString dataPurpose = initialized.first().at(0).toString();
        QVERIFY(!dataPurpose.isEmpty());
        QCOMPARE(ds->getDataPurpose(), dataPurpose);
        const QVariantMap params = initialized.first().at(1).toMap();
        QCOMPARE(params.value(QStringLiteral("reinitialize")).toBool(), false);
        QVERIFY(params.value(QStringLiteral("metaQueryStr")).toString().contains(QStringLiteral("КаталогТоваров")));
        // The controller heard it through the connection file.
        QVERIFY(controller->received.contains(QStringLiteral("initialized:") + dataPurpose));
        QVERIFY(controller->received.contains(QStringLiteral("initializeFinished")));
        QCOMPARE(ds->getTableAlias(), QStringLiteral("КаталогТоваров"));

        ds->refresh();
        const QList<DBSerial> all = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue ORDER BY id"));
        QCOMPARE(all.size(), 30);
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(refreshed.first().first().toInt(), all.size());
        QCOMPARE(ds->getRowCount(), all.size());

        // Cells by row and column equal the stored rows.
        QSqlQuery rows(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(rows.exec(QStringLiteral("SELECT id, name, parent_id, is_group FROM s_content.dict_catalogue ORDER BY id")));
        const int nameColumn = ds->getColumnByAlias(QStringLiteral("Наименование"));
        QVERIFY(nameColumn >= 0);
        QCOMPARE(ds->getFieldAliasByColumn(nameColumn), QStringLiteral("Наименование"));
        QCOMPARE(ds->getColumnByAlias(QStringLiteral("наименование")), -1);
        int row = 0;
        while (rows.next()) {
            QCOMPARE(ds->getItemId(row), rows.value(0).toULongLong());
            QCOMPARE(ds->getItemValue(row, nameColumn).toString(), rows.value(1).toString());
            QCOMPARE(ds->getItemValue(row, QStringLiteral("ИдентификаторРодительскойЗаписи")).toULongLong(),
                     rows.value(2).toULongLong());
            QCOMPARE(ds->getItemValue(row, QStringLiteral("ПризнакГруппы")).toBool(), rows.value(3).toBool());
            ++row;
        }
        QCOMPARE(row, 30);
        QVERIFY(!ds->getItemValue(-1, nameColumn).isValid());
        QVERIFY(!ds->getItemValue(30, nameColumn).isValid());
        QVERIFY(!ds->getItemValue(0, ds->getFieldMetaAliases().size()).isValid());

        // A window of rows for a table.
        QSignalSpy shown(ds, SIGNAL(showItems(QVariantList)));
        ds->scroll(25, 40);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(idsOfItems(shown.first().first().toList()), (QList<DBSerial>{26, 27, 28, 29, 30}));
        objectGuiHelper->deleteObject(form);
    }

    // A window of rows asked for from 0 to 2: three rows of a counted
    // source, two of a "noScroll" one, whose limit is the window's width
    // (2): the row at the window's end would be read past it.
    void windowOfRowsByTheSourcesKind_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QList<DBSerial>>("ids");
        QTest::newRow("counted") << QString() << QList<DBSerial>{1, 2, 3};
        QTest::newRow("noScroll") << QStringLiteral("<property name=\"noScroll\"><bool>true</bool></property>")
                                  << QList<DBSerial>{1, 2};
    }
    void windowOfRowsByTheSourcesKind()
    {
        QFETCH(QString, properties);
        QFETCH(QList<DBSerial>, ids);
        ObjectWidget *form = buildForm(catalogueForm(properties));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QVERIFY(ds);
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        ds->refresh();
        QSignalSpy shown(ds, SIGNAL(showItems(QVariantList)));
        ds->scroll(0, 2);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(idsOfItems(shown.first().first().toList()), ids);
        objectGuiHelper->deleteObject(form);
    }

    // The form's root properties the source reads for its query (here
    // "additionalSelection") count when they are general or aimed at this
    // source by its name: a form with two sources of one table (a list and
    // its groups tree) can restrict one of them.
    void rootPropertiesGeneralOrAimedAtTheSource_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("read");
        QTest::newRow("general") << QString() << true;
        QTest::newRow("aimed at the source") << QStringLiteral("catalogue") << true;
        QTest::newRow("aimed at another") << QStringLiteral("other") << false;
    }
    void rootPropertiesGeneralOrAimedAtTheSource()
    {
        QFETCH(QString, target);
        QFETCH(bool, read);
        const QString selection = QStringLiteral("КаталогТоваров.ПризнакГруппы = true");
        ObjectWidget *form = buildForm(
            QStringLiteral("<widget class=\"dsForm\" name=\"form\">"
                           "<property name=\"additionalSelection\"%1><string>%2</string></property>"
                           "<dataSource class=\"baseDataSource\" name=\"catalogue\"/>"
                           "<controller class=\"baseController\" name=\"ctl\"/></widget>")
                .arg(target.isEmpty() ? QString() : QStringLiteral(" target=\"%1\"").arg(target), selection));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QVERIFY(ds);
        QSignalSpy initialized(ds, SIGNAL(initialized(QString,QVariantMap)));
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        QVERIFY(!initialized.isEmpty());
        const QVariantMap params = initialized.last().at(1).toMap();
        QCOMPARE(params.value(QStringLiteral("additionalSelection")).toString(), read ? selection : QString());
        objectGuiHelper->deleteObject(form);
    }

    void initialisationFollowsItsSettings()
    {
        ObjectWidget *form = buildForm(catalogueForm(
            QStringLiteral("<property name=\"canManualRefreshOnly\"><bool>true</bool></property>"
                           "<property name=\"tableFeatures\"><string>dictitemcaption:Товар: {Наименование}_"
                           "dictrootcaption_hierarchical_dictitemcaption:Позиция</string></property>")));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        QSignalSpy initialized(ds, SIGNAL(initialized(QString,QVariantMap)));
        QSignalSpy withFilters(ds, SIGNAL(initialized(QString,QVariantMap,QList<FieldInfo>)));
        QSignalSpy finished(ds, SIGNAL(initializeFinished()));
        QSignalSpy features(ds, SIGNAL(tableFeaturesChanged(QStringList,int)));

        // Only a manual refresh binds a source that asks for one.
        form->refreshObject();
        QVERIFY(!ds->getObjectDataUnit());
        QCOMPARE(initialized.count(), 0);

        // Without signals: initialised again, nothing of the signal part.
        ds->refreshDataSource(false, true);
        QVERIFY(ds->getObjectDataUnit());
        QCOMPARE(initialized.count(), 1);
        QCOMPARE(withFilters.count(), 1);
        QCOMPARE(finished.count(), 0);
        QVariantMap params = initialized.last().at(1).toMap();
        QCOMPARE(params.value(QStringLiteral("reinitialize")).toBool(), true);
        // A later caption entry replaces an earlier one; a bare word gives
        // an empty text.
        QCOMPARE(params.value(QStringLiteral("itemCaption")).toString(), QStringLiteral("Позиция"));
        QVERIFY(params.contains(QStringLiteral("rootCaption")));
        QCOMPARE(params.value(QStringLiteral("rootCaption")).toString(), QString());
        QCOMPARE(params.value(QStringLiteral("tableSuffix")).toString(), QString());

        // With signals, and somebody listening to the features.
        ds->refreshDataSource(true);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(features.count(), 1);
        const QStringList effective = features.last().first().toStringList();
        QVERIFY(effective.contains(QStringLiteral("hierarchical")));
        QCOMPARE(effective.count(QStringLiteral("hierarchical")), 1);
        QVERIFY(!initialized.last().at(1).toMap().value(QStringLiteral("reinitialize")).toBool());
        objectGuiHelper->deleteObject(form);
    }

    // The queries handed to the views are the unit's bare texts: neither
    // the unit's own order nor the conditions of a load come with them,
    // the receiver adds its own.
    void initialisationGivesTheQueriesWithoutTheLastConditions()
    {
        ObjectWidget *form = openCatalogue();
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->select(QStringList{QStringLiteral("КаталогТоваров.Цена > :minimum")},
                   {QueryBindValue(QStringLiteral("minimum"), 100)},
                   QStringList{QStringLiteral("КаталогТоваров.Цена DESC")}, {}, QStringLiteral("a"));
        ds->refresh();
        QCOMPARE(ds->getItemId(0), DBSerial(idsBySql(QStringLiteral(
                                                  "SELECT id FROM s_content.dict_catalogue WHERE price > 100 "
                                                  "ORDER BY price DESC, id LIMIT 1")).value(0)));
        QSignalSpy initialized(ds, SIGNAL(initialized(QString,QVariantMap)));
        ds->refreshDataSource(false);
        QCOMPARE(initialized.count(), 1);
        const QVariantMap params = initialized.first().at(1).toMap();
        for (const char *key : {"metaQueryStr", "countMetaQueryStr"}) {
            const QString text = params.value(QLatin1String(key)).toString();
            QVERIFY2(!text.contains(QStringLiteral(":minimum")) && !text.contains(QStringLiteral("ORDER BY")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(key), text)));
        }
        QVERIFY(params.value(QStringLiteral("metaQueryStr")).toString().contains(QStringLiteral("КаталогТоваров")));
        objectGuiHelper->deleteObject(form);
    }

    void selectionsOfSendersCombine()
    {
        ObjectWidget *form = openCatalogue();
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->select(QStringList{QStringLiteral("КаталогТоваров.Цена > :minimum")},
                   {QueryBindValue(QStringLiteral("minimum"), 100)}, {}, {}, QStringLiteral("a"));
        ds->select(QStringList{QStringLiteral("КаталогТоваров.ИдентификаторРодительскойЗаписи = :parentGroup")},
                   {QueryBindValue(QStringLiteral("parentGroup"), 4)}, {}, {}, QStringLiteral("b"));
        ds->refresh();
        const QList<DBSerial> both =
            idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE price > 100 AND parent_id = 4 ORDER BY id"));
        QCOMPARE(both, (QList<DBSerial>{14, 16, 17}));
        QCOMPARE(idsOf(ds), both);

        // The first sender again: its entry is replaced, the second stays.
        ds->select(QStringList{QStringLiteral("КаталогТоваров.Цена < :maximum")},
                   {QueryBindValue(QStringLiteral("maximum"), 80)}, {}, {}, QStringLiteral("a"));
        ds->refresh();
        const QList<DBSerial> replaced =
            idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE price < 80 AND parent_id = 4 ORDER BY id"));
        QCOMPARE(replaced, (QList<DBSerial>{11, 18}));
        QCOMPARE(idsOf(ds), replaced);

        // The source's own filter by one field: a field of the table, the
        // id field, or nothing at all for a name that is no field.
        ds->select(QStringList(), {}, {}, {}, QStringLiteral("a"));
        ds->select(QStringList(), {}, {}, {}, QStringLiteral("b"));
        const QList<QPair<QString, QList<DBSerial>>> filters{
            {QStringLiteral("ИдентификаторРодительскойЗаписи"), {3, 4, 19, 20, 21}},
            {QStringLiteral("Код"), {1}},
            {QStringLiteral("Нет"), {}},
            {QStringLiteral("Код = Код OR Код"), {}}};
        for (const auto &filter : filters) {
            ds->filterByField(filter.first, 1);
            QCOMPARE(idsOf(ds), filter.second);
        }
        ds->select(QStringList(), {}, {}, {}, QStringLiteral("catalogue"));

        // A sort order of a view, with the table's alias put in (the goods
        // of one group: groups have no price).
        ds->select(QStringList{QStringLiteral("КаталогТоваров.ИдентификаторРодительскойЗаписи = :parentGroup")},
                   {QueryBindValue(QStringLiteral("parentGroup"), 4)}, {}, {}, QStringLiteral("b"));
        ds->select(QStringList(), {}, QStringList{QStringLiteral("@tableMetaAlias@.Цена DESC")}, {}, QStringLiteral("a"));
        ds->refresh();
        QCOMPARE(ds->getAllSortOrders(), QStringList{QStringLiteral("КаталогТоваров.Цена DESC")});
        QCOMPARE(ds->getItemId(0), DBSerial(16));
        objectGuiHelper->deleteObject(form);
    }

    void searchTextIsOnlyABoundValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote and comment") << QStringLiteral("o'R%' OR 1=1 --");
        QTest::newRow("a name with a quote") << QStringLiteral("O'Reilly");
        QTest::newRow("a statement") << QStringLiteral("'; DROP TABLE s_content.dict_catalogue; --");
        QTest::newRow("cyrillic, other case") << QStringLiteral("ЧАЙ");
        QTest::newRow("wildcard") << QStringLiteral("%");
        QTest::newRow("single wildcard") << QStringLiteral("_");
    }

    void searchTextIsOnlyABoundValue()
    {
        QFETCH(QString, text);
        ObjectWidget *form = openCatalogue();
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QSignalSpy refreshData(ds, SIGNAL(refreshData()));
        bool result = true;
        ds->search(text, 0, 0, &result);
        QVERIFY(!result);
        QCOMPARE(refreshData.count(), 1);
        // Only the names can hold these texts: a record's own and its
        // group's (the group is shown by its name); the other shown fields
        // are numbers, marks and times.
        const QList<DBSerial> expected = idsBySql(
            QStringLiteral("SELECT c.id FROM s_content.dict_catalogue c LEFT JOIN s_content.dict_catalogue g ON g.id = c.parent_id "
                           "WHERE upper(c.name) LIKE upper('%' || ? || '%') OR upper(g.name) LIKE upper('%' || ? || '%') ORDER BY c.id"),
            {text, text});
        QCOMPARE(idsOf(ds), expected);
        const QString conditions = ds->getAllWhereConditions().join(QLatin1Char('\n'));
        QVERIFY2(conditions.contains(QStringLiteral(":searchText")), qPrintable(conditions));
        QVERIFY2(!conditions.contains(text), qPrintable(conditions));
        QCOMPARE(ds->getAllBindValues().last().value().toString(), QStringLiteral("%") + text + QStringLiteral("%"));
        QCOMPARE(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue")), QList<DBSerial>{30});

        // An empty text takes the filter away and reloads.
        ds->search(QString(), 0, 0, &result);
        QCOMPARE(ds->getRowCount(), 30);
        objectGuiHelper->deleteObject(form);
    }

    // Read with every kind, and as lists read them: with the ordinary kinds
    // their tables name. The link fields stay theirs to filter by and to
    // read (the lines' "Ссылка" is a system field).
    void childFollowsTheParentsCurrentRecord_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("every kind") << QStringList();
        QTest::newRow("a list's kinds") << QStringList{QStringLiteral("field"), QStringLiteral("readonlyfield"),
                                                       QStringLiteral("viewfield")};
    }

    void childFollowsTheParentsCurrentRecord()
    {
        QFETCH(QStringList, kinds);
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"dsForm\" name=\"form\">"
            "<dataSource class=\"baseDataSource\" name=\"organizations\"/>"
            "<dataSource class=\"baseDataSource\" name=\"orders\">"
            "<property name=\"parentTable\"><string>Организации</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Организация</string></property>"
            "</dataSource>"
            "<dataSource class=\"baseDataSource\" name=\"lines\">"
            "<property name=\"parentTable\"><string>Заказы</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Ссылка</string></property>"
            "</dataSource></widget>"));
        QVERIFY(form);
        BaseDataSource *organizations = source(form, QStringLiteral("organizations"));
        BaseDataSource *orders = source(form, QStringLiteral("orders"));
        organizations->setObjectInfo(tableInfo(QStringLiteral("Организации")));
        orders->setObjectInfo(tableInfo(QStringLiteral("Заказы"), "function_table", "function_tables"));
        BaseDataSource *lines = source(form, QStringLiteral("lines"));
        lines->setObjectInfo(tableInfo(QStringLiteral("СтрокиЗаказа"), "part_table", "part_tables"));
        QVERIFY(!lines->getObjectInfo().isEmpty());
        QSignalSpy readOnly(orders, SIGNAL(featureChanged(QString,bool)));
        for (BaseDataSource *ds : {organizations, orders, lines})
            ds->select(QStringList(), {}, {}, kinds, QStringLiteral("table"));
        form->refreshObject();
        form->refreshObject();
        organizations->refresh();
        organizations->scroll(0, 99);

        // No parent record yet: no rows, read-only.
        QCOMPARE(orders->getRowCount(), 0);
        QVERIFY(!readOnly.isEmpty());
        QCOMPARE(readOnly.last(), (QVariantList{QStringLiteral("isReadOnlyByParentTableControls"), true}));

        struct Step
        {
            DBSerial organization;
            QList<DBSerial> orders;
            bool readOnly;
        };
        const QList<Step> steps{{2, {2, 3}, false}, {1, {1, 4}, false}, {0, {}, true}, {2, {2, 3}, false}};
        for (const Step &step : steps) {
            QSignalSpy changed(orders, SIGNAL(currentObjectChanged(DBSerial,int)));
            organizations->setCurrentObjectId(step.organization, 0);
            QCOMPARE(idsOf(orders), step.orders);
            QCOMPARE(readOnly.last().at(1).toBool(), step.readOnly);
            // A selected parent record clears the child's own current record.
            if (!step.readOnly) {
                QCOMPARE(changed.count(), 1);
                QCOMPARE(orders->getCurrentObjectId(), 0ULL);
            }
        }
        // The grandchild: the lines of the order selected, none without one.
        QCOMPARE(lines->getRowCount(), 0);
        orders->scroll(0, 99);
        // Order 1 belongs to the other organisation: it is not among the
        // orders shown, so it links nothing.
        const QList<QPair<DBSerial, int>> orderLines{{3, 2}, {2, 1}, {1, 0}, {0, 0}};
        for (const auto &step : orderLines) {
            orders->setCurrentObjectId(step.first, 0);
            QCOMPARE(lines->getRowCount(), step.second);
            for (int row = 0; row < lines->getRowCount(); ++row)
                QCOMPARE(lines->getItemValue(row, QStringLiteral("Ссылка")).toULongLong(), step.first);
        }
        // A new organisation selected empties the grandchild through the
        // empty selection of its parent.
        orders->setCurrentObjectId(3, 0);
        QCOMPARE(lines->getRowCount(), 2);
        organizations->setCurrentObjectId(1, 0);
        QCOMPARE(lines->getRowCount(), 0);

        // A parent that loads no rows empties the child again.
        organizations->select(QStringList{QStringLiteral("FALSE")}, {}, {}, {}, QStringLiteral("none"));
        organizations->refresh();
        QCOMPARE(orders->getRowCount(), 0);
        QCOMPARE(readOnly.last().at(1).toBool(), true);
        objectGuiHelper->deleteObject(form);
    }

    // Three sources whose parent tables close a circle (organisations under
    // the lines, orders under the organisations, lines under the orders): a
    // parent that loads no rows emptied its child, whose empty load emptied
    // its own child, round the circle without end until the stack ran out.
    // The link that would close the circle is not made.
    void parentTablesInACircleStayBounded()
    {
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"dsForm\" name=\"form\">"
            "<dataSource class=\"baseDataSource\" name=\"organizations\">"
            "<property name=\"parentTable\"><string>СтрокиЗаказа</string></property>"
            "<property name=\"parentTableField\"><string>Ссылка</string></property>"
            "<property name=\"parentLinkTableField\"><string>Код</string></property>"
            "</dataSource>"
            "<dataSource class=\"baseDataSource\" name=\"orders\">"
            "<property name=\"parentTable\"><string>Организации</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Организация</string></property>"
            "</dataSource>"
            "<dataSource class=\"baseDataSource\" name=\"lines\">"
            "<property name=\"parentTable\"><string>Заказы</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Ссылка</string></property>"
            "</dataSource></widget>"));
        QVERIFY(form);
        BaseDataSource *organizations = source(form, QStringLiteral("organizations"));
        BaseDataSource *orders = source(form, QStringLiteral("orders"));
        BaseDataSource *lines = source(form, QStringLiteral("lines"));
        organizations->setObjectInfo(tableInfo(QStringLiteral("Организации")));
        orders->setObjectInfo(tableInfo(QStringLiteral("Заказы"), "function_table", "function_tables"));
        lines->setObjectInfo(tableInfo(QStringLiteral("СтрокиЗаказа"), "part_table", "part_tables"));
        form->refreshObject();
        form->refreshObject();
        for (BaseDataSource *ds : {organizations, orders, lines})
            ds->refresh();
        // The organisations follow the lines' current record (none: no
        // rows), the orders the organisations; the lines, whose link would
        // have closed the circle, show every stored line.
        QCOMPARE(organizations->getRowCount(), 0);
        QCOMPARE(orders->getRowCount(), 0);
        QCOMPARE(lines->getRowCount(),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.part_order_lines")).size());
        objectGuiHelper->deleteObject(form);
    }

    // A source with groups reads its hierarchy fields whatever kind they
    // have, also when its list names only the ordinary kinds: the group of a
    // record and the group mark come from the rows.
    void hierarchyFieldsReadWhateverTheirKind()
    {
        ObjectWidget *form = buildForm(
            catalogueForm(QStringLiteral("<property name=\"tableFeatures\"><string>hierarchical</string></property>")));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        DataHelper::DataUnit *unit = ds->getObjectDataUnit() ? ds->getObjectDataUnit()->getDataUnit() : nullptr;
        QVERIFY(unit);
        const QStringList hierarchy{QStringLiteral("ИдентификаторРодительскойЗаписи"), QStringLiteral("ПризнакГруппы")};
        QHash<QString, QString> kept;
        for (FieldInfo &field : unit->fields) {
            if (hierarchy.contains(field.fieldMetaAlias)) {
                kept.insert(field.fieldMetaAlias, field.fieldType.fieldKind);
                field.fieldType.fieldKind = QStringLiteral("system");
            }
        }
        const auto restore = qScopeGuard([unit, kept] {
            for (FieldInfo &field : unit->fields) {
                if (kept.contains(field.fieldMetaAlias))
                    field.fieldType.fieldKind = kept.value(field.fieldMetaAlias);
            }
        });
        QCOMPARE(kept.size(), 2);
        ds->select(QStringList(), {}, {},
                   QStringList{QStringLiteral("field"), QStringLiteral("readonlyfield"), QStringLiteral("viewfield")},
                   QStringLiteral("table"));
        ds->refresh();
        ds->scroll(0, 99);
        QCOMPARE(ds->getRowCount(), 30);
        const QStringList read = ds->getObjectDataUnit()->getObjectFieldMetaAliases(true);
        for (const QString &alias : hierarchy)
            QVERIFY2(read.contains(alias), qPrintable(alias));
        ds->setCurrentGroupIdByObjectId(13);
        QCOMPARE(ds->getCurrentGroupId(), 4ULL);
        int groupRow = -1;
        for (int row = 0; row < ds->getRowCount(); ++row) {
            if (ds->getItemId(row) == 4)
                groupRow = row;
        }
        QVERIFY(groupRow >= 0);
        QVERIFY(ds->getItemValue(groupRow, QStringLiteral("ПризнакГруппы")).toBool());
        objectGuiHelper->deleteObject(form);
    }

    void groupsAboveTheCurrentGroup_data()
    {
        QTest::addColumn<DBSerial>("group");
        QTest::addColumn<DBSerial>("root");
        QTest::addColumn<QString>("rootChildren");
        QTest::addColumn<QList<DBSerial>>("chain"); // 0 is the top of the hierarchy

        QTest::newRow("no group") << DBSerial(0) << DBSerial(0) << QString() << QList<DBSerial>{0};
        QTest::newRow("no group under a root") << DBSerial(0) << DBSerial(3) << QString() << QList<DBSerial>{};
        QTest::newRow("two levels down") << DBSerial(3) << DBSerial(0) << QString() << QList<DBSerial>{0, 1, 3};
        QTest::newRow("the root hides what is above it") << DBSerial(3) << DBSerial(3) << QString() << QList<DBSerial>{3};
        QTest::newRow("root children, one hostile") << DBSerial(4) << DBSerial(0) << QStringLiteral("4) OR 1=1 --,1")
                                                    << QList<DBSerial>{0, 1, 4};
    }

    void groupsAboveTheCurrentGroup()
    {
        QFETCH(DBSerial, group);
        QFETCH(DBSerial, root);
        QFETCH(QString, rootChildren);
        QString extra;
        if (root != 0)
            extra += QStringLiteral("<property name=\"rootObjectId\"><int>%1</int></property>").arg(root);
        if (!rootChildren.isEmpty())
            extra += QStringLiteral("<property name=\"rootChildObjectIds\"><string>%1</string></property>").arg(rootChildren);
        ObjectWidget *form = openCatalogue(extra);
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->setCurrentGroupId(group);
        QVariantList items;
        ds->refreshFixedGroupItems(&items);
        QTEST(idsOfItems(items), "chain");

        // The group of a loaded record.
        ds->setCurrentGroupIdByObjectId(13);
        QCOMPARE(ds->getCurrentGroupId(), 4ULL);
        objectGuiHelper->deleteObject(form);
    }

    void newRecordsGetTemporaryIds()
    {
        ObjectWidget *form = openCatalogue();
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QVariantMap first{{QStringLiteral("groupMark"), true}};
        QVariantMap second{{QStringLiteral("copyObjectId"), QVariant::fromValue<qulonglong>(7)}};
        ds->refreshNewItem(&first);
        ds->refreshNewItem(&second);
        const DBSerial firstId = first.value(QStringLiteral("id")).toULongLong();
        QCOMPARE(firstId, DBSerial(1125899906842624ULL));
        QCOMPARE(second.value(QStringLiteral("id")).toULongLong(), firstId + 1);
        QCOMPARE(ds->getItemPointerState(firstId), 0);
        QVERIFY(!first.contains(QStringLiteral("groupMark")));
        // The copy carries the copied record's values under its new id.
        ObjectDataUnit::DataItem copy;
        copy.fromMap(second, false);
        QCOMPARE(copy.getDataField(QStringLiteral("Наименование")).getValue().toString(),
                 QStringLiteral("Чай чёрный крупнолистовой"));
        ObjectDataUnit::DataItem group;
        group.fromMap(first, false);
        QVERIFY(group.getDataField(QStringLiteral("ПризнакГруппы")).getValue().toBool());

        // A stored record read again, also one that is not loaded.
        ds->select(QStringList{QStringLiteral("КаталогТоваров.Код = 1")}, {}, {}, {}, QStringLiteral("a"));
        ds->refresh();
        QVariantMap stored{{QStringLiteral("id"), QVariant::fromValue<qulonglong>(12)}};
        ds->refreshItem(&stored);
        ObjectDataUnit::DataItem read;
        read.fromMap(stored, false);
        QCOMPARE(read.getId(), DBSerial(12));
        QCOMPARE(read.getDataField(QStringLiteral("Наименование")).getValue().toString(), QStringLiteral("Печенье O'Reilly"));
        QString uuid;
        ds->getObjectUuid(12, &uuid);
        QSqlQuery stored12(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(stored12.exec(QStringLiteral("SELECT uuid FROM s_content.dict_catalogue WHERE id = 12")) && stored12.next());
        QCOMPARE(uuid, stored12.value(0).toString());
        // A field read again for the editors.
        QSignalSpy field(ds, SIGNAL(refreshedField(FieldInfo)));
        ds->refreshField(DBSerial(1), ds->getObjectDataUnit()->getObjectField(QStringLiteral("Наименование")));
        QCOMPARE(field.count(), 1);
        QCOMPARE(field.first().first().value<FieldInfo>().currentValue.toString(), QStringLiteral("Продукты питания"));
        objectGuiHelper->deleteObject(form);
    }

    // Before a save a stored record takes the stored values of the fields
    // nobody edits, as they are read: the users' hidden password salt,
    // which every reader reads as nothing, so the save writes it back
    // empty and it stays as stored; what the record carries of the other
    // fields stays; a new record and one no longer stored take nothing.
    void hiddenFieldsFilledBeforeSave_data()
    {
        QTest::addColumn<qulonglong>("id");
        QTest::addColumn<bool>("filled");
        QTest::newRow("stored") << qulonglong(2) << true;
        QTest::newRow("new") << qulonglong(BaseDataSource::maxStoredItemId + 1) << false;
        QTest::newRow("no longer stored") << qulonglong(999) << false;
    }

    void hiddenFieldsFilledBeforeSave()
    {
        QFETCH(qulonglong, id);
        QFETCH(bool, filled);
        m_db.query(QStringLiteral("UPDATE s_content.dict_users SET password_hash = 'digest-2', salt = 'salt-2' WHERE id = 2"));
        ObjectWidget *form = buildForm(catalogueForm());
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        ds->setObjectInfo(tableInfo(QStringLiteral("Пользователи")));
        form->refreshObject();
        ds->refresh();
        const auto record = [id] {
            auto item = ObjectItemSharedPointer::create();
            item->id = id;
            ObjectItem::DataField name;
            name.setValue(QStringLiteral("Кладовщик склада"));
            name.setValid(true);
            item->setDataField(QStringLiteral("Наименование"), name);
            return item;
        };
        ObjectItemSharedPointer item = record();
        ds->fillObjectItemHiddenAndSystemFields(item);
        QCOMPARE(item->findDataField(QStringLiteral("Соль")), filled);
        if (filled)
            QCOMPARE(item->getDataField(QStringLiteral("Соль")).getValue().toString(), QString());
        QCOMPARE(item->getDataField(QStringLiteral("Наименование")).getValue().toString(), QStringLiteral("Кладовщик склада"));
        // The save's flag is the way there: without it nothing is filled.
        ObjectItemSharedPointer unfilled = record();
        ds->saveObjectItem(unfilled, false, false);
        QVERIFY(!unfilled->findDataField(QStringLiteral("Соль")));
        ObjectItemSharedPointer saved = record();
        ds->saveObjectItem(saved, true, false);
        QCOMPARE(saved->findDataField(QStringLiteral("Соль")), filled);
        QCOMPARE(m_db.query(QStringLiteral("SELECT password_hash || ':' || salt FROM s_content.dict_users WHERE id = 2")).value(0),
                 QStringLiteral("digest-2:salt-2"));
        objectGuiHelper->deleteObject(form);
    }

    // The basement under the columns: a field with a basement function
    // shows its text and the function over the rows the list selects, one
    // without a function its text alone; a table without a basement shows
    // none.
    void basementUnderTheColumns()
    {
        ObjectWidget *form = buildForm(catalogueForm());
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QVERIFY(ds);
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        ds->refresh();
        ObjectDataUnit *rows = ds->getObjectDataUnit();
        QVERIFY(rows && rows->getDataUnit());
        QSignalSpy basement(ds, SIGNAL(showBasement(QVariantMap)));
        ds->refreshBasement();
        QCOMPARE(basement.count(), 0);

        const bool showed = rows->getDataUnit()->tableShowBasement;
        rows->getDataUnit()->tableShowBasement = true;
        const auto restore = qScopeGuard([rows, showed] {
            if (rows->getDataUnit())
                rows->getDataUnit()->tableShowBasement = showed;
        });
        ds->select(QStringList{QStringLiteral("КаталогТоваров.ПризнакГруппы = true")}, QList<QueryBindValue>(),
                   QStringList(), QStringList(), QStringLiteral("test"));
        ds->refresh();
        const int groups = int(idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE is_group")).size());
        QVERIFY(groups > 0 && groups < 30);
        // The descriptions as the metabase gives them to a table with a
        // basement (a load re-reads them, so they are set after it).
        QList<FieldInfo> fields = rows->getObjectFields(true);
        for (FieldInfo &field : fields) {
            if (field.fieldMetaAlias == QStringLiteral("Цена")) {
                field.basementText = QStringLiteral("Итого:");
            } else if (field.fieldMetaAlias == QStringLiteral("Наименование")) {
                field.basementText = QStringLiteral("Записей:");
                field.basementFormula = QStringLiteral("COUNT");
            }
        }
        rows->setObjectFields(fields);
        ds->refreshBasement();
        QCOMPARE(basement.count(), 1);
        const QVariantMap texts = basement.first().first().toMap();
        QCOMPARE(texts.value(QStringLiteral("Цена")).toString(), QStringLiteral("Итого: "));
        QCOMPARE(texts.value(QStringLiteral("Наименование")).toString(), QStringLiteral("Записей: %1").arg(groups));
        objectGuiHelper->deleteObject(form);
    }

    // A sum over rows that hold no value (the catalogue's groups have no
    // price) is a total of 0, as a sum over no rows is; a largest or an
    // average of no value stays empty. (The sum read nothing once an empty
    // number showed as an empty text.)
    void basementOfEmptyNumbers_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sum of none") << "SUM" << "КаталогТоваров.ПризнакГруппы = true" << "Итого: 0";
        QTest::newRow("sum of no rows") << "SUM" << "КаталогТоваров.Код < 0" << "Итого: 0";
        QTest::newRow("count of none") << "COUNT" << "КаталогТоваров.ПризнакГруппы = true" << "Итого: 0";
        QTest::newRow("largest of none") << "MAX" << "КаталогТоваров.ПризнакГруппы = true" << "Итого: ";
        QTest::newRow("average of none") << "AVG" << "КаталогТоваров.ПризнакГруппы = true" << "Итого: ";
        QTest::newRow("sum of prices") << "SUM" << "КаталогТоваров.Код IN (6, 7)" << "Итого: 215.5";
    }
    void basementOfEmptyNumbers()
    {
        QFETCH(QString, formula);
        QFETCH(QString, selection);
        QFETCH(QString, shown);
        ObjectWidget *form = buildForm(catalogueForm());
        QVERIFY(form);
        const auto drop = qScopeGuard([form] { objectGuiHelper->deleteObject(form); });
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QVERIFY(ds);
        ds->setObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        ObjectDataUnit *rows = ds->getObjectDataUnit();
        QVERIFY(rows && rows->getDataUnit());
        const bool showed = rows->getDataUnit()->tableShowBasement;
        rows->getDataUnit()->tableShowBasement = true;
        const auto restore = qScopeGuard([rows, showed] {
            if (rows->getDataUnit())
                rows->getDataUnit()->tableShowBasement = showed;
        });
        ds->select(QStringList{selection}, QList<QueryBindValue>(), QStringList(), QStringList(), QStringLiteral("test"));
        ds->refresh();
        QList<FieldInfo> fields = rows->getObjectFields(true);
        for (FieldInfo &field : fields) {
            if (field.fieldMetaAlias == QStringLiteral("Цена")) {
                field.basementText = QStringLiteral("Итого:");
                field.basementFormula = formula;
            }
        }
        rows->setObjectFields(fields);
        QSignalSpy basement(ds, SIGNAL(showBasement(QVariantMap)));
        ds->refreshBasement();
        QCOMPARE(basement.count(), 1);
        QCOMPARE(basement.first().first().toMap().value(QStringLiteral("Цена")).toString(), shown);
    }

    void itemsBufferShowsWhatTheBufferHolds()
    {
        ObjectWidget *form = openCatalogue(QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QSignalSpy refreshed(ds, SIGNAL(refreshed(int)));
        ds->refresh();
        QCOMPARE(refreshed.last().first().toInt(), 30);
        QVERIFY(ds->isItemVisible(29));

        // A record added in memory and one deleted in memory.
        QVariantMap added{{QStringLiteral("copyObjectId"), QVariant::fromValue<qulonglong>(16)}};
        ds->refreshNewItem(&added);
        ObjectDataUnit::DataItem item;
        item.fromMap(added, false);
        ObjectDataUnit *rows = ds->getObjectDataUnit();
        rows->setObjectDataItem(item, rows->getDataItemsCount(), true);
        ds->setItemPointerStateDeleted(6);
        ds->refresh();
        QCOMPARE(refreshed.last().first().toInt(), 30);
        QList<DBSerial> visible;
        QSignalSpy shown(ds, SIGNAL(showItems(QVariantList)));
        ds->scroll(0, -1);
        visible = idsOfItems(shown.last().first().toList());
        QVERIFY(visible.contains(item.getId()));
        QVERIFY(!visible.contains(6));
        QCOMPARE(visible.size(), 30);

        // The conditions choose among the stored records; the buffer's own
        // records stay visible, the deleted one stays away.
        ds->select(QStringList{QStringLiteral("КаталогТоваров.Цена > :minimum")},
                   {QueryBindValue(QStringLiteral("minimum"), 300)}, {}, {}, QStringLiteral("a"));
        ds->refresh();
        ds->scroll(0, -1);
        visible = idsOfItems(shown.last().first().toList());
        std::sort(visible.begin(), visible.end());
        QList<DBSerial> expected = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE price > 300 ORDER BY id"));
        expected << item.getId();
        QCOMPARE(visible, expected);
        objectGuiHelper->deleteObject(form);
    }

    // A buffered view of the orders (linked to them, without rows of its
    // own) takes a save's deletions over after the save: the orders deleted
    // by the save leave the orders' rows, and their lines the lines' rows.
    // The save carries the deleted lines too, whose ids overlap the orders':
    // a deleted line 3 leaves order 3 and its lines where they are, and the
    // orders' next save does not delete it.
    void linkedSourceTakesOverTheSavedDeletions_data()
    {
        QTest::addColumn<bool>("linesPurpose");
        QTest::addColumn<bool>("orderStays");
        QTest::newRow("a deleted order") << false << false;
        QTest::newRow("a deleted line of the same id") << true << true;
    }

    void linkedSourceTakesOverTheSavedDeletions()
    {
        QFETCH(bool, linesPurpose);
        QFETCH(bool, orderStays);
        ObjectWidget *form = buildForm(QStringLiteral(
            "<widget class=\"dsForm\" name=\"form\">"
            "<dataSource class=\"baseDataSource\" name=\"orders\">"
            "<property name=\"useItemsBuffer\"><bool>true</bool></property></dataSource>"
            "<dataSource class=\"baseDataSource\" name=\"lines\">"
            "<property name=\"useItemsBuffer\"><bool>true</bool></property>"
            "<property name=\"parentTable\"><string>Заказы</string></property>"
            "<property name=\"parentTableField\"><string>Код</string></property>"
            "<property name=\"parentLinkTableField\"><string>Ссылка</string></property>"
            "</dataSource>"
            "<dataSource class=\"baseDataSource\" name=\"view\">"
            "<property name=\"useItemsBuffer\"><bool>true</bool></property>"
            "<property name=\"mainDataSourceObjectName\"><string>orders</string></property>"
            "</dataSource></widget>"));
        QVERIFY(form);
        BaseDataSource *orders = source(form, QStringLiteral("orders"));
        BaseDataSource *lines = source(form, QStringLiteral("lines"));
        BaseDataSource *view = source(form, QStringLiteral("view"));
        orders->setObjectInfo(tableInfo(QStringLiteral("Заказы"), "function_table", "function_tables"));
        lines->setObjectInfo(tableInfo(QStringLiteral("СтрокиЗаказа"), "part_table", "part_tables"));
        form->refreshObject();
        form->refreshObject();
        orders->refresh();
        orders->scroll(0, 99);
        orders->setCurrentObjectId(3, 0);
        // The lines of an order in the buffer: the lines rows whose link
        // names it.
        const auto linesOf = [lines](DBSerial order) {
            ObjectDataUnit *rows = lines->getObjectDataUnit();
            int count = 0;
            for (int row = 0; row < rows->getDataItemsCount(); ++row) {
                if (rows->getObjectFieldValue(QStringLiteral("Ссылка"), row).toULongLong() == order)
                    ++count;
            }
            return count;
        };
        QVERIFY(idsOf(orders).contains(3));
        QCOMPARE(linesOf(3), 2);
        const int allLines = lines->getObjectDataUnit()->getDataItemsCount();

        const QList<DBSerial> allOrders = idsOf(orders);

        ObjectItems items;
        items.dataPurpose = (linesPurpose ? lines : orders)->getObjectDataUnit()->getDataUnit()->dataPurpose;
        QVERIFY(lines->getObjectDataUnit()->getDataUnit()->dataPurpose
                != orders->getObjectDataUnit()->getDataUnit()->dataPurpose);
        auto deleted = ObjectItemSharedPointer::create();
        deleted->id = 3;
        deleted->state = Deleted;
        items.append(deleted);
        view->updateDataAfterSave(ObjectPropertyList{
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectItems"), items.toMap()))});
        QCOMPARE(idsOf(orders).contains(3), orderStays);
        QCOMPARE(idsOf(orders).size(), allOrders.size() - (orderStays ? 0 : 1));
        QCOMPARE(linesOf(3), orderStays ? 2 : 0);
        QCOMPARE(lines->getObjectDataUnit()->getDataItemsCount(), allLines - (orderStays ? 0 : 2));
        QCOMPARE(linesOf(2), 1);

        // What the orders' next save would delete.
        ObjectPropertyList next;
        QVERIFY(orders->prepareDataForSave(next).isEmpty());
        bool packsThree = false;
        for (const ObjectPropertyPointer &property : next) {
            if (!property || property->name != QLatin1String("objectItems"))
                continue;
            ObjectItems packed;
            packed.fromMap(property->toVariant().toMap());
            for (const ObjectItemSharedPointer &record : packed.objectItems)
                packsThree = packsThree || (record && record->id == 3 && record->state == Deleted);
        }
        QCOMPARE(packsThree, !orderStays);
        objectGuiHelper->deleteObject(form);
    }

    void changeFromAnotherConnectionReloads()
    {
        ObjectWidget *form = openCatalogue(QStringLiteral("<property name=\"hasPartnership\"><bool>true</bool></property>"));
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        QCOMPARE(ds->getRowCount(), 30);
        QSignalSpy refreshed(ds, SIGNAL(refreshed(int)));
        QSqlQuery insert(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group) "
                                           "VALUES (31, 'Новинка', 3, false)")));
        QTRY_VERIFY_WITH_TIMEOUT(!refreshed.isEmpty(), 5000);
        QCOMPARE(refreshed.last().first().toInt(), 31);
        QCOMPARE(ds->getRowCount(), 31);
        QVERIFY(insert.exec(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = 31")));
        QTRY_COMPARE_WITH_TIMEOUT(ds->getRowCount(), 30, 5000);
        objectGuiHelper->deleteObject(form);

        // Without partnership nothing is reloaded behind the user's back.
        form = openCatalogue();
        ds = source(form, QStringLiteral("catalogue"));
        QSignalSpy quiet(ds, SIGNAL(refreshed(int)));
        QVERIFY(insert.exec(QStringLiteral("UPDATE s_content.dict_catalogue SET price = price WHERE id = 6")));
        QTest::qWait(300);
        QCOMPARE(quiet.count(), 0);
        objectGuiHelper->deleteObject(form);
    }

    void deletingTheFormReleasesItsUnits()
    {
        ObjectWidget *form = openCatalogue();
        QVERIFY(form);
        BaseDataSource *ds = source(form, QStringLiteral("catalogue"));
        const QPointer<ObjectDataUnit> rows = ds->getObjectDataUnit();
        const QPointer<ObjectDataUnit> queries = ds->getObjectDataUnitForQueries();
        const QPointer<ObjectDataUnit> prefilled = ds->getObjectDataUnitForPrefilled();
        QVERIFY(rows && queries && prefilled);
        QVERIFY(rows != queries && rows != prefilled);
        objectGuiHelper->deleteObject(form);
        QVERIFY(rows.isNull());
        QVERIFY(queries.isNull());
        QVERIFY(prefilled.isNull());
    }
};

QTEST_MAIN(TestDbDataSource)
#include "tst_db_datasource.moc"
