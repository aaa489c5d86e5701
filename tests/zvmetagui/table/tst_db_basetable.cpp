// The table component on the demo database: the organisations dictionary
// filled with 10,000 rows shows its count and, read to the end page by page,
// gives every id once in the order PostgreSQL gives (a sort key with ties
// and NULLs); header sorting and a cell filter change the query and the
// rows; frozen columns stay in place while the table scrolls sideways.
#include "formtestutil.h"

#include "bizlogictestenv.h"

#include "datasource/basedatasource.h"
#include "objectdatatestenv.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "dbutils.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// 10,000 organisations more: the names hold ties (50 values), the INN
// (unique) holds NULLs.
const char fixtureSql[] = R"sql(
INSERT INTO s_content.dict_organizations (id, name, inn)
SELECT g, 'Организация ' || (g % 50),
       CASE WHEN g % 7 = 0 THEN NULL ELSE lpad(g::text, 10, '0') END
FROM generate_series(10, 10009) AS g;
SELECT setval('s_content.dict_organizations_id_seq', 10009);
)sql";

const char secondConnection[] = "tableSecond";

QList<DBSerial> idsBySql(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
    QList<DBSerial> ids;
    if (!query.exec(sql)) {
        qWarning() << "query failed" << query.lastError().text();
        return ids;
    }
    while (query.next())
        ids << query.value(0).toULongLong();
    return ids;
}

int columnOf(const BaseTableModel *model, const QString &alias)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->columnAlias(c) == alias)
            return c;
    }
    return -1;
}

QList<DBSerial> idsOfModel(const BaseTableModel *model)
{
    QList<DBSerial> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(BaseTableModel::IdRole).toULongLong();
    return ids;
}

} // namespace

class TestDbBaseTable : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // A table component built from a template, its data source on the
    // organisations, loaded.
    using TableHandle = std::unique_ptr<BaseTable, void (*)(BaseTable *)>;

    static void releaseTable(BaseTable *table)
    {
        if (table)
            objectGuiHelper->deleteObject(table);
    }

    // Deleted the way the form layer deletes its forms.
    TableHandle openOrganizations(BaseDataSource **source)
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseTable\" name=\"table\">"
                           "<dataSource class=\"baseDataSource\" name=\"organizations\"/></widget>"));
        TableHandle table(qobject_cast<BaseTable *>(form), &releaseTable);
        auto *ds = table ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("organizations")))
                         : nullptr;
        if (!ds)
            return TableHandle(nullptr, &releaseTable);
        ds->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("Организации"),
                                                         ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                         ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
        form->refreshObject();
        table->setDataSource(ds);
        ds->refresh();
        *source = ds;
        return table;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        // The demo database with the administrator, the business logic
        // ready to save rows.
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId, false), qPrintable(error));
        if (zvformtest::initFormGlobals(0x00ff0000)) {
            createObjectGuiHelper();
            if (!styleHelper)
                new StyleHelper();
            objectGuiHelper->preInit();
            objectGuiHelper->init();
        }
        QVERIFY2(zvtest::openPlainConnection(m_db, QLatin1String(secondConnection), &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(QLatin1String(secondConnection));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Reading every row pages through the whole dictionary: the count comes
    // first, each id once, in the order of the same ORDER BY in SQL.
    void pagesThroughTheDictionary()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        const QList<DBSerial> all = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY id"));
        QCOMPARE(all.size(), 10002);
        QCOMPARE(model->rowCount(), all.size());
        QVERIFY(model->columnCount() >= 2);
        QCOMPARE(idsOfModel(model), all);

        // Sorted by the INN (ties and NULLs): the data source's query now
        // orders by it, and reading to the end still gives every id once.
        const int innColumn = columnOf(model, QStringLiteral("ИНН"));
        QVERIFY(innColumn >= 0);
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        const struct {
            int column;
            const char *field;
            Qt::SortOrder order;
        } sorts[] = {{innColumn, "inn", Qt::AscendingOrder},
                     {innColumn, "inn", Qt::DescendingOrder},
                     {nameCol, "name", Qt::AscendingOrder},
                     {nameCol, "name", Qt::DescendingOrder}};
        for (const auto &sorted : sorts) {
            model->sort(sorted.column, sorted.order);
            QVERIFY(ds->getAllSortOrders().join(QLatin1Char(' ')).contains(model->columnAlias(sorted.column)));
            QCOMPARE(model->rowCount(), all.size());
            const QList<DBSerial> seen = idsOfModel(model);
            QCOMPARE(QSet<DBSerial>(seen.begin(), seen.end()).size(), all.size());
            const QString direction = sorted.order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
            // The record code breaks ties in the direction of the first key.
            QCOMPARE(seen, idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY %1 %2, id %2")
                                        .arg(QLatin1String(sorted.field), direction)));
        }

        // The cells equal the stored rows, at the end too.
        model->sort(innColumn, Qt::DescendingOrder);
        QSqlQuery last(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(last.exec(QStringLiteral("SELECT name FROM s_content.dict_organizations ORDER BY inn DESC, id DESC")));
        for (int row = 0; last.next(); ++row) {
            if (row % 997 == 0 || row == all.size() - 1)
                QCOMPARE(model->index(row, nameCol).data().toString(), last.value(0).toString());
        }

        // Ctrl+click adds a second key after the first.
        model->addSortColumn(nameCol, Qt::AscendingOrder);
        QCOMPARE(model->sortOrders().size(), 2);
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY inn DESC, name, id DESC")));

        // The viewport after jumping to the end.
        table.view()->resize(640, 360);
        table.view()->show();
        table.view()->scrollToBottom();
        QCoreApplication::processEvents();
        zvformtest::savePng(table.view(), QStringLiteral("basetable-end"));
    }

    // A filter by the current cell's value keeps only the rows with it and
    // says so; a second filter on the INN narrows it; clearing brings the
    // rows back.
    void filtersByTheCurrentValue()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        const int innColumn = columnOf(model, QStringLiteral("ИНН"));
        QVERIFY(innColumn >= 0);
        QSignalSpy features(ds, &BaseDataSource::featureChanged);
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        // Row of id 17: the name "Организация 17".
        const int row = idsOfModel(model).indexOf(17);
        QVERIFY(row >= 0);
        table.view()->setCurrentIndex(model->index(row, nameCol));
        table.filterByCurrentValue();
        const QList<DBSerial> expected = idsBySql(
            QStringLiteral("SELECT id FROM s_content.dict_organizations WHERE name = 'Организация 17' ORDER BY id"));
        QCOMPARE(expected.size(), 200);
        QCOMPARE(idsOfModel(model), expected);
        QVERIFY(model->haveFilters());
        QCOMPARE(features.count(), 1);
        QCOMPARE(features.first().at(0).toString(), QStringLiteral("haveFilters"));
        QCOMPARE(features.first().at(1).toBool(), true);
        QVERIFY(ds->getAllWhereConditions().join(QLatin1Char(' ')).contains(QStringLiteral("Наименование")));

        // A value that would end the statement is only a bound value.
        model->filterByValue(innColumn, QStringLiteral("1'; DROP TABLE s_content.dict_organizations; --"));
        QCOMPARE(model->rowCount(), 0);
        table.clearFilters();
        QCOMPARE(model->rowCount(), 10002);
        QCOMPARE(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0), DBSerial(10002));
    }

    // Direct edit: Enter saves the row, a required field left empty blocks
    // the save and marks the cell, Escape drops the edit.
    void directEditCommitsOnEnter()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(500, 300);
        view->show();
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        const int row = idsOfModel(model).indexOf(21);
        QVERIFY(row >= 0);
        const QModelIndex cell = model->index(row, nameCol);
        const auto storedName = [] {
            QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
            query.exec(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = 21"));
            return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
        };
        const QString before = storedName();
        const auto typeInto = [view, &cell](const QString &text, Qt::Key key) {
            view->setCurrentIndex(cell);
            view->edit(cell);
            auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
            QVERIFY(editor);
            editor->selectAll();
            if (text.isEmpty())
                QTest::keyClick(editor, Qt::Key_Delete);
            else
                editor->insert(text);
            QTest::keyClick(editor, key);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };

        // A required field left empty: nothing saved, the cell marked.
        QSignalSpy invalidSpy(model, &BaseTableModel::invalidNecessaryFields);
        typeInto(QString(), Qt::Key_Return);
        QCOMPARE(storedName(), before);
        QCOMPARE(invalidSpy.count(), 1);
        QCOMPARE(model->invalidFields(), QStringList{QStringLiteral("Наименование")});
        QCOMPARE(cell.data(BaseTableModel::ValidRole).toBool(), false);
        view->selectionModel()->clearSelection();
        zvformtest::savePng(view, QStringLiteral("basetable-directedit-invalid"));

        // Escape drops the edit: the row shows the stored value again.
        typeInto(QStringLiteral("Брошенная правка"), Qt::Key_Escape);
        model->revert();
        QCOMPARE(model->editedRow(), -1);
        QCOMPARE(cell.data().toString(), before);
        QCOMPARE(cell.data(BaseTableModel::ValidRole).toBool(), true);

        // Enter with a value saves the row to the database.
        QSignalSpy saved(model, &BaseTableModel::rowSaved);
        typeInto(QStringLiteral("Новая организация"), Qt::Key_Return);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(storedName(), QStringLiteral("Новая организация"));
        QCOMPARE(cell.data().toString(), QStringLiteral("Новая организация"));
        QCOMPARE(model->editedRow(), -1);
        zvformtest::savePng(view, QStringLiteral("basetable-directedit"));

        // The mode off: cells are read-only again; on again: editing saves.
        table.tableFeaturesChanged(QStringList(), 0);
        QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        typeInto(QStringLiteral("Снова правка"), Qt::Key_Return);
        QCOMPARE(saved.count(), 2);
        QCOMPARE(storedName(), QStringLiteral("Снова правка"));
    }

    // Frozen columns: one extra view however often the count is set, its
    // place fixed while the main view scrolls sideways, its rows following
    // the vertical scroll.
    void frozenColumnsStayInPlace()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableView *view = table.view();
        view->resize(300, 300);
        for (int c = 0; c < table.model()->columnCount(); ++c)
            view->setColumnWidth(c, 200);
        view->show();
        table.setFrozenColumnCount(1);
        table.setFrozenColumnCount(1);
        QCOMPARE(view->findChildren<QTableView *>(QStringLiteral("frozenColumnsView")).size(), 1);
        QTableView *frozen = view->frozenView();
        QVERIFY(frozen);
        QVERIFY(!frozen->isColumnHidden(0));
        QVERIFY(frozen->isColumnHidden(1));
        const QRect before = frozen->geometry();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QVERIFY(view->horizontalScrollBar()->value() > 0);
        QCOMPARE(frozen->geometry(), before);
        view->verticalScrollBar()->setValue(500);
        QCOMPARE(frozen->verticalScrollBar()->value(), 500);
        // The selection is one for both views.
        QCOMPARE(frozen->selectionModel(), view->selectionModel());
        view->setColumnWidth(0, 120);
        QCOMPARE(frozen->columnWidth(0), 120);
        QCoreApplication::processEvents();
        zvformtest::savePng(view, QStringLiteral("basetable-frozen"));

        table.setFrozenColumnCount(0);
        QCoreApplication::processEvents();
        QVERIFY(!view->frozenView());
    }
};

QTEST_MAIN(TestDbBaseTable)
#include "tst_db_basetable.moc"
