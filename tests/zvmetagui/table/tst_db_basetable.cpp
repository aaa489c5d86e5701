// The table component on the demo database: the organisations dictionary
// filled with 10,000 rows shows its count and, read to the end page by page,
// gives every id once in the order PostgreSQL gives (a sort key with ties
// and NULLs); header sorting and a cell filter change the query and the
// rows; frozen columns stay in place while the table scrolls sideways.
#include "formtestutil.h"

#include "bizlogictestenv.h"

#include "datasource/basedatasource.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "datahelper.h"
#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "fieldshelper/fieldshelper.h"
#include "guihelper.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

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
INSERT INTO s_content.dict_suppliers (id, name, inn, rating, committed, note) VALUES
  (9001, 'Северный поставщик', '7700000001', 5, true, 'Надёжный'),
  (9002, 'Южный поставщик', '7700000002', 3, false, 'Сроки срывает'),
  (9003, 'Западный поставщик', NULL, 4, false, NULL);
)sql";

const char secondConnection[] = "tableSecond";

QList<DBSerial> idsBySql(const QString &sql)
{
    return zvformtest::idsBySql(QLatin1String(secondConnection), sql);
}

int columnOf(const BaseTableModel *model, const QString &alias)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->columnAlias(c) == alias)
            return c;
    }
    return -1;
}

QStringList columnAliases(const BaseTableModel *model)
{
    QStringList aliases;
    for (int c = 0; c < model->columnCount(); ++c)
        aliases << model->columnAlias(c);
    return aliases;
}

QStringList aliasesOf(const QList<FieldInfo> &fields)
{
    QStringList aliases;
    for (const FieldInfo &field : fields)
        aliases << field.fieldMetaAlias;
    return aliases;
}

// The kind of a table's user setting as a map (0 widths, 1 order, 2 the
// displayed fields).
QVariantMap storedSetting(const QString &name, int kind)
{
    return systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(name, kind));
}

// The line a field editor is typed into.
QLineEdit *lineOf(FieldEdit *fieldEdit)
{
    if (auto *line = qobject_cast<QLineEdit *>(fieldEdit->focusWidget()))
        return line;
    QWidget *widget = fieldEdit->widget();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line;
    return widget ? widget->findChild<QLineEdit *>() : nullptr;
}

// Receives the addresses a click on a link cell would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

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

    // The text typed into the field editor of a cell, as typing puts it
    // there: the row is opened in place from the table first (unless a row
    // is open already). The editor's line edit goes to line; a test that
    // failed on the way has none.
    static void typeInCell(BaseTable &table, const QModelIndex &cell, const QString &text, QLineEdit **line)
    {
        *line = nullptr;
        BaseTableView *view = table.view();
        if (!table.isInDirectEditing()) {
            view->setFocus();
            view->setCurrentIndex(cell);
            QTest::keyClick(view, Qt::Key_Return);
        }
        QVERIFY(table.isInDirectEditing());
        FieldEdit *fieldEdit = table.fieldDelegate()->getFieldEdit(cell);
        QVERIFY(fieldEdit);
        auto *edit = qobject_cast<QLineEdit *>(fieldEdit->focusWidget());
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            edit->del();
        else
            edit->insert(text);
        *line = edit;
    }

    // Deleted the way the form layer deletes its forms.
    TableHandle openOrganizations(BaseDataSource **source)
    {
        return openDictionary(QStringLiteral("Организации"), source);
    }

    // A GUI helper for one test, as the program has it; the other tests
    // here go without one.
    static auto withGuiHelper()
    {
        const bool own = !guiHelper;
        if (own)
            guiHelper = new GuiHelper();
        return qScopeGuard([own] {
            if (own) {
                // The table's widgets go first.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                delete guiHelper;
                guiHelper = nullptr;
            }
        });
    }

    TableHandle openDictionary(const QString &alias, BaseDataSource **source,
                               const QString &tableProperties = QString(),
                               const QString &kind = QStringLiteral("dict_table"),
                               const QString &kinds = QStringLiteral("dict_tables"))
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseTable\" name=\"table\">%1"
                           "<dataSource class=\"baseDataSource\" name=\"organizations\"/></widget>")
                .arg(tableProperties));
        TableHandle table(qobject_cast<BaseTable *>(form), &releaseTable);
        auto *ds = table ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("organizations")))
                         : nullptr;
        if (!ds)
            return TableHandle(nullptr, &releaseTable);
        ds->setObjectInfo(objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(kind),
                                                         ObjectHelper::ObjectInfo(kinds)));
        form->refreshObject();
        table->setDataSource(ds);
        ds->refresh();
        *source = ds;
        return table;
    }

    // The suppliers' "ИНН" made a hidden field for the caller's scope, the
    // kind a list does not read (a user's salt, the demo's one hidden
    // field, is a secret that nobody reads, which no list may filter by).
    std::function<void()> hideSuppliersInn()
    {
        BaseDataSource *ds = nullptr;
        DataHelper::DataUnit *suppliers = nullptr;
        {
            const TableHandle first = openDictionary(QStringLiteral("Поставщики"), &ds);
            if (!first)
                return {};
            suppliers = dataHelper->getDataUnit(ds->getDataPurpose());
        }
        if (!suppliers)
            return {};
        for (FieldInfo &field : suppliers->fields)
            if (field.fieldMetaAlias == QStringLiteral("ИНН")) {
                const FieldType ownType = field.fieldType;
                field.fieldType.fieldKind = QStringLiteral("hidden");
                return [suppliers, ownType] {
                    for (FieldInfo &restored : suppliers->fields)
                        if (restored.fieldMetaAlias == QStringLiteral("ИНН"))
                            restored.fieldType = ownType;
                };
            }
        return {};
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
            // An empty INN is the least; the record code breaks ties in the
            // direction of the first key.
            const QString nulls = sorted.order == Qt::AscendingOrder ? QStringLiteral("NULLS FIRST")
                                                                     : QStringLiteral("NULLS LAST");
            QCOMPARE(seen, idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY %1 %2 %3, id %2")
                                        .arg(QLatin1String(sorted.field), direction, nulls)));
        }

        // Keyset paging, read to the end in the growing windows of a
        // sequential reader: every id once, in the order of SQL.
        ds->getObjectDataUnit()->setNeedUseWhereInsteadOfOffset(true);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model->sort(innColumn, order);
            const QString direction = order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
            const QString nulls = order == Qt::AscendingOrder ? QStringLiteral("NULLS FIRST") : QStringLiteral("NULLS LAST");
            QCOMPARE(idsOfModel(model), idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations "
                                                                "ORDER BY inn %1 %2, id %1")
                                                     .arg(direction, nulls)));
        }
        ds->getObjectDataUnit()->setNeedUseWhereInsteadOfOffset(false);

        // The cells equal the stored rows, at the end too.
        model->sort(innColumn, Qt::DescendingOrder);
        QSqlQuery last(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(last.exec(QStringLiteral("SELECT name FROM s_content.dict_organizations ORDER BY inn DESC NULLS LAST, id DESC")));
        for (int row = 0; last.next(); ++row) {
            if (row % 997 == 0 || row == all.size() - 1)
                QCOMPARE(model->index(row, nameCol).data().toString(), last.value(0).toString());
        }

        // Ctrl+click adds a second key after the first.
        model->addSortColumn(nameCol, Qt::AscendingOrder);
        QCOMPARE(model->sortOrders().size(), 2);
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY inn DESC NULLS LAST, name, id DESC")));

        // The viewport after jumping to the end.
        table.view()->resize(640, 360);
        table.view()->show();
        table.view()->scrollToBottom();
        QCoreApplication::processEvents();
        zvformtest::savePng(table.view(), QStringLiteral("basetable-end"));
    }

    void pageHandlerThatClosesTheTable_data()
    {
        QTest::addColumn<bool>("reloads");
        QTest::newRow("closes the form") << false;
        QTest::newRow("reloads the list") << true;
    }

    // A cell of a row not read yet reads its page, and the table tells of
    // the rows shown (itemsShowed) from inside the read: a receiver (a
    // form's script) that closes the form, or reloads the list, ends the
    // read there, the cell answering nothing. Before, the read went on in
    // the freed model (run under valgrind for the freed reads).
    void pageHandlerThatClosesTheTable()
    {
        QFETCH(bool, reloads);
        BaseDataSource *ds = nullptr;
        TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        QPointer<BaseTable> table = opened.get();
        const QPointer<BaseTableModel> model = table->model();
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0 && model->rowCount() > 5000);
        int told = 0;
        QObject context;
        const auto handle = [&](int, int) {
            if (told++ > 0)
                return;
            if (reloads) {
                ds->refresh();
                return;
            }
            objectGuiHelper->deleteObject(opened.release());
        };
        connect(table, &BaseTable::itemsShowed, &context, handle);
        const QVariant cell = model->index(5000, nameCol).data();
        QCOMPARE(told, 1);
        if (!reloads) {
            QVERIFY(!table);
            QVERIFY(!model);
            QVERIFY(!cell.isValid());
            return;
        }
        // Reloaded: the rows read afresh.
        QVERIFY(model);
        const QList<DBSerial> all = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY id"));
        QCOMPARE(model->rowCount(), all.size());
        QCOMPARE(model->index(5000, 0).data(BaseTableModel::IdRole).toULongLong(), all.at(5000));
    }

    // A filter by the current cell's value keeps only the rows with it and
    // says so; it is the user's filter of the fields helper (kept for him),
    // not a condition of the model's own; a bound filter of the model on
    // the INN narrows it; clearing takes both away and brings the rows back.
    void filtersByTheCurrentValue()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        const int innColumn = columnOf(model, QStringLiteral("ИНН"));
        QVERIFY(innColumn >= 0);
        QSignalSpy features(&table, &BaseTable::featureChanged);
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
        QVERIFY(!model->haveFilters());
        QVERIFY(table.getFieldsHelper() && table.getFieldsHelper()->haveEditableFilters());
        QList<bool> announced;
        for (const QList<QVariant> &feature : qAsConst(features))
            if (feature.at(0).toString() == QLatin1String("haveFilters"))
                announced << feature.at(1).toBool();
        QCOMPARE(announced.value(announced.size() - 1, false), true);
        QVERIFY(ds->getAllWhereConditions().join(QLatin1Char(' ')).contains(QStringLiteral("Наименование")));

        // A value that would end the statement is only a bound value.
        model->filterByValue(innColumn, QStringLiteral("1'; DROP TABLE s_content.dict_organizations; --"));
        QCOMPARE(model->rowCount(), 0);
        table.clearFilters();
        QVERIFY(!table.getFieldsHelper()->haveEditableFilters());
        QCOMPARE(model->rowCount(), 10002);
        QCOMPARE(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0), DBSerial(10002));
    }

    // Direct edit with the field editors: Enter opens the row and, in an
    // editor, commits it; a required field left empty keeps the row open,
    // saves nothing and marks the editor; Escape drops the edit; the mode
    // switched off and on again still edits with field editors; Insert adds
    // a row that Enter inserts and Escape drops.
    void directEditCommitsOnEnter()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        zvbizlogictest::MessageRecorder messages;
        view->resize(640, 300);
        view->show();
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        QVERIFY(table.fieldDelegate());
        QCOMPARE(view->itemDelegate(), static_cast<QAbstractItemDelegate *>(table.fieldDelegate()));
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        const int row = idsOfModel(model).indexOf(21);
        QVERIFY(row >= 0);
        const QModelIndex cell = model->index(row, nameCol);
        const auto storedName = [](DBSerial id) {
            QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
            query.exec(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = %1").arg(id));
            return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
        };
        const QString before = storedName(21);
        // The row opens from the table; the text goes into the name's field
        // editor as typing puts it there, then the key.
        const auto editName = [&](int editedRow, const QString &text, Qt::Key key) {
            QLineEdit *line = nullptr;
            typeInCell(table, model->index(editedRow, nameCol), text, &line);
            QVERIFY(line);
            QTest::keyClick(line, key);
            QCoreApplication::processEvents();
        };

        // Open: only the edited row can be chosen.
        view->setFocus();
        view->setCurrentIndex(cell);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(table.isInDirectEditing());
        QCOMPARE(model->editingRow(), row);
        QCOMPARE(model->flags(model->index(row == 0 ? 1 : 0, 0)), Qt::NoItemFlags);
        QCOMPARE(model->index(row == 0 ? 1 : 0, 0).data(BaseTableModel::ItemFlagsRole), QVariant(0));
        QCOMPARE(model->index(row, 0).data(BaseTableModel::ItemFlagsRole).toInt(), int(model->flags(model->index(row, 0))));
        QVERIFY(table.fieldDelegate()->getFieldEdits().size() >= 2);

        // A required field left empty: nothing saved, the row stays open,
        // the editor is marked, the user is told.
        messages.errors.clear();
        editName(row, QString(), Qt::Key_Return);
        QVERIFY(table.isInDirectEditing());
        QCOMPARE(storedName(21), before);
        QVERIFY(table.lastCommitError().contains(QStringLiteral("Не заполнены обязательные поля")));
        QCOMPARE(messages.errors.size(), 1);
        FieldEdit *nameEdit = table.fieldDelegate()->getFieldEdit(cell);
        QVERIFY(nameEdit && nameEdit->widget() && nameEdit->widget()->graphicsEffect());
        zvformtest::savePng(view, QStringLiteral("basetable-directedit-invalid"));

        // Escape drops the edit: the row shows the stored value again.
        editName(row, QStringLiteral("Брошенная правка"), Qt::Key_Escape);
        QVERIFY(!table.isInDirectEditing());
        QCOMPARE(model->editedRow(), -1);
        QCOMPARE(cell.data().toString(), before);
        QCOMPARE(storedName(21), before);

        // Enter with a value saves the row to the database.
        QSignalSpy saved(model, &BaseTableModel::rowSaved);
        editName(row, QStringLiteral("Новая организация"), Qt::Key_Return);
        QVERIFY(!table.isInDirectEditing());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(storedName(21), QStringLiteral("Новая организация"));
        QCOMPARE(cell.data().toString(), QStringLiteral("Новая организация"));
        // Only the edited cell was written: the INN left alone stays NULL.
        QCOMPARE(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE id = 21 AND inn IS NULL"))
                     .value(0),
                 DBSerial(1));
        QCOMPARE(model->editedRow(), -1);
        zvformtest::savePng(view, QStringLiteral("basetable-directedit"));

        // The mode off: the plain delegate, Enter opens nothing; on again:
        // the field editors are back and the edit is saved.
        // (The features read the rows again by the list's name order: the
        // renamed record is found by its id.)
        table.tableFeaturesChanged(QStringList(), 0);
        const QModelIndex renamed = model->index(idsOfModel(model).indexOf(21), nameCol);
        QVERIFY(renamed.isValid());
        QVERIFY(!(model->flags(renamed) & Qt::ItemIsEditable));
        QVERIFY(view->itemDelegate() != static_cast<QAbstractItemDelegate *>(table.fieldDelegate()));
        view->setCurrentIndex(renamed);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(!table.isInDirectEditing());
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        QCOMPARE(view->itemDelegate(), static_cast<QAbstractItemDelegate *>(table.fieldDelegate()));
        editName(idsOfModel(model).indexOf(21), QStringLiteral("Снова правка"), Qt::Key_Return);
        QCOMPARE(saved.count(), 2);
        QCOMPARE(storedName(21), QStringLiteral("Снова правка"));

        // Insert adds a row with a temporary id; Escape drops it.
        const int rows = model->rowCount();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Insert);
        QCOMPARE(model->rowCount(), rows + 1);
        QVERIFY(BaseDataSource::isTemporaryId(model->rowId(rows)));
        QCOMPARE(model->editingRow(), rows);
        editName(rows, QStringLiteral("Не нужна"), Qt::Key_Escape);
        QCOMPARE(model->rowCount(), rows);
        QVERIFY(!table.isInDirectEditing());

        // Added and committed: the record is in PostgreSQL, the row in the
        // table and current.
        QTest::keyClick(view, Qt::Key_Insert);
        editName(rows, QStringLiteral("Добавленная организация"), Qt::Key_Return);
        QVERIFY(!table.isInDirectEditing());
        const QList<DBSerial> added =
            idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations WHERE name = 'Добавленная организация'"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(model->rowCount(), rows + 1);
        QCOMPARE(model->rowId(view->currentIndex().row()), added.first());
        QCOMPARE(view->currentIndex().data().toString().isEmpty(), false);
    }

    // A record of a hierarchical dictionary edited in place stays in the
    // group it is stored in: not moved to the root by a list that shows no
    // group, nor back into the list's group after another session moved it
    // meanwhile.
    void directEditKeepsTheRecordsGroup_data()
    {
        QTest::addColumn<DBSerial>("listGroup");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("isGroup");
        QTest::newRow("no group chosen") << DBSerial(0) << QString() << false;
        QTest::newRow("moved by another session") << DBSerial(2)
                                                  << QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = 4 "
                                                                    "WHERE id = %1")
                                                  << false;
        QTest::newRow("a group") << DBSerial(0) << QString() << true;
    }

    void directEditKeepsTheRecordsGroup()
    {
        QFETCH(DBSerial, listGroup);
        QFETCH(QString, meanwhile);
        QFETCH(bool, isGroup);
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY2(sql.exec(QStringLiteral("INSERT INTO s_content.dict_catalogue (name, is_group, parent_id, serial_number) "
                                         "VALUES ('Запись в группе', %2, %1, 9) RETURNING id")
                              .arg(listGroup == 0 ? 3 : listGroup)
                              .arg(isGroup ? QStringLiteral("true") : QStringLiteral("false"))) &&
                     sql.next(),
                 qPrintable(sql.lastError().text()));
        const DBSerial record = sql.value(0).toULongLong();
        const auto cleanup = qScopeGuard([record] {
            QSqlQuery(QSqlDatabase::database(QLatin1String(secondConnection)))
                .exec(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(record));
        });
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("КаталогТоваров"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        ds->setCurrentGroupId(listGroup);
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(640, 300);
        view->show();
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        const int row = idsOfModel(model).indexOf(record);
        QVERIFY(row >= 0);
        const QString expectedGroup = meanwhile.isEmpty() ? QStringLiteral("3") : QStringLiteral("4");
        QLineEdit *line = nullptr;
        typeInCell(table, model->index(row, nameCol), QStringLiteral("Новое имя записи"), &line);
        QVERIFY(line);
        if (!meanwhile.isEmpty())
            QVERIFY2(sql.exec(meanwhile.arg(record)), qPrintable(sql.lastError().text()));
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY2(sql.exec(QStringLiteral("SELECT name, coalesce(parent_id::text, 'NULL'), is_group FROM s_content.dict_catalogue "
                                         "WHERE id = %1")
                              .arg(record)) &&
                     sql.next(),
                 qPrintable(sql.lastError().text()));
        QCOMPARE(sql.value(0).toString(), QStringLiteral("Новое имя записи"));
        QCOMPARE(sql.value(1).toString(), expectedGroup);
        QCOMPARE(sql.value(2).toBool(), isGroup);
    }

    // Another session changes the field being edited in place after the
    // list was read: the save does not put the user's value over it without
    // a word. The row shows what is stored now and the user is told; a
    // second try, on what is stored, saves. A change of another field of
    // the record does not stop the save.
    void directEditKeepsAnotherSessionsChange()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        zvbizlogictest::MessageRecorder messages;
        view->resize(640, 300);
        view->show();
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        const int nameCol = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameCol >= 0);
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        const auto stored = [&sql](const char *column) {
            sql.exec(QStringLiteral("SELECT coalesce(%1, 'NULL') FROM s_content.dict_organizations WHERE id = 22")
                         .arg(QLatin1String(column)));
            return sql.next() ? sql.value(0).toString() : QStringLiteral("<none>");
        };
        const QString innBefore = stored("inn");
        const auto typeName = [&](const QString &text, const std::function<void()> &meanwhile) {
            const int row = idsOfModel(model).indexOf(22);
            QVERIFY(row >= 0);
            QLineEdit *line = nullptr;
            typeInCell(table, model->index(row, nameCol), text, &line);
            QVERIFY(line);
            meanwhile();
            QTest::keyClick(line, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // The same field changed meanwhile: refused, told, the row shows it.
        typeName(QStringLiteral("Мой вариант"), [&] {
            QVERIFY(sql.exec(QStringLiteral(
                "UPDATE s_content.dict_organizations SET name = 'Чужой вариант' WHERE id = 22")));
        });
        QCOMPARE(stored("name"), QStringLiteral("Чужой вариант"));
        QCOMPARE(messages.errors.size(), 1);
        QVERIFY2(messages.errors.first().contains(QString::fromUtf8("изменена")), qPrintable(messages.errors.first()));
        QCOMPARE(model->index(idsOfModel(model).indexOf(22), nameCol).data().toString(), QStringLiteral("Чужой вариант"));
        // Again, on what is stored now: saved.
        typeName(QStringLiteral("Мой вариант"), [] {});
        QCOMPARE(stored("name"), QStringLiteral("Мой вариант"));
        // Another field changed meanwhile: both kept.
        typeName(QStringLiteral("Третий вариант"), [&] {
            QVERIFY(sql.exec(QStringLiteral("UPDATE s_content.dict_organizations SET inn = '7701' WHERE id = 22")));
        });
        QCOMPARE(stored("name"), QStringLiteral("Третий вариант"));
        QCOMPARE(stored("inn"), QStringLiteral("7701"));
        QCOMPARE(messages.errors.size(), 1);
        sql.exec(QStringLiteral("UPDATE s_content.dict_organizations SET name = 'Организация 22', inn = %1 WHERE id = 22")
                     .arg(innBefore == QLatin1String("NULL") ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(innBefore)));
    }

    // A cell whose editor holds a text that is no value (a date that no
    // calendar has, a name that no organisation has) is not written, though
    // the field may stay empty: the row stays open on the text, the user is
    // told which field and why, nothing reaches the database. Written on,
    // the cell kept the value held before and the commit passed for a save.
    void badCellTextKeepsTheRowOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("the 31st of February")
            << "Дата" << "31.02.2026" << "Поле «Дата»: «31.02.2026» — нет такой даты";
        QTest::newRow("an organisation nobody has")
            << "Организация" << "Нет такой фирмы"
            << "Поле «Организация»: нет записи «Нет такой фирмы»; выберите запись из списка";
    }

    void badCellTextKeepsTheRowOpen()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        // The date editor's line comes from the GUI helper, as in the program;
        // the other tests here go without one.
        const auto dropGuiHelper = withGuiHelper();
        // The order as the demo has it for the next case, whatever this one did.
        const auto restoreOrder = qScopeGuard([] {
            QSqlQuery restore(QSqlDatabase::database(QLatin1String(secondConnection)));
            restore.exec(QStringLiteral("UPDATE s_content.func_orders SET order_date = DATE '2026-01-15', "
                                        "number = 'З-0001', organization = 1 WHERE id = 1"));
        });
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Заказы"), &ds, QString(),
                                                  QStringLiteral("function_table"), QStringLiteral("function_tables"));
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        zvbizlogictest::MessageRecorder messages;
        view->resize(800, 300);
        view->show();
        // The order's date and organisation, required in the demo, may stay
        // empty here (a required one is refused as not filled already).
        QList<QPair<QString, bool>> keptNecessary;
        const auto restoreNecessary = qScopeGuard([&] {
            for (const auto &kept : qAsConst(keptNecessary))
                dataHelper->fieldsCache[kept.first].necessaryField = kept.second;
        });
        // In place from here (the features read the rows again).
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        ObjectDataUnit *unit = ds->getObjectDataUnit();
        QVERIFY(unit);
        for (const QString &alias : {QStringLiteral("Дата"), QStringLiteral("Организация")}) {
            FieldInfo info = unit->getObjectField(alias);
            QCOMPARE(info.fieldMetaAlias, alias);
            info.necessaryField = false;
            unit->setObjectField(info);
            const QString key = dataHelper->getFieldKey(info);
            QVERIFY(dataHelper->fieldsCache.contains(key));
            keptNecessary.append(qMakePair(key, dataHelper->fieldsCache.value(key).necessaryField));
            dataHelper->fieldsCache[key].necessaryField = false;
        }
        model->reset();
        const int row = idsOfModel(model).indexOf(1);
        const int column = columnOf(model, field);
        const int dateColumn = columnOf(model, QStringLiteral("Дата"));
        QVERIFY(row >= 0 && column >= 0 && dateColumn >= 0);
        QVERIFY(!model->fields().at(column).necessaryField);
        const QString stored = QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE id = 1 "
                                              "AND order_date = DATE '%1' AND organization = 1");
        QCOMPARE(idsBySql(stored.arg(QStringLiteral("2026-01-15"))).value(0), DBSerial(1));
        const QString shownBefore = model->index(row, column).data().toString();

        // The row opens; the text goes into the cell's editor as typed,
        // then the key.
        const auto type = [&](int edited, const QString &text, Qt::Key key) {
            if (!table.isInDirectEditing())
                table.editRow(row);
            QVERIFY(table.isInDirectEditing());
            FieldEdit *fieldEdit = table.fieldDelegate()->getFieldEdit(model->index(row, edited));
            QVERIFY(fieldEdit);
            QLineEdit *line = lineOf(fieldEdit);
            QVERIFY(line);
            line->setFocus();
            fieldEdit->setFocusIn(Qt::TabFocusReason);
            line->selectAll();
            line->insert(text);
            QTest::keyClick(line, key);
            QCoreApplication::processEvents();
        };

        messages.errors.clear();
        type(column, typed, Qt::Key_Return);
        QVERIFY2(table.isInDirectEditing(), "the commit passed over the bad text");
        QCOMPARE(messages.errors.size(), 1);
        QVERIFY2(messages.errors.first().contains(hint), qPrintable(messages.errors.first()));
        QVERIFY2(table.lastCommitError().contains(hint), qPrintable(table.lastCommitError()));
        FieldEdit *fieldEdit = table.fieldDelegate()->getFieldEdit(model->index(row, column));
        QVERIFY(fieldEdit);
        QLineEdit *line = lineOf(fieldEdit);
        QVERIFY(line);
        QCOMPARE(line->text(), typed);
        QCOMPARE(model->editedRow(), -1);
        QCOMPARE(idsBySql(stored.arg(QStringLiteral("2026-01-15"))).value(0), DBSerial(1));

        // Escape drops the text: the stored value is shown again.
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!table.isInDirectEditing());
        QCOMPARE(model->index(row, column).data().toString(), shownBefore);
        QCOMPARE(idsBySql(stored.arg(QStringLiteral("2026-01-15"))).value(0), DBSerial(1));

        // A real date is written as before (with a number: an order's save
        // asks for one among the fields it is given).
        messages.errors.clear();
        const int numberColumn = columnOf(model, QStringLiteral("Номер"));
        QVERIFY(numberColumn >= 0);
        type(numberColumn, QStringLiteral("З-0002"), Qt::Key_Tab);
        type(dateColumn, QStringLiteral("28.02.2026"), Qt::Key_Return);
        QVERIFY2(!table.isInDirectEditing(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
        QCOMPARE(idsBySql(stored.arg(QStringLiteral("2026-02-28"))).value(0), DBSerial(1));
        QCOMPARE(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE id = 1 AND number = 'З-0002'"))
                     .value(0),
                 DBSerial(1));
    }

    // The user's sort outlives the table: a header click is saved and the
    // next opening starts with it. The setup procedures work on the fields
    // helper and call refreshTable(): saved sorts and filters then change
    // the query and the rows.
    void sortKeptForTheUser()
    {
        BaseDataSource *ds = nullptr;
        int innColumn = -1;
        {
            const TableHandle opened = openOrganizations(&ds);
            QVERIFY(opened);
            BaseTableModel *model = opened->model();
            QVERIFY(opened->getFieldsHelper());
            innColumn = columnOf(model, QStringLiteral("ИНН"));
            QVERIFY(innColumn >= 0);
            // Click, click again: descending.
            emit opened->view()->horizontalHeader()->sectionClicked(innColumn);
            emit opened->view()->horizontalHeader()->sectionClicked(innColumn);
            QCOMPARE(model->sortColumns().value(0), qMakePair(innColumn, Qt::DescendingOrder));
        }
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        QCOMPARE(model->sortColumns().value(0), qMakePair(innColumn, Qt::DescendingOrder));
        QVERIFY(ds->getAllSortOrders().join(QLatin1Char(' ')).contains(QStringLiteral("ИНН DESC")));
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY inn DESC NULLS LAST, id DESC")));

        // What the sort setup does: the sorts saved in the fields helper,
        // then the table's refresh.
        FieldsHelper *helper = table.getFieldsHelper();
        helper->saveSorts(QVariantList{QVariantMap{{QStringLiteral("fieldMetaAlias"), QStringLiteral("Наименование")},
                                                   {QStringLiteral("sortOrder"), QStringLiteral("ASC")}}});
        table.refreshTable();
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY name, id")));

        // The filter setup: a filter saved in the fields helper keeps its
        // rows and says so; removed, every row is back.
        QSignalSpy filtered(&table, &BaseTable::haveFilters);
        const int helperName = helper->getFieldIndex(QStringLiteral("Наименование"));
        QVERIFY(helperName >= 0);
        QVERIFY(helper->addCurrentFilter(helperName, QStringLiteral("Организация 17"), QVariant(),
                                         QStringLiteral("Организация 17")));
        table.refreshTable();
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral(
                     "SELECT id FROM s_content.dict_organizations WHERE name = 'Организация 17' ORDER BY name, id")));
        QCOMPARE(filtered.last().at(0).toBool(), true);
        helper->removeFilters(true);
        table.refreshTable();
        QCOMPARE(filtered.last().at(0).toBool(), false);
        QCOMPARE(model->rowCount(),
                 int(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0)));

        // The setup procedures are application objects the platform does
        // not hold: opening one changes nothing.
        const QList<DBSerial> before = idsOfModel(model);
        table.onSetupSortFields();
        table.onSetupFilter();
        table.onSetupFields();
        QCOMPARE(idsOfModel(model), before);
    }

    // A list the user never sorted goes by its data unit's default sort
    // (the view field) once the features arrive, and stays so through a
    // refresh; a sort of the user's own is left as it is.
    void defaultSortsWhenTheUserHasNone_data()
    {
        QTest::addColumn<QVariantList>("saved");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("mark");
        QTest::newRow("no sort of the user's") << QVariantList() << "name, id" << "Наименование";
        QTest::newRow("the user's own") << QVariantList{QVariantMap{{"fieldMetaAlias", "ИНН"}, {"sortOrder", "DESC NULLS LAST"}}}
                                        << "inn DESC NULLS LAST, id DESC" << "ИНН";
    }

    void defaultSortsWhenTheUserHasNone()
    {
        QFETCH(QVariantList, saved);
        QFETCH(QString, order);
        QFETCH(QString, mark);
        BaseDataSource *ds = nullptr;
        {
            const TableHandle opened = openOrganizations(&ds);
            QVERIFY(opened && opened->getFieldsHelper());
            opened->getFieldsHelper()->saveSorts(saved);
        }
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened && opened->getFieldsHelper());
        auto reset = qScopeGuard([&opened] { opened->getFieldsHelper()->saveSorts(QVariantList()); });
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        table.tableFeaturesChanged(QStringList(), 0);
        const QList<DBSerial> expected =
            idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY %1").arg(order));
        QCOMPARE(idsOfModel(model), expected);
        const int markColumn = columnOf(model, mark);
        QCOMPARE(table.view()->horizontalHeader()->sortIndicatorSection(), markColumn);
        table.refreshTable();
        QCOMPARE(idsOfModel(model), expected);
        // Nothing of it is stored for the user: his settings are as before.
        QCOMPARE(storedSetting(table.getFieldsHelper()->getSetting(), 3).value(QStringLiteral("sortSettings")).toList().size(),
                 saved.size());
    }

    // Without in-place editing both views draw through one link delegate:
    // a link cell is a link and a click opens its address; the field
    // delegate takes both views while rows are edited in place.
    void linkCellsOpenOnAClick_data()
    {
        // The link column in the main view, or among the frozen columns.
        QTest::addColumn<bool>("linkFrozen");
        QTest::newRow("main view") << false;
        QTest::newRow("frozen view") << true;
    }
    void linkCellsOpenOnAClick()
    {
        QFETCH(bool, linkFrozen);
        // With the program's GUI helper, which gives the link its text.
        const auto dropGuiHelper = withGuiHelper();
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("ПодключенияКСерверам"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(800, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const int site = columnOf(model, QStringLiteral("Сайт"));
        QVERIFY(site >= 1);
        const int frozenCount = linkFrozen ? site + 1 : 1;
        table.tableFeaturesChanged(QStringList(), frozenCount);
        QVERIFY(view->frozenView());
        QTableView *siteView = view->viewOfColumn(site);
        QCOMPARE(siteView == view->frozenView(), linkFrozen);
        HierarchicalDelegate *links = table.linkDelegate();
        QVERIFY(links);
        QCOMPARE(view->itemDelegate(), static_cast<QAbstractItemDelegate *>(links));
        QCOMPARE(view->frozenView()->itemDelegate(), static_cast<QAbstractItemDelegate *>(links));

        const QModelIndex cell = model->index(0, site);
        QVERIFY(HierarchicalDelegate::isLinkCell(cell));
        // The delegate draws the link; the cell itself has no text to draw
        // under it. Its name for the accessibility bus and its tool tip are
        // the link's text.
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString());
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Сайт обмена"));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("Сайт обмена"));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        siteView->scrollTo(cell);
        QTest::mouseClick(siteView->viewport(), Qt::LeftButton, Qt::NoModifier, siteView->visualRect(cell).center());
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
        zvformtest::savePng(view, linkFrozen ? QStringLiteral("basetable-link-cell-frozen") : QStringLiteral("basetable-link-cell"));

        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, frozenCount);
        QCOMPARE(view->itemDelegate(), static_cast<QAbstractItemDelegate *>(table.fieldDelegate()));
        QCOMPARE(view->frozenView()->itemDelegate(), static_cast<QAbstractItemDelegate *>(table.fieldDelegate()));
        table.tableFeaturesChanged(QStringList(), frozenCount);
        QCOMPARE(table.linkDelegate(), links);
        QCOMPARE(view->itemDelegate(), static_cast<QAbstractItemDelegate *>(links));
        QCOMPARE(view->frozenView()->itemDelegate(), static_cast<QAbstractItemDelegate *>(links));
    }

    // The modes the table features give, each rendered: the edit mode by
    // its rule, frozen columns, numbered captions, no sorting, rows chosen
    // one or several at a time, a row open for direct edit; the suppliers'
    // fields in their groups under a header of two levels.
    void tableModes_data()
    {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<int>("frozen");
        QTest::addColumn<QString>("editMode");
        QTest::addColumn<QString>("png");
        QTest::newRow("plain") << QStringList() << 0 << "formedit" << "basetable-mode-plain";
        QTest::newRow("frozen") << QStringList() << 1 << "formedit" << "basetable-mode-frozen";
        QTest::newRow("embedded") << QStringList{"embeddedformedit", "formeditrestricted"} << 0
                                  << "embeddedformedit" << "basetable-mode-embedded";
        QTest::newRow("embedded alone") << QStringList{"embeddedformedit"} << 0 << "formedit" << QString();
        QTest::newRow("direct wins") << QStringList{"directedit", "embeddedformedit", "formeditrestricted"} << 1
                                     << "directedit" << "basetable-mode-directedit";
        QTest::newRow("numbers, no sort") << QStringList{"shownumbers", "nosort"} << 0 << "formedit"
                                          << "basetable-mode-numbers";
    }

    void tableModes()
    {
        QFETCH(QStringList, features);
        QFETCH(int, frozen);
        QFETCH(QString, editMode);
        QFETCH(QString, png);
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        QVERIFY(model->rowCount() > 0);
        view->resize(640, 200);
        view->show();
        table.tableFeaturesChanged(features, frozen);
        QCOMPARE(table.getEditMode(), editMode);
        QCOMPARE(view->frozenColumnCount(), frozen);

        // The header: the columns follow the groups of the fields (the
        // default display): "Реквизиты" over the name and the INN, "Оценка"
        // over the rating and the note, then the committed flag alone; leaf
        // n stands over column n.
        HierarchicalHeaderModel *cells = model->headerCells();
        QStringList top;
        for (int c = 0; c < cells->columnCount(); ++c) {
            QStandardItem *item = cells->item(0, c);
            QVERIFY(item);
            top << (item->columnCount() > 0 ? QStringLiteral("%1:%2").arg(item->text()).arg(item->columnCount())
                                            : item->text());
        }
        const QString committed = model->headerData(columnOf(model, QStringLiteral("Зафиксирован")), Qt::Horizontal).toString();
        QCOMPARE(top, (QStringList{QStringLiteral("Реквизиты:2"), QStringLiteral("Оценка:2"), committed}));
        QCOMPARE(columnAliases(model),
                 (QStringList{QStringLiteral("Наименование"), QStringLiteral("ИНН"), QStringLiteral("Рейтинг"),
                              QStringLiteral("Примечание"), QStringLiteral("Зафиксирован")}));
        auto *header = qobject_cast<HierarchicalHeaderView *>(view->horizontalHeader());
        QVERIFY(header);
        // Groups span their fields: the columns stay where they are.
        QVERIFY(!header->sectionsMovable());
        QCOMPARE(header->headerModel(), static_cast<QAbstractItemModel *>(cells));
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(header->leafIndex(c).data(FieldsHeaderRoles::FieldMetaAliasRole).toString(), model->columnAlias(c));

        const int nameColumn = columnOf(model, QStringLiteral("Наименование"));
        if (features.contains(QStringLiteral("shownumbers")))
            QCOMPARE(model->headerData(nameColumn, Qt::Horizontal).toString(),
                     QStringLiteral("%1. Наименование").arg(nameColumn + 1));
        if (features.contains(QStringLiteral("nosort"))) {
            // The list keeps its default sort; a click changes nothing.
            const auto sorted = model->sortColumns();
            emit view->horizontalHeader()->sectionClicked(nameColumn);
            emit view->horizontalHeader()->sectionClicked(nameColumn);
            QCOMPARE(model->sortColumns(), sorted);
        }

        // One row at a time, several with multi-selection, one again in
        // the selection mode.
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        table.setShowMultiSelectionMode(true);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        if (view->frozenView())
            QCOMPARE(view->frozenView()->selectionMode(), QAbstractItemView::ExtendedSelection);
        for (int row = 0; row < qMin(2, model->rowCount()); ++row)
            view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (features.contains(QStringLiteral("directedit"))) {
            view->setCurrentIndex(model->index(0, nameColumn));
            table.editRow(0);
            QVERIFY(table.isInDirectEditing());
        }
        QCoreApplication::processEvents();
        if (!png.isEmpty())
            zvformtest::savePng(view, png);
        if (table.isInDirectEditing())
            QVERIFY(table.commitAllRows(false, false, false));
        table.setSelectionMode(true);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // The current row and the selection reach the form through the
    // table's signals and features: a new row gives cellSelected, then
    // currentItemChanged, with "isItemCommited" from the row's committed
    // mark; a move within the row gives cellSelected alone; with multiple
    // selection the ids of the chosen rows and "isMultySelected" while more
    // than one is chosen. An edit in a buffered line reports the form's
    // change; an editor asking for the focus makes its cell current.
    void currentRowAndSelectionSignals()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(640, 200);
        view->show();
        const auto rowOf = [model](DBSerial id) {
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->rowId(row) == id)
                    return row;
            return -1;
        };
        const int committedRow = rowOf(9001), openRow = rowOf(9002), thirdRow = rowOf(9003);
        QVERIFY(committedRow >= 0 && openRow >= 0 && thirdRow >= 0);
        QMap<QString, bool> features;
        connect(&table, &BaseTable::featureChanged, this,
                [&features](QString name, bool value) { features.insert(name, value); });
        QSignalSpy cells(&table, &BaseTable::cellSelected);
        QSignalSpy currents(&table, &BaseTable::currentItemChanged);
        QSignalSpy selections(&table, &BaseTable::selectedItemChanged);
        QSignalSpy chosen(&table, &BaseTable::itemsSelected);
        const struct
        {
            int row;
            int column;
            DBSerial id;
            bool committed;
            int currentChanges;
        } moves[] = {{openRow, 0, 9002, false, 1},
                     {committedRow, 0, 9001, true, 2},
                     // Within the row: the cell only, no new current row.
                     {committedRow, 1, 9001, true, 2},
                     {thirdRow, 1, 9003, false, 3}};
        for (const auto &move : moves) {
            const int before = cells.size();
            view->setCurrentIndex(model->index(move.row, move.column));
            QCOMPARE(cells.size(), before + 1);
            QCOMPARE(cells.last().at(0).value<DBSerial>(), move.id);
            QCOMPARE(cells.last().at(1).toInt(), move.column);
            QCOMPARE(currents.size(), move.currentChanges);
            QCOMPARE(features.value(QStringLiteral("isItemSelected")), true);
            QCOMPARE(features.value(QStringLiteral("isItemCommited")), move.committed);
        }
        QVERIFY(selections.size() > 0);
        // One row at a time: no list of chosen rows.
        QCOMPARE(chosen.size(), 0);
        QVERIFY(!features.contains(QStringLiteral("isMultySelected")));

        table.setShowMultiSelectionMode(true);
        const auto choose = [&](const QList<int> &rows) {
            QItemSelection selection;
            for (int row : rows)
                selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
            view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        };
        choose({committedRow, openRow});
        QVERIFY(chosen.size() > 0);
        QList<DBSerial> both{9001, 9002};
        if (openRow < committedRow)
            both = {9002, 9001};
        QCOMPARE(chosen.last().first().value<QList<DBSerial>>(), both);
        QCOMPARE(features.value(QStringLiteral("isMultySelected")), true);
        choose({thirdRow});
        QCOMPARE(chosen.last().first().value<QList<DBSerial>>(), QList<DBSerial>{9003});
        QCOMPARE(features.value(QStringLiteral("isMultySelected")), false);

        // The delegate's reports: a change of a buffered line marks the
        // form changed (not without the buffer); a focus request makes the
        // editor's cell current.
        QSignalSpy changed(&table, &BaseTable::setDataChanged);
        table.fieldEditChanged(true);
        QCOMPARE(changed.size(), 0);
        table.tableFeaturesChanged({QStringLiteral("useitemsbuffer")}, 0);
        table.fieldEditChanged(true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().toBool(), true);
        table.fieldEditNeedFocus(model->index(openRow, 2), true);
        QCOMPARE(view->currentIndex(), model->index(openRow, 2));
        QVERIFY(view->selectionModel()->isRowSelected(openRow, QModelIndex()));
        zvformtest::savePng(view, QStringLiteral("basetable-signals"));
    }

    // Long and multi-line texts are cut in the cell (the first line, at
    // most 200 characters, "..."), whole in the edit role and the tool tip;
    // time stamps show in the program's format.
    // An empty number is an empty cell, not 0 (the goods' group has no
    // price, nor has one of its goods), and sorts below every number:
    // first going up, last going down, as the header's sort keys say.
    void emptyNumberShowsNoText()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) "
                                            "VALUES (9101, 'Без цены', 1, NULL, false)"),
                             &error),
                 qPrintable(error));
        const auto dropRow = qScopeGuard([this] { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 9101")); });
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Номенклатура"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        const int price = columnOf(model, QStringLiteral("Цена"));
        QVERIFY(price >= 0);
        const auto shown = [model, price] {
            QStringList texts;
            for (int row = 0; row < model->rowCount(); ++row)
                texts << QStringLiteral("%1:%2").arg(model->rowId(row)).arg(model->index(row, price).data().toString());
            return texts.join(QLatin1Char(' '));
        };
        table.setSorts(price, false, QStringLiteral("DESC"), 0);
        QCOMPARE(shown(), QStringLiteral("3:450 2:120.5 9101: 1:"));
        table.setSorts(price, false, QStringLiteral("ASC"), 0);
        QCOMPARE(shown(), QStringLiteral("1: 9101: 2:120.5 3:450"));
    }

    void cellTextsCutAndDatesFormatted()
    {
        QString error;
        const QString longNote = QString(300, QLatin1Char('x'));
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.dict_suppliers SET note = CASE id "
                                            "WHEN 9001 THEN '%1' WHEN 9002 THEN E'Первая строка\\nвторая строка' "
                                            "ELSE note END WHERE id IN (9001, 9002)")
                                 .arg(longNote),
                             &error),
                 qPrintable(error));
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTableModel *model = opened->model();
        const int note = columnOf(model, QStringLiteral("Примечание"));
        QVERIFY2(note >= 0, "the suppliers' note column");
        QMap<DBSerial, int> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows.insert(model->rowId(row), row);
        const struct
        {
            DBSerial id;
            QString shown;
            QString whole;
        } cases[] = {{9001, QString(200, QLatin1Char('x')) + QStringLiteral("..."), longNote},
                     {9002, QStringLiteral("Первая строка..."), QStringLiteral("Первая строка\nвторая строка")},
                     {9003, QString(), QString()}};
        for (const auto &c : cases) {
            const QModelIndex cell = model->index(rows.value(c.id), note);
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), c.shown);
            QCOMPARE(cell.data(Qt::EditRole).toString(), c.whole);
        }
        QVERIFY(model->index(rows.value(9002), note).data(Qt::ToolTipRole).toString().contains(QStringLiteral("вторая")));
        // A time stamp (the change history's action time) in the program's
        // format, not the driver's ISO text.
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_change_history (id, alias, id_record, operation, "
                                            "action_time, changed_data) VALUES (777001, 'Поставщики', 9001, 'UPDATE', "
                                            "TIMESTAMPTZ '2026-03-01 10:20:30+00', '{}')"),
                             &error),
                 qPrintable(error));
        BaseDataSource *historySource = nullptr;
        const TableHandle history = openDictionary(QStringLiteral("ИсторияИзменений"), &historySource);
        QVERIFY(history);
        BaseTableModel *rowsOfHistory = history->model();
        const int time = columnOf(rowsOfHistory, QStringLiteral("ВремяДействия"));
        QVERIFY(time >= 0);
        int found = -1;
        for (int row = 0; row < rowsOfHistory->rowCount() && found < 0; ++row)
            if (rowsOfHistory->rowId(row) == 777001)
                found = row;
        QVERIFY(found >= 0);
        const QModelIndex stamp = rowsOfHistory->index(found, time);
        const QDateTime value = stamp.data(BaseTableModel::ValueRole).toDateTime();
        QCOMPARE(value.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30), Qt::UTC));
        QCOMPARE(stamp.data(Qt::DisplayRole).toString(), value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    }

    // A link whose value and view are one text ending in "#" carries its
    // record's id: the cell shows the text before the id, the value is the
    // id; a text column keeps such a text whole.
    void linkedViewWithItsRecordId()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("КаталогТоваров"), &ds);
        QVERIFY(opened);
        BaseTableModel *model = opened->model();
        QVERIFY(model->rowCount() > 1);
        int link = -1;
        for (int c = 0; c < model->columnCount() && link < 0; ++c)
            if (FieldInfo::isLinkedType(model->fields().at(c).fieldType.editType))
                link = c;
        QVERIFY(link >= 0);
        const int name = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(name >= 0);
        QVERIFY(model->index(1, 0).data(BaseTableModel::IdRole).isValid());
        ObjectDataUnit *unit = ds->getObjectDataUnit();
        const QString linkAlias = model->columnAlias(link);
        const struct
        {
            int row;
            const char *stored;
            const char *shown;
            quint64 id;
        } cases[] = {{0, "Чай#42#", "Чай", 42}, {1, "A#B#7#", "A#B", 7}};
        for (const auto &c : cases) {
            unit->setObjectFieldValue(linkAlias, QString::fromUtf8(c.stored), c.row);
            unit->setObjectFieldView(linkAlias, QString::fromUtf8(c.stored), c.row);
            const QModelIndex cell = model->index(c.row, link);
            QCOMPARE(cell.data().toString(), QString::fromUtf8(c.shown));
            QCOMPARE(cell.data(Qt::EditRole).toString(), QString::fromUtf8(c.shown));
            QCOMPARE(cell.data(BaseTableModel::ValueRole).toULongLong(), c.id);
        }
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Чай#42#"), 0);
        unit->setObjectFieldView(QStringLiteral("Наименование"), QStringLiteral("Чай#42#"), 0);
        QCOMPARE(model->index(0, name).data().toString(), QStringLiteral("Чай#42#"));
        QCOMPARE(model->index(0, name).data(BaseTableModel::ValueRole).toString(), QStringLiteral("Чай#42#"));
    }

    // The table reads its rows with the ordinary field kinds, and the
    // system ones only when "showGroups" or "needSystemFields" asks for them:
    // a hidden field (the users' password salt) is not in a list's rows.
    void selectionNamesItsFieldKinds()
    {
        const QStringList ordinary{QStringLiteral("field"), QStringLiteral("readonlyfield"), QStringLiteral("viewfield")};
        const struct
        {
            const char *name;
            QString properties;
            QStringList kinds;
        } cases[] = {
            {"no flag", QString(), ordinary},
            {"showGroups", QStringLiteral("<property name=\"showGroups\"><bool>true</bool></property>"),
             ordinary + QStringList{QStringLiteral("system")}},
            {"needSystemFields", QStringLiteral("<property name=\"needSystemFields\"><bool>true</bool></property>"),
             ordinary + QStringList{QStringLiteral("system")}},
        };
        for (const auto &row : cases) {
            BaseDataSource *ds = nullptr;
            const TableHandle opened = openDictionary(QStringLiteral("Пользователи"), &ds, row.properties);
            QVERIFY2(opened, row.name);
            opened->refreshTable();
            QVERIFY2(ds->getAllFieldTypes() == row.kinds, qPrintable(QString::fromLatin1(row.name) + QLatin1Char(':')
                                                                     + ds->getAllFieldTypes().join(QLatin1Char(','))));
            ObjectDataUnit *unit = ds->getObjectDataUnit();
            QVERIFY(unit && unit->getDataUnit());
            QVERIFY2(!unit->getObjectFieldMetaAliases(true).contains(QStringLiteral("Соль")), row.name);
            QVERIFY2(unit->getObjectFieldMetaAliases(true).contains(QStringLiteral("Наименование")), row.name);
        }
    }

    // A row saved from a list that did not read the hidden fields keeps
    // them: the data source fills them from the stored record first.
    // A receiver of the row change that reloads the rows, or reloads them
    // and chooses another row (a script on the form): the table reported
    // the rest of the old row's change after that, from the index the
    // reload had freed, so the form's current record was the row left
    // behind, under the column of the row chosen after it.
    void aReceiverThatReloadsEndsTheOldRowsReports_data()
    {
        QTest::addColumn<int>("chosenAfter");
        QTest::newRow("reloads") << 3;
        QTest::newRow("reloads and chooses another row") << 7;
    }

    void aReceiverThatReloadsEndsTheOldRowsReports()
    {
        QFETCH(int, chosenAfter);
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(640, 300);
        view->show();
        QVERIFY(model->rowCount() > 8 && model->columnCount() > 1);
        QSignalSpy reported(&table, &BaseTable::setCurrentObjectId);
        int calls = 0;
        connect(&table, qOverload<DBSerial, int>(&BaseTable::itemSelected), &table, [&](DBSerial, int) {
            if (++calls > 1)
                return;
            ds->refresh();
            if (chosenAfter != 3)
                table.setRowIsCurrent(chosenAfter, 0);
        });
        table.setRowIsCurrent(3, 1);
        // What the form was told last is the row the view shows, with its
        // own column; nothing is told of a row no longer current.
        const QModelIndex shown = view->currentIndex();
        QVERIFY(shown.isValid());
        QCOMPARE(shown.row(), chosenAfter);
        QVERIFY(!reported.isEmpty());
        QCOMPARE(reported.last().at(0).value<DBSerial>(), model->rowId(shown.row()));
        QCOMPARE(reported.last().at(1).toInt(), shown.column());
        for (const QList<QVariant> &report : qAsConst(reported))
            QCOMPARE(report.at(0).value<DBSerial>(), model->rowId(shown.row()));
    }

    // Receivers that reload the rows when told of a cell chosen within the
    // row, with frozen columns shown and the current cell moved in the
    // frozen view: the frozen view shares the main view's selection, and
    // its own header and view are told of the change after the table. The
    // reload made there must not free the index they are still handed (it
    // crashed in Qt's header view); the reload's rows are shown.
    void aReceiverThatReloadsFromTheFrozenViewEndsItsReports()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(640, 300);
        view->show();
        table.tableFeaturesChanged(QStringList(), 2);
        QTableView *frozen = view->frozenView();
        QVERIFY(frozen);
        const int rows = model->rowCount();
        QVERIFY(rows > 8 && model->columnCount() > 1);
        int reloads = 0;
        auto receivers = std::make_unique<QObject>();
        const auto reload = [&] {
            ++reloads;
            ds->refresh();
        };
        connect(&table, &BaseTable::cellSelected, receivers.get(), reload);
        connect(&table, &BaseTable::featureChanged, receivers.get(), [&](const QString &name, const QVariant &) {
            if (name == QStringLiteral("fieldNoFilter"))
                reload();
        });
        // Each move from a cell of a row current before: within the row
        // (the cell report), and to another row.
        const struct
        {
            int row;
            int column;
            int toRow;
            int toColumn;
        } moves[] = {{3, 0, 3, 1}, {5, 1, 5, 0}, {5, 0, 6, 1}};
        for (const auto &move : moves) {
            const QSignalBlocker quiet(&table);
            frozen->setCurrentIndex(model->index(move.row, move.column));
        }
        for (const auto &move : moves) {
            {
                const QSignalBlocker quiet(&table);
                frozen->setCurrentIndex(model->index(move.row, move.column));
            }
            QCOMPARE(view->currentIndex().row(), move.row);
            frozen->setFocus();
            frozen->setCurrentIndex(model->index(move.toRow, move.toColumn));
            QCoreApplication::processEvents();
            QCOMPARE(model->rowCount(), rows);
        }
        QVERIFY(reloads >= 2);
        // The view goes on: without the receivers, a cell chosen is current.
        receivers.reset();
        frozen->setCurrentIndex(model->index(2, 1));
        QCOMPARE(view->currentIndex().row(), 2);
    }

    void savedRowKeepsTheFieldsTheListDidNotRead()
    {
        const std::function<void()> shown = hideSuppliersInn();
        QVERIFY(shown);
        const auto showAgain = qScopeGuard([shown] { shown(); });
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(sql.exec(QStringLiteral("SELECT id, name, inn FROM s_content.dict_suppliers ORDER BY id LIMIT 1"))
                && sql.next());
        const DBSerial supplierId = sql.value(0).toULongLong();
        const QString oldName = sql.value(1).toString();
        const QVariant oldInn = sql.value(2);
        const auto restore = qScopeGuard([supplierId, oldName, oldInn] {
            QSqlQuery back(QSqlDatabase::database(QLatin1String(secondConnection)));
            back.prepare(QStringLiteral("UPDATE s_content.dict_suppliers SET name = ?, inn = ? WHERE id = ?"));
            back.addBindValue(oldName);
            back.addBindValue(oldInn);
            back.addBindValue(QVariant::fromValue<qulonglong>(supplierId));
            back.exec();
        });
        QVERIFY(sql.exec(QStringLiteral("UPDATE s_content.dict_suppliers SET inn = '7700000777' WHERE id = %1").arg(supplierId)));
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        opened->refreshTable();
        QVERIFY(!ds->getObjectDataUnit()->getObjectFieldMetaAliases(true).contains(QStringLiteral("ИНН")));
        // A field of the table the list did not read still filters it.
        ds->filterByField(QStringLiteral("ИНН"), QStringLiteral("7700000777"));
        QCOMPARE(ds->getRowCount(), 1);
        QCOMPARE(ds->getItemId(0), supplierId);
        ds->select(QStringList(), {}, {}, {}, ds->getObjectName());
        opened->refreshTable();
        ObjectItem item;
        item.id = supplierId;
        item.state = ObjectItemState::Edited;
        ObjectItem::DataField name;
        name.setValue(QStringLiteral("Переименован"));
        name.setView(QStringLiteral("Переименован"));
        name.setValid(true);
        item.setDataField(QStringLiteral("Наименование"), name);
        ds->saveObjectItem(&item);
        QCOMPARE(item.newId, supplierId);
        QVERIFY(sql.exec(QStringLiteral("SELECT name, inn FROM s_content.dict_suppliers WHERE id = %1").arg(supplierId))
                && sql.next());
        QCOMPARE(sql.value(0).toString(), QStringLiteral("Переименован"));
        QCOMPARE(sql.value(1).toString(), QStringLiteral("7700000777"));
    }

    // A field of the table the list does not read is still one of its
    // fields for a script: a filter by it keeps the rows that hold the
    // value, and its value in a row is the stored one, not an empty one.
    void fieldTheListDidNotReadFiltersAndReads()
    {
        const std::function<void()> shown = hideSuppliersInn();
        QVERIFY(shown);
        const auto showAgain = qScopeGuard([shown] { shown(); });
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(sql.exec(QStringLiteral("SELECT id, inn FROM s_content.dict_suppliers ORDER BY id LIMIT 1")) && sql.next());
        const DBSerial supplierId = sql.value(0).toULongLong();
        const QVariant oldInn = sql.value(1);
        const auto restore = qScopeGuard([supplierId, oldInn] {
            QSqlQuery back(QSqlDatabase::database(QLatin1String(secondConnection)));
            back.prepare(QStringLiteral("UPDATE s_content.dict_suppliers SET inn = ? WHERE id = ?"));
            back.addBindValue(oldInn);
            back.addBindValue(QVariant::fromValue<qulonglong>(supplierId));
            back.exec();
        });
        QVERIFY(sql.exec(QStringLiteral("UPDATE s_content.dict_suppliers SET inn = '7700000778' WHERE id = %1").arg(supplierId)));
        QVERIFY(sql.exec(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers")) && sql.next());
        const int suppliers = sql.value(0).toInt();
        QVERIFY(suppliers > 1);
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        opened->refreshTable();
        QCOMPARE(ds->getRowCount(), suppliers);
        QVERIFY(!ds->getObjectDataUnit()->getObjectFieldMetaAliases(true).contains(QStringLiteral("ИНН")));
        FieldInfo described;
        ds->getField(QStringLiteral("ИНН"), &described);
        QCOMPARE(described.fieldMetaAlias, QStringLiteral("ИНН"));
        opened->addFieldFilter(QStringLiteral("ИНН"), QStringLiteral("7700000778"), QStringLiteral("="), false, true);
        QCOMPARE(ds->getRowCount(), 1);
        QCOMPARE(ds->getItemId(0), supplierId);
        QCOMPARE(ds->getItemValue(0, QStringLiteral("ИНН")).toString(), QStringLiteral("7700000778"));
    }

    // A hidden column of a kind the list does not read otherwise (a system
    // field) has its kind read: it stays a column, hidden, with its values.
    void hiddenColumnOfAnotherKindIsRead()
    {
        BaseDataSource *ds = nullptr;
        DataHelper::DataUnit *catalogue = nullptr;
        {
            const TableHandle first = openDictionary(QStringLiteral("Поставщики"), &ds);
            QVERIFY(first);
            catalogue = dataHelper->getDataUnit(ds->getDataPurpose());
        }
        QVERIFY(catalogue);
        FieldInfo *described = nullptr;
        for (FieldInfo &field : catalogue->fields)
            if (field.fieldMetaAlias == QStringLiteral("ИНН"))
                described = &field;
        QVERIFY(described);
        const QVariant ownProperties = described->properties.value(QStringLiteral("ps"));
        const FieldType ownType = described->fieldType;
        described->properties.insert(QStringLiteral("ps"), ownProperties.toString() + QStringLiteral("_columnHidden"));
        described->fieldType.fieldKind = QStringLiteral("system");
        const auto restore = qScopeGuard([described, ownProperties, ownType]() {
            described->properties.insert(QStringLiteral("ps"), ownProperties);
            described->fieldType = ownType;
        });
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(sql.exec(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE inn <> ''")) && sql.next());
        QVERIFY(sql.value(0).toInt() > 0);
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        for (int pass = 0; pass < 2; ++pass) {
            opened->refreshTable();
            QVERIFY2(ds->getAllFieldTypes().contains(QStringLiteral("system")),
                     qPrintable(ds->getAllFieldTypes().join(QLatin1Char(','))));
            BaseTableModel *model = opened->model();
            const int column = columnOf(model, QStringLiteral("ИНН"));
            QVERIFY(column >= 0);
            QVERIFY(opened->view()->isColumnHidden(column));
            bool anyValue = false;
            for (int row = 0; row < model->rowCount(); ++row)
                anyValue = anyValue || !model->index(row, column).data(BaseTableModel::ValueRole).toString().isEmpty();
            QVERIFY(anyValue);
        }
    }

    // A column whose field takes the row's own type ("useFieldEditByCurrentType"
    // in its "ps") shows each row by the type it holds: a row of a link type
    // whose value and view are one text ending in "#" shows the record's
    // caption and gives its id; a row without a type, or of a text type,
    // shows such a text whole.
    void cellTakesTheRowsOwnType()
    {
        // The field's property string as the metabase would give it.
        BaseDataSource *ds = nullptr;
        DataHelper::DataUnit *suppliers = nullptr;
        {
            const TableHandle first = openDictionary(QStringLiteral("Поставщики"), &ds);
            QVERIFY(first);
            suppliers = dataHelper->getDataUnit(ds->getDataPurpose());
        }
        QVERIFY(suppliers);
        FieldInfo *described = nullptr;
        for (FieldInfo &field : suppliers->fields)
            if (field.fieldMetaAlias == QStringLiteral("Примечание"))
                described = &field;
        QVERIFY(described);
        const QVariant ownProperties = described->properties.value(QStringLiteral("ps"));
        described->properties.insert(QStringLiteral("ps"),
                                     ownProperties.toString() + QStringLiteral("_useFieldEditByCurrentType"));
        const auto restore = qScopeGuard([described, ownProperties]() {
            described->properties.insert(QStringLiteral("ps"), ownProperties);
        });
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTableModel *model = opened->model();
        const int note = columnOf(model, QStringLiteral("Примечание"));
        QVERIFY(note >= 0);
        QVERIFY(model->fields().at(note).properties.value(QStringLiteral("ps")).toString().contains(
            QStringLiteral("useFieldEditByCurrentType")));
        QVERIFY(!FieldInfo::isLinkedType(model->fields().at(note).fieldType.editType));
        QCOMPARE(model->rowCount(), 3);
        ObjectDataUnit *unit = ds->getObjectDataUnit();
        const struct
        {
            const char *type;
            const char *stored;
            const char *shown;
            QVariant value;
        } cases[] = {{"СсылкаНаОрганизации", "ООО Ромашка#1#", "ООО Ромашка", QVariant(quint64(1))},
                     {"", "A#B#7#", "A#B#7#", QVariant(QStringLiteral("A#B#7#"))},
                     {"Текст", "Чай#42#", "Чай#42#", QVariant(QStringLiteral("Чай#42#"))}};
        for (int row = 0; row < 3; ++row) {
            const auto &c = cases[row];
            unit->setObjectFieldValue(QStringLiteral("Примечание"), QString::fromUtf8(c.stored), model->unitRow(row));
            unit->setObjectFieldView(QStringLiteral("Примечание"), QString::fromUtf8(c.stored), model->unitRow(row));
            unit->setObjectFieldType(QStringLiteral("Примечание"), QString::fromUtf8(c.type), model->unitRow(row));
        }
        for (int row = 0; row < 3; ++row) {
            const auto &c = cases[row];
            const QModelIndex cell = model->index(row, note);
            QCOMPARE(cell.data(BaseTableModel::ValueTypeRole).toString(), QString::fromUtf8(c.type));
            QCOMPARE(cell.data(Qt::DisplayRole).toString(), QString::fromUtf8(c.shown));
            QCOMPARE(cell.data(Qt::EditRole).toString(), QString::fromUtf8(c.shown));
            QCOMPARE(cell.data(BaseTableModel::ValueRole).toString(), c.value.toString());
        }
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
        // The frozen view is "frozenTableView", where a theme's rule finds it.
        QCOMPARE(view->findChildren<QTableView *>(QStringLiteral("frozenTableView")).size(), 1);
        QTableView *frozen = view->frozenView();
        QVERIFY(frozen);
        QCOMPARE(frozen->objectName(), QStringLiteral("frozenTableView"));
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

    // The frozen count changed while a row is open in place (a script's
    // setFrozenColumnCount, the supplier's note typed): every cell of the
    // row keeps its editor in the
    // view that now shows the cell, the text typed into a cell whose view
    // changed stays, and Enter saves it. Before, the frozen view went with
    // the editors of its cells (the text was dropped and the row saved with
    // the old value), and a column newly frozen had no editor.
    void openRowSurvivesAFrozenCountChange_data()
    {
        // The counts around the note's column n: from n + "from" to n + "to",
        // so that the note's column changes its view.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("frozen view dropped") << 1 << -1000;
        QTest::newRow("raised over the note") << 0 << 1;
        QTest::newRow("lowered under the note") << 1 << 0;
        QTest::newRow("frozen view made") << -1000 << 1;
    }

    void openRowSurvivesAFrozenCountChange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const auto restoreName = qScopeGuard([] {
            QSqlQuery restore(QSqlDatabase::database(QLatin1String(secondConnection)));
            restore.exec(QStringLiteral("UPDATE s_content.dict_suppliers SET note = 'Сроки срывает' WHERE id = 9002"));
        });
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        BaseTableView *view = table.view();
        view->resize(900, 300);
        view->show();
        table.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 0);
        const int nameCol = columnOf(model, QStringLiteral("Примечание"));
        QVERIFY(nameCol >= 0);
        QStringList aliases;
        for (int c = 0; c < model->columnCount(); ++c)
            aliases << model->columnAlias(c);
        QVERIFY2(nameCol >= 1 && nameCol + 2 <= model->columnCount(), qPrintable(aliases.join(QLatin1Char(','))));
        table.setFrozenColumnCount(qMax(0, nameCol + from));
        const int row = idsOfModel(model).indexOf(9002);
        QVERIFY(row >= 0);
        const QModelIndex cell = model->index(row, nameCol);
        QLineEdit *line = nullptr;
        typeInCell(table, cell, QStringLiteral("Набрано до смены"), &line);
        QVERIFY(line);
        FieldEdit *nameEdit = table.fieldDelegate()->getFieldEdit(cell);
        QTableView *before = view->viewOfColumn(nameCol);

        table.setFrozenColumnCount(qMax(0, nameCol + to));
        QCoreApplication::processEvents();
        QVERIFY(view->viewOfColumn(nameCol) != before);
        QVERIFY(table.isInDirectEditing());
        for (int c = 0; c < model->columnCount(); ++c) {
            QTableView *shown = view->viewOfColumn(c);
            QWidget *editor = shown->indexWidget(model->index(row, c));
            QVERIFY2(editor, qPrintable(QStringLiteral("column %1").arg(c)));
            QVERIFY2(editor->isVisible(), qPrintable(QStringLiteral("column %1").arg(c)));
        }
        QVERIFY(line);
        QCOMPARE(table.fieldDelegate()->getFieldEdit(cell), nameEdit);
        QCOMPARE(line->text(), QStringLiteral("Набрано до смены"));
        QVERIFY(view->viewOfColumn(nameCol)->indexWidget(cell)->isAncestorOf(line));
        zvformtest::savePng(view, QStringLiteral("basetable-frozen-open-row-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));

        QSignalSpy saved(model, &BaseTableModel::rowSaved);
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!table.isInDirectEditing());
        QCOMPARE(saved.count(), 1);
        QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
        query.exec(QStringLiteral("SELECT note FROM s_content.dict_suppliers WHERE id = 9002"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Набрано до смены"));
        // Every editor went with the row.
        for (int c = 0; c < model->columnCount(); ++c)
            QVERIFY(!view->viewOfColumn(c)->indexWidget(model->index(row, c))
                    || !qobject_cast<QFrame *>(view->viewOfColumn(c)->indexWidget(model->index(row, c)))
                    || !table.fieldDelegate()->getFieldEdit(model->index(row, c)));
    }

    // A frozen column is widened where the user sees its border, in the
    // frozen view's header: a drag there resizes the table's column, widens
    // the frozen part to the new sum and stores the width for the user; a
    // drag of a column right of the frozen part resizes as before.
    void frozenColumnResizedInItsHeader()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableView *view = table.view();
        BaseTableModel *model = table.model();
        QVERIFY(model->columnCount() >= 4);
        view->resize(900, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        for (int c = 0; c < model->columnCount(); ++c)
            view->setColumnWidth(c, 100);
        table.setFrozenColumnCount(2);
        QTableView *frozen = view->frozenView();
        QVERIFY(frozen);
        QCoreApplication::processEvents();
        QCOMPARE(frozen->width(), 200);
        const QString setting = table.getFieldsHelper()->getSetting();
        QVERIFY(!setting.isEmpty());
        globalUserSettings.deleteSettingValue(setting, 0);
        // A drag of a header's divider by the mouse: press, move, release.
        const auto drag = [](QHeaderView *header, int x, int by) {
            const int y = header->height() / 2;
            QWidget *port = header->viewport();
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &press);
            for (int step = 1; step <= 4; ++step) {
                QMouseEvent move(QEvent::MouseMove, QPoint(x + by * step / 4, y), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(port, &move);
            }
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(x + by, y), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(port, &release);
        };
        QHeaderView *frozenHeader = frozen->horizontalHeader();
        // The border between the two frozen columns.
        drag(frozenHeader, frozenHeader->sectionViewportPosition(1) - 1, 40);
        QCOMPARE(view->columnWidth(0), 140);
        QCOMPARE(frozen->columnWidth(0), 140);
        QCOMPARE(view->columnWidth(1), 100);
        QCOMPARE(frozen->width(), 240);
        const QString first = model->columnAlias(0);
        QTRY_COMPARE(storedSetting(setting, 0).value(first).toInt(), 140);
        // The last frozen column's border, at the right edge of the frozen part.
        drag(frozenHeader, frozenHeader->sectionViewportPosition(1) + frozenHeader->sectionSize(1) - 1, 30);
        QCOMPARE(view->columnWidth(1), 130);
        QCOMPARE(frozen->columnWidth(1), 130);
        QCOMPARE(frozen->width(), 270);
        // A column of the scrolling part, in the table's own header.
        QHeaderView *header = view->horizontalHeader();
        drag(header, header->sectionViewportPosition(2) + header->sectionSize(2) - 1, 20);
        QCOMPARE(view->columnWidth(2), 120);
        QCOMPARE(frozen->width(), 270);
        QTRY_COMPARE(storedSetting(setting, 0).value(model->columnAlias(2)).toInt(), 120);
        QCOMPARE(storedSetting(setting, 0).value(model->columnAlias(1)).toInt(), 130);
        zvformtest::savePng(view, QStringLiteral("basetable-frozen-resized"));
        globalUserSettings.deleteSettingValue(setting, 0);
        table.setFrozenColumnCount(0);
    }

    // The columns are the displayed fields of the table's fields helper, in
    // its order: a field the user hid is no column, the order of the display
    // setting is the order of the columns, and what goes by column follows:
    // the field key a cell's editor is found by, the stored width of the
    // field, the frozen part.
    void columnsAreTheDisplayedFields()
    {
        BaseDataSource *ds = nullptr;
        TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        FieldsHelper *helper = table.getFieldsHelper();
        QVERIFY(helper);
        QVERIFY(model->columnsFromFieldsHelper());
        QCOMPARE(columnAliases(model), aliasesOf(helper->getDisplayedFieldsList()));
        const QStringList all = columnAliases(model);
        QVERIFY2(all.size() >= 3 && all.contains(QStringLiteral("ИНН")), qPrintable(all.join(QLatin1Char(','))));
        const QString setting = helper->getSetting();

        // The displayed-fields procedure's road: the choice numbered 10,
        // 20, ... in the user's order, here the reverse one without the INN;
        // each field has a width of its own.
        QVariantMap chosen;
        QVariantMap widths;
        QStringList expected;
        for (int k = all.size() - 1, n = 1; k >= 0; --k, ++n) {
            const bool shown = all.at(k) != QStringLiteral("ИНН");
            chosen.insert(all.at(k), QVariantMap{{QStringLiteral("order"), n * 10}, {QStringLiteral("visible"), shown}});
            widths.insert(all.at(k), 90 + 7 * n);
            if (shown)
                expected << all.at(k);
        }
        globalUserSettings.setSettingValue(setting, systemUtils->variantMapToJson(widths, true), 0, QString());
        helper->saveDisplayedFieldsAndGroups(chosen, QVariantMap());
        table.refreshTable();
        QCOMPARE(columnAliases(model), expected);
        QCOMPARE(model->columnOfAlias(QStringLiteral("ИНН")), -1);
        QCOMPARE(table.getColumnByAlias(QStringLiteral("ИНН")), -1);
        QVERIFY(!table.getColumnVisibleByAlias(QStringLiteral("ИНН")));
        QVERIFY(model->rowCount() > 0);
        // The information line counts the shown columns among all fields.
        QSignalSpy info(&table, &BaseTable::showTableInfo);
        table.fillTableInfo();
        QVERIFY(!info.isEmpty());
        QVERIFY2(info.last().at(0).toString().endsWith(
                     QStringLiteral("отображено: %1 полей из %2").arg(expected.size()).arg(all.size())),
                 qPrintable(info.last().at(0).toString()));
        QHeaderView *header = table.view()->horizontalHeader();
        for (int c = 0; c < model->columnCount(); ++c) {
            // The editor of a cell is found by its column's field.
            const QString key = model->index(0, c).data(BaseTableModel::FieldKeyRole).toString();
            QVERIFY(dataHelper->fieldsCache.contains(key));
            QCOMPARE(dataHelper->fieldsCache.value(key).fieldMetaAlias, expected.at(c));
            QCOMPARE(header->logicalIndex(c), c);
        }

        // Opened again: the same columns, each with its field's stored width;
        // the frozen column is the first displayed field.
        opened.reset();
        TableHandle again = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(again);
        BaseTableModel *reopened = again->model();
        QCOMPARE(columnAliases(reopened), expected);
        QHeaderView *shownHeader = again->view()->horizontalHeader();
        for (int c = 0; c < reopened->columnCount(); ++c)
            QCOMPARE(shownHeader->sectionSize(c), widths.value(expected.at(c)).toInt());
        again->view()->resize(400, 300);
        again->view()->show();
        again->setFrozenColumnCount(1);
        QTableView *frozen = again->view()->frozenView();
        QVERIFY(frozen);
        QCOMPARE(frozen->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), expected.first());
        QVERIFY(!frozen->isColumnHidden(0));
        again->setFrozenColumnCount(0);

        // The default display again for the tests that follow.
        again->refreshFieldsHelper(false, QString(), QString(), true);
        globalUserSettings.deleteSettingValue(setting, 0);
        globalUserSettings.deleteSettingValue(setting, 1);
        again->refreshTable();
        QCOMPARE(columnAliases(reopened), all);
    }

    // A field a functional feature keeps from the user (the suppliers'
    // "ИНН" under the spelling check, off for everyone) is no field of the
    // list: no column, and none the list's settings offer (the displayed
    // fields, the sort keys).
    void aFieldAFeatureKeepsFromTheUserIsNoColumn()
    {
        QString error;
        const auto features = [this](const char *sql) {
            QString failure;
            const bool done = m_db.runSql(QString::fromUtf8(sql) + QStringLiteral(";SELECT s_content_meta.f_copy_metadata()"),
                                          &failure);
            objectDataHelper->loadFunctionalFeatures();
            if (securityHelper)
                securityHelper->refreshAccessInfo();
            return done ? QString() : failure;
        };
        error = features("INSERT INTO s_meta.t_functional_feature_structure (module_id, functional_feature_id, "
                         "table_field_id, view_order) VALUES (2, 5411, 2152, 9)");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto restore = qScopeGuard(
            [&features] { features("DELETE FROM s_meta.t_functional_feature_structure WHERE table_field_id = 2152"); });
        QVERIFY(securityHelper);
        BaseDataSource *ds = nullptr;
        TableHandle opened = openDictionary(QStringLiteral("Поставщики"), &ds);
        QVERIFY(opened);
        FieldsHelper *helper = opened->getFieldsHelper();
        QVERIFY(helper);
        const QStringList columns = columnAliases(opened->model());
        QVERIFY2(columns.contains(QStringLiteral("Наименование")) && !columns.contains(QStringLiteral("ИНН")),
                 qPrintable(columns.join(QLatin1Char(','))));
        for (const QList<FieldInfo> &offered : {helper->getAllFields(), helper->getFields()}) {
            const QStringList aliases = aliasesOf(offered);
            QVERIFY2(!aliases.contains(QStringLiteral("ИНН")), qPrintable(aliases.join(QLatin1Char(','))));
        }
    }

    // A column dragged to another place stays there: the order is stored
    // for the user as the column order of the table's setting, the model's
    // columns take it at once (the header has no move of its own left), a
    // refresh keeps it, and the list opened again shows it. A frozen column
    // keeps its place and nothing is stored.
    void columnOrderKeptForTheUser()
    {
        BaseDataSource *ds = nullptr;
        TableHandle first = openOrganizations(&ds);
        QVERIFY(first && first->getFieldsHelper());
        const QString setting = first->getFieldsHelper()->getSetting();
        const QStringList before = columnAliases(first->model());
        QVERIFY(before.size() >= 2);
        const int last = before.size() - 1;
        // Each field with a stored width of its own, which goes with it.
        QVariantMap widths;
        for (int c = 0; c < before.size(); ++c)
            widths.insert(before.at(c), c == last ? 173 : 121);
        globalUserSettings.setSettingValue(setting, systemUtils->variantMapToJson(widths, true), 0, QString());
        first.reset();
        TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        BaseTable &table = *opened;
        BaseTableModel *model = table.model();
        FieldsHelper *helper = table.getFieldsHelper();
        QVERIFY(helper);
        QCOMPARE(columnAliases(model), before);
        table.view()->resize(800, 300);
        table.view()->show();
        QHeaderView *header = table.view()->horizontalHeader();
        QVERIFY(header->sectionsMovable());
        const int width = 173;
        QCOMPARE(header->sectionSize(last), width);

        // The last column dragged to the front.
        header->moveSection(header->visualIndex(last), 0);
        QStringList expected = before;
        expected.move(last, 0);
        QCOMPARE(columnAliases(model), expected);
        for (int c = 0; c < model->columnCount(); ++c)
            QCOMPARE(header->logicalIndex(c), c);
        QCOMPARE(header->sectionSize(0), width);
        const QVariantMap order = storedSetting(setting, 1).value(QStringLiteral("selectFields")).toMap();
        QCOMPARE(order.size(), before.size());
        for (int c = 0; c < expected.size(); ++c) {
            const QVariantMap entry = order.value(expected.at(c)).toMap();
            QCOMPARE(entry.value(QStringLiteral("order")).toInt(), c);
            QCOMPARE(entry.value(QStringLiteral("visible")).toBool(), true);
        }
        QCOMPARE(aliasesOf(helper->getDisplayedFieldsList()), expected);
        QVERIFY(model->rowCount() > 0);
        QCOMPARE(model->index(0, 0).data(BaseTableModel::FieldKeyRole).toString(),
                 dataHelper->addFieldToCache(model->fields().at(0)));

        table.refreshTable();
        QCOMPARE(columnAliases(model), expected);

        // A column dropped among the frozen ones goes back: nothing stored.
        table.setFrozenColumnCount(1);
        const QString stored = globalUserSettings.getSettingValue(setting, 1);
        header->moveSection(header->visualIndex(1), 0);
        QCOMPARE(header->visualIndex(1), 1);
        QCOMPARE(columnAliases(model), expected);
        QCOMPARE(globalUserSettings.getSettingValue(setting, 1), stored);
        table.setFrozenColumnCount(0);

        opened.reset();
        TableHandle again = openOrganizations(&ds);
        QVERIFY(again);
        QCOMPARE(columnAliases(again->model()), expected);
        QCOMPARE(again->view()->horizontalHeader()->sectionSize(0), width);

        again->refreshFieldsHelper(false, QString(), QString(), true);
        globalUserSettings.deleteSettingValue(setting, 0);
        globalUserSettings.deleteSettingValue(setting, 1);
        again->refreshTable();
        QCOMPARE(columnAliases(again->model()), before);
    }

    // Fields read again take the place of their descriptions in the data
    // helper's cache (which keeps the first one of a field); without the
    // reload of the fields the cached description stays.
    void reloadedFieldsReplaceTheirCachedDescriptions()
    {
        BaseDataSource *ds = nullptr;
        const TableHandle opened = openOrganizations(&ds);
        QVERIFY(opened);
        FieldsHelper *helper = opened->getFieldsHelper();
        QVERIFY(helper);
        FieldInfo name;
        for (const FieldInfo &field : helper->getAllFields())
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                name = field;
        QVERIFY(!name.fieldMetaAlias.isEmpty());
        const QString key = dataHelper->getFieldKey(name);
        QVERIFY(dataHelper->fieldsCache.contains(key));
        const QString caption = dataHelper->fieldsCache.value(key).comment;
        dataHelper->fieldsCache[key].comment = QStringLiteral("Старое описание");
        opened->refreshFieldsHelper(false, QString(), QString(), false);
        QCOMPARE(dataHelper->fieldsCache.value(key).comment, QStringLiteral("Старое описание"));
        opened->refreshFieldsHelper(true, QString(), QString(), false);
        QCOMPARE(dataHelper->fieldsCache.value(key).comment, caption);
    }

    // "showGroups" reads the groups before the records, each part in the
    // list's order (or the user's sort); a column whose field's property
    // string holds "columnHidden" is read with the rows and never shown, and
    // one whose string gives "minimumWidth" gets no narrower.
    void groupsFirstAndColumnsAsTheirFieldsSay()
    {
        const QString catalogue = QStringLiteral("КаталогТоваров");
        const QString groupsFirst = QStringLiteral("<property name=\"showGroups\"><bool>true</bool></property>");
        // A group after the records by its code.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, "
                                            "deletion_mark, serial_number) VALUES (9101, 'Прочее', NULL, true, "
                                            "false, 3)"),
                             &error),
                 qPrintable(error));
        BaseDataSource *ds = nullptr;
        {
            const TableHandle plain = openDictionary(catalogue, &ds);
            QVERIFY(plain);
            QCOMPARE(idsOfModel(plain->model()),
                     idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue ORDER BY id")));
        }
        const TableHandle grouped = openDictionary(catalogue, &ds, groupsFirst);
        QVERIFY(grouped);
        BaseTableModel *model = grouped->model();
        const QList<DBSerial> groupsThenRecords = idsBySql(
            QStringLiteral("SELECT id FROM s_content.dict_catalogue ORDER BY is_group DESC NULLS LAST, id"));
        QVERIFY(groupsThenRecords != idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue ORDER BY id")));
        QCOMPARE(idsOfModel(model), groupsThenRecords);
        const int name = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(name >= 0);
        model->sort(name, Qt::DescendingOrder);
        QCOMPARE(idsOfModel(model),
                 idsBySql(QStringLiteral(
                     "SELECT id FROM s_content.dict_catalogue ORDER BY is_group DESC NULLS LAST, name DESC, id DESC")));

        // The field's property string as the metabase gives it.
        DataHelper::DataUnit *unit = dataHelper->getDataUnit(ds->getDataPurpose());
        QVERIFY(unit);
        FieldInfo *described = nullptr;
        for (FieldInfo &field : unit->fields)
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                described = &field;
        QVERIFY(described);
        const QVariant shown = described->properties.value(QStringLiteral("ps"));
        described->properties.insert(QStringLiteral("ps"), shown.toString() + QStringLiteral("_columnHidden"));
        {
            const TableHandle hidden = openDictionary(catalogue, &ds);
            QVERIFY(hidden);
            const int column = columnOf(hidden->model(), QStringLiteral("Наименование"));
            QVERIFY(column >= 0);
            QVERIFY(hidden->view()->isColumnHidden(column));
            QVERIFY(!hidden->view()->isColumnHidden(column == 0 ? 1 : 0));
            QVERIFY(!hidden->model()->index(0, column).data(Qt::DisplayRole).toString().isEmpty());
            hidden->refreshTable();
            QVERIFY(hidden->view()->isColumnHidden(column));
        }
        described->properties.insert(QStringLiteral("ps"), shown.toString() + QStringLiteral("_minimumWidth:90"));
        {
            const TableHandle narrow = openDictionary(catalogue, &ds);
            QVERIFY(narrow);
            const int column = columnOf(narrow->model(), QStringLiteral("Наименование"));
            QHeaderView *header = narrow->view()->horizontalHeader();
            QVERIFY(!narrow->view()->isColumnHidden(column));
            header->resizeSection(column, 50);
            QCOMPARE(header->sectionSize(column), 90);
            header->resizeSection(column, 150);
            QCOMPARE(header->sectionSize(column), 150);
            const int other = column == 0 ? 1 : 0;
            header->resizeSection(other, 50);
            QCOMPARE(header->sectionSize(other), 50);
        }
        described->properties.insert(QStringLiteral("ps"), shown);
        const TableHandle again = openDictionary(catalogue, &ds);
        QVERIFY(again);
        QVERIFY(!again->view()->isColumnHidden(columnOf(again->model(), QStringLiteral("Наименование"))));
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = 9101"), &error),
                 qPrintable(error));
    }
};

QTEST_MAIN(TestDbBaseTable)
#include "tst_db_basetable.moc"
