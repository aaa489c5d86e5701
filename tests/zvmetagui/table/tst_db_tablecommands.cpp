// The record commands of the table component on the demo database, with
// the table joined to its data source and controller by the connection
// files (its properties "tableDataSource" and "tableController"):
// - in an order's form, the lines held in the items buffer: a copied line
//   and a deleted line stay in the buffer (PostgreSQL untouched) until the
//   order is saved, which writes both; a line moved up keeps its place;
// - the form-edit commands ask the data source to open the record (child
//   operations "GET" / "COPY", read-only for viewing), Enter activates;
// - deleting in the database runs in one transaction: a refused record
//   keeps all of them, and "no" to the question deletes nothing;
// - a data source without a row count ("noscroll") loads page by page at
//   the end of the view, every id once in order;
// - the totals row under the table shows the data source's basement.
#include "formtestutil.h"
#include "guirelay.h"
#include "modalanswer.h"

#include "bizlogictestenv.h"

#include "containers/basebuttons.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "objectitem.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "datahelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "objectdatatestenv.h"
#include "stylehelper.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "usersettings.h"
#include "testdatabase.h"

#include <QFont>
#include <QPointer>
#include <QScopeGuard>
#include <QHeaderView>
#include <QIcon>
#include <QJsonObject>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QPixmap>
#include <QToolButton>
#include <QScrollBar>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWheelEvent>
#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

const char secondConnection[] = "tableCommandsSecond";

QList<DBSerial> idsBySql(const QString &sql)
{
    return zvformtest::idsBySql(QLatin1String(secondConnection), sql);
}

QList<DBSerial> idsOfModel(const BaseTableModel *model)
{
    QList<DBSerial> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->rowId(row);
    return ids;
}

QVariant propertyValue(const ObjectPropertyList &properties, const char *name)
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return p ? p->value : QVariant();
}

// An order's form: the order "Элемент", its lines "Строки" (with the given
// properties) shown by the table "ТаблицаСтрок", which names both of its
// partners, and the controller.
struct OrderTableForm
{
    ObjectWidget *form = nullptr;
    BaseDataSource *order = nullptr;
    BaseDataSource *lines = nullptr;
    BaseTable *table = nullptr;
    BaseController *controller = nullptr;
};

OrderTableForm openOrderTable(DBSerial orderId, const QString &lineProperties,
                              const QString &tableProperties = QString())
{
    const OrderForm order = openOrderForm(
        orderId, lineProperties,
        QStringLiteral("<property name=\"width\"><int>980</int></property>"
                       "<property name=\"height\"><int>260</int></property>"
                       "<widget class=\"baseTable\" name=\"ТаблицаСтрок\">"
                       "<property name=\"tableDataSource\"><string>Строки</string></property>"
                       "<property name=\"tableController\"><string>Контроллер</string></property>%1</widget>")
            .arg(tableProperties));
    OrderTableForm result;
    result.form = order.form;
    result.order = order.order;
    result.lines = order.lines;
    if (!result.form || !result.lines)
        return result;
    result.table = qobject_cast<BaseTable *>(result.form->findObjectInAllChildObjects(QStringLiteral("ТаблицаСтрок")));
    result.controller =
        qobject_cast<BaseController *>(result.form->findObjectInAllChildObjects(QStringLiteral("Контроллер")));
    // The lines of this order (the link loads them without telling).
    result.lines->refresh();
    return result;
}

// Closes a whole form when a signal reaches it, its close deleting the form
// at once (a form's script handing it to the GUI helper).
class FormCloser : public QObject
{
    Q_OBJECT

public:
    QPointer<ObjectWidget> form;
    // A widget still in the report that reached the handler, and whether
    // it outlived the close.
    QPointer<QWidget> watched;
    bool watchedOutlived = false;

public slots:
    void closeForm()
    {
        if (form)
            objectGuiHelper->deleteObject(form.data());
        watchedOutlived = !watched.isNull();
    }
};

// A dictionary in a form of its own: the table joined to the data source
// by its property.
struct DictionaryTableForm
{
    ObjectWidget *form = nullptr;
    BaseDataSource *source = nullptr;
    BaseTable *table = nullptr;
};

DictionaryTableForm openDictionaryTable(const QString &alias, const QString &sourceProperties,
                                        const QString &tableProperties = QString(), const QString &widgets = QString())
{
    DictionaryTableForm result;
    result.form = zvformtest::buildForm(
        QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаСписка\">"
                       "<property name=\"width\"><int>640</int></property>"
                       "<property name=\"height\"><int>300</int></property>%3"
                       "<widget class=\"baseTable\" name=\"Таблица\">"
                       "<property name=\"tableDataSource\"><string>Список</string></property>%2</widget>"
                       "<dataSource class=\"baseDataSource\" name=\"Список\">%1</dataSource>"
                       "</widget>")
            .arg(sourceProperties, tableProperties, widgets));
    if (!result.form)
        return result;
    result.source = qobject_cast<BaseDataSource *>(result.form->findObjectInAllChildObjects(QStringLiteral("Список")));
    result.table = qobject_cast<BaseTable *>(result.form->findObjectInAllChildObjects(QStringLiteral("Таблица")));
    if (!result.source || !result.table)
        return result;
    result.source->setObjectInfo(objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                                ObjectInfo(QStringLiteral("dict_tables"))));
    result.form->refreshWidget();
    result.source->refreshAll(false);
    return result;
}

QString boolProperty(const char *name)
{
    return QStringLiteral("<property name=\"%1\"><bool>true</bool></property>").arg(QLatin1String(name));
}

QString textProperty(const char *name, const QString &value)
{
    return QStringLiteral("<property name=\"%1\"><string>%2</string></property>").arg(QLatin1String(name), value);
}

// The lines of order 9 buffered and edited in place, in a table whose
// first two columns are frozen, the form shown.
OrderTableForm openFrozenLines()
{
    const OrderTableForm opened = openOrderTable(
        9, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
    if (opened.table) {
        opened.table->setFrozenColumnCount(2);
        opened.form->getWidget()->show();
    }
    return opened;
}

} // namespace

class TestDbTableCommands : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;
    GuiRelay *relay = nullptr;
    zvbizlogictest::MessageRecorder *messages = nullptr;

    QString stored(const QString &sql) { return db.query(sql).value(0); }

    void selectRows(BaseTable *table, const QList<int> &rows)
    {
        QItemSelection chosen;
        for (int row : rows)
            chosen.select(table->model()->index(row, 0),
                          table->model()->index(row, table->model()->columnCount() - 1));
        table->view()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId), qPrintable(error));
        // The order lines show their totals: quantity and price summed.
        QVERIFY2(db.runSql(QStringLiteral(
                     "UPDATE s_content_meta.t_table SET show_basement = true WHERE id = 1007; "
                     "UPDATE s_content_meta.t_table_field SET basement_text = 'Итого:', basement_formula = 'SUM' "
                     "WHERE id IN (2064, 2065); "
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(7, 'З-0007', DATE '2026-04-01', 1, false), (8, 'З-0008', DATE '2026-04-02', 1, false), "
                     "(9, 'З-0009', DATE '2026-04-03', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(7, 1, 2, 1, 100.00), (7, 2, 3, 2, 200.00), (7, 3, 2, 5, 300.00), "
                     "(8, 1, 2, 4, 10.50), (8, 2, 3, 6, 20.25), (9, 1, 2, 4, 1.00), (9, 2, 3, 1, 2.00); "
                     "INSERT INTO s_content.dict_organizations (id, name, inn) "
                     "SELECT g, 'Организация ' || (g % 50), lpad(g::text, 10, '0') FROM generate_series(10, 1009) g; "
                     "SELECT setval('s_content.dict_organizations_id_seq', 1009); "
                     "INSERT INTO s_content.dict_stores (id, name) VALUES "
                     "(701, 'Центральный склад'), (702, 'Северный склад'), (703, 'Южный склад'); "
                     // The lists here go in the order their records were
                     // made: organisations, stores, order lines.
                     "UPDATE s_content_meta.t_table_field SET properties = 'sortByCode' WHERE id IN (2011, 2031, 2063);"),
                 &error),
                 qPrintable(error));
        objectHelper->clearCache();
        objectHelper->clearObjectsCaches();
        objectHelper->prepareCache();
        zvformtest::initGuiFormGlobals(0x00ff0000);
        if (guiHelper)
            guiHelper->connectHelpersSignals(QVariantMap());
        // Questions and messages are answered by the recorder, not by boxes.
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        relay = new GuiRelay();
        messages = new zvbizlogictest::MessageRecorder();
        QVERIFY2(zvtest::openPlainConnection(db, QLatin1String(secondConnection), &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        delete relay;
        delete messages;
        QSqlDatabase::removeDatabase(QLatin1String(secondConnection));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The table names its data source and controller; the connection files
    // join them when the form is built, and the data source's announcement
    // binds the rows.
    void joinedByItsProperties()
    {
        const OrderTableForm opened = openOrderTable(7, QString());
        QVERIFY(opened.table && opened.lines && opened.controller);
        BaseTable *table = opened.table;
        QCOMPARE(table->model()->dataSource(), opened.lines);
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->getValue(QStringLiteral("autoConnectedDataSourceNames")).toString(), QStringLiteral("Строки"));
        QCOMPARE(table->getValue(QStringLiteral("tableController")).toString(), QStringLiteral("Контроллер"));
        QCOMPARE(table->getValue(QStringLiteral("autoConnectedTableNames")).toString(), QStringLiteral("ТаблицаСтрок"));
        QStringList names;
        table->fillAutoConnectedObjectNames(QStringLiteral("tableDataSource"), &names);
        QCOMPARE(names, QStringList{QStringLiteral("Строки")});
        // The property list offers the partners of the form by name.
        const ObjectPropertyList properties = table->getProperties();
        QCOMPARE(propertyValue(properties, "tableDataSource").toString(), QStringLiteral("Строки"));
        QCOMPARE(propertyValue(properties, "tableController").toString(), QStringLiteral("Контроллер"));
        // A row made current reaches the data source through the files.
        table->setRowIsCurrent(1);
        QCOMPARE(DBSerial(opened.lines->getCurrentObjectId()), table->model()->rowId(1));
        // The lines' link to their order is the platform's field (shown,
        // never typed into), and the table hands the lines' caption to
        // whoever shows it.
        const QString purpose = opened.lines->getDataPurpose();
        DataHelper::DataUnit *unit = dataHelper->getDataUnit(purpose);
        QVERIFY(unit);
        QString linkKind;
        for (const FieldInfo &field : unit->fields)
            if (field.fieldMetaAlias == QStringLiteral("Ссылка"))
                linkKind = field.fieldType.fieldKind;
        QCOMPARE(linkKind, QStringLiteral("system"));
        QVERIFY(!unit->titleForOneCaption.isEmpty());
        QSignalSpy caption(table, SIGNAL(showTableCaption(QString)));
        table->initialized(purpose, QVariantMap(), QList<FieldInfo>());
        QCOMPARE(caption.count(), 1);
        QCOMPARE(caption.at(0).at(0).toString(), guiHelper->getShortText(unit->titleForOneCaption, QString(), 100, false));
        table->initialized(purpose, QVariantMap{{QStringLiteral("reinitialize"), true}}, QList<FieldInfo>());
        QCOMPARE(caption.count(), 1);
        objectGuiHelper->deleteObject(opened.form);
    }

    // The controller named by the table answers before a line is added:
    // with "forbiddenAddActionWithUnsavedParent" a changed order refuses
    // the new line with the message, an unchanged one takes it.
    void controllerAnswersBeforeAdding()
    {
        const OrderTableForm opened = openOrderTable(
            8, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("embeddedformedit_formeditrestricted")),
            boolProperty("forbiddenAddActionWithUnsavedParent"));
        QVERIFY(opened.table && opened.order && opened.controller);
        BaseTable *table = opened.table;
        messages->errors.clear();
        // The box as the user reads it: the message as its text, under the
        // title "Внимание".
        QStringList shown;
        const QMetaObject::Connection box = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&shown](QString text, QString informativeText, QString, QString title, int, int messageType) {
                shown << QStringLiteral("%1|%2|%3|%4").arg(text, informativeText, title).arg(messageType);
            },
            Qt::DirectConnection);
        const int rows = table->model()->rowCount();
        opened.order->setDataChanged(true);
        QVERIFY(table->checkParentHaveChanges());
        table->onAdd();
        disconnect(box);
        QCOMPARE(table->model()->rowCount(), rows);
        QCOMPARE(shown, QStringList{QStringLiteral("Вы не можете добавить запись в таблицу,сначала сохраните документ"
                                                   "||Внимание|1")});
        opened.order->setDataChanged(false);
        QVERIFY(!table->checkParentHaveChanges());
        QVERIFY(table->checkParentIsSave());
        table->onAdd();
        QCOMPARE(table->model()->rowCount(), rows + 1);
        objectGuiHelper->deleteObject(opened.form);
    }

    // Lines of an order held in the items buffer: a copy and a delete stay
    // in the buffer until the order is saved; the save writes both, and a
    // line moved up keeps its new place.
    // Lines in the items buffer under a filter: the table shows the lines
    // the filter leaves, each with its own cells, and all of them again
    // once the filter goes; nothing is written.
    void bufferedLinesUnderAFilter()
    {
        const OrderTableForm opened = openOrderTable(
            7, boolProperty("useItemsBuffer")
                   + textProperty("tableFeatures", QStringLiteral("embeddedformedit_formeditrestricted")));
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(table->isUseItemsBuffer());
        QCOMPARE(model->rowCount(), 3);
        const int quantity = model->columnOfAlias(QStringLiteral("Количество"));
        QVERIFY(quantity >= 0);
        table->addFieldFilter(QStringLiteral("Номенклатура"), QStringLiteral("2"), QStringLiteral("="), false, true);
        QList<DBSerial> shown = idsOfModel(model);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, idsBySql(QStringLiteral(
                            "SELECT id FROM s_content.part_order_lines WHERE link = 7 AND goods = 2 ORDER BY id")));
        QList<int> quantities;
        for (int row = 0; row < model->rowCount(); ++row) {
            const DBSerial id = model->rowId(row);
            QCOMPARE(model->index(row, quantity).data(BaseTableModel::ValueRole).toString(),
                     stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE id = %1").arg(id)));
            QCOMPARE(model->index(row, quantity).data().toString(), model->index(row, quantity).data(BaseTableModel::ValueRole).toString());
            quantities << model->index(row, quantity).data(BaseTableModel::ValueRole).toInt();
        }
        std::sort(quantities.begin(), quantities.end());
        QCOMPARE(quantities, (QList<int>{1, 5}));
        // The current line by its id among the shown ones.
        table->selectItem(model->rowId(1), quantity);
        QCOMPARE(table->getCurrentRow(), 1);
        QCOMPARE(table->getCurrentObjectId(), model->rowId(1));
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-bufferfilter"));
        table->removeFieldFilter(QStringLiteral("Номенклатура"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 7")),
                 QStringLiteral("3"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // A line made current by its id reports it as a move in the view does:
    // its cell, its record (the data source follows) and the change of the
    // current row, each once; a move within the row reports the cell only,
    // and the line already current reports no change.
    void currentLineByIdReportedAsByTheView()
    {
        const OrderTableForm opened = openOrderTable(9, QString());
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QCOMPARE(model->rowCount(), 2);
        table->setRowIsCurrent(0, 0, true, false, true);
        QSignalSpy cells(table, SIGNAL(cellSelected(DBSerial,int)));
        QSignalSpy records(table, SIGNAL(setCurrentObjectId(DBSerial,int)));
        QSignalSpy changes(table, SIGNAL(currentItemChanged()));
        const struct
        {
            bool byId;
            int row;
            int column;
            int cells;
            int records;
            int changes;
        } moves[] = {{true, 1, 0, 1, 1, 1},  {false, 0, 0, 1, 1, 1}, {true, 1, 1, 1, 1, 1},
                     {true, 1, 2, 1, 0, 0},  {true, 1, 2, 0, 0, 0},  {false, 0, 1, 1, 1, 1}};
        for (const auto &move : moves) {
            cells.clear();
            records.clear();
            changes.clear();
            const DBSerial id = model->rowId(move.row);
            if (move.byId)
                table->selectItem(id, move.column);
            else
                table->setRowIsCurrent(move.row, move.column, true, false, true);
            const QString at = QStringLiteral("%1 to (%2, %3)")
                                   .arg(move.byId ? QStringLiteral("selectItem") : QStringLiteral("setRowIsCurrent"))
                                   .arg(move.row)
                                   .arg(move.column);
            QVERIFY2(table->getCurrentRow() == move.row, qPrintable(at));
            QVERIFY2(cells.size() == move.cells, qPrintable(at));
            QVERIFY2(records.size() == move.records, qPrintable(at));
            QVERIFY2(changes.size() == move.changes, qPrintable(at));
            if (move.cells > 0) {
                QCOMPARE(cells.last().at(0).value<DBSerial>(), id);
                QCOMPARE(cells.last().at(1).toInt(), move.column);
            }
            if (move.records > 0)
                QCOMPARE(records.last().at(0).value<DBSerial>(), id);
            QVERIFY2(DBSerial(opened.lines->getCurrentObjectId()) == id, qPrintable(at));
        }
        // A row given past the record's own (the table's row order is not
        // the data source's) still finds it: the scan goes on from the top.
        table->setRowIsCurrent(1, 0, true, false, true);
        table->selectItem(model->rowId(0), 0, 1);
        QCOMPARE(table->getCurrentRow(), 0);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A record chosen by id with a column the table does not have: the
    // record is made current at the nearest column (a column hidden since
    // the id and column were noted keeps the record current), and the
    // report names the column made current.
    void recordByIdWithAColumnPastTheTable_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("current"); // -2: the last column
        QTest::newRow("none") << -1 << 0;
        QTest::newRow("past the last") << 99 << -2;
        QTest::newRow("a column of the table") << 1 << 1;
    }
    void recordByIdWithAColumnPastTheTable()
    {
        QFETCH(int, column);
        QFETCH(int, current);
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        if (current == -2)
            current = model->columnCount() - 1;
        table->setRowIsCurrent(0, 0, true, false, true);
        QSignalSpy reported(table, SIGNAL(itemSelected(DBSerial,int)));
        const DBSerial id = model->rowId(2);
        table->selectItem(id, column);
        QCOMPARE(table->getCurrentRow(), 2);
        QCOMPARE(table->getCurrentColumn(), current);
        QVERIFY(!reported.isEmpty());
        QCOMPARE(reported.last().at(0).value<DBSerial>(), id);
        QCOMPARE(reported.last().at(1).toInt(), current);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A buffered line saved whole sends its own record's fields, also while
    // a filter shows the lines in other rows than the buffer holds them; a
    // script's view or type of a cell there is that line's.
    void bufferedLineSavedWithItsOwnFields()
    {
        const OrderTableForm opened = openOrderTable(9, boolProperty("useItemsBuffer"));
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QCOMPARE(model->rowCount(), 2);
        QList<ObjectItem> sent;
        connect(
            table, &BaseTable::saveObjectItem, this,
            [&sent](ObjectItem *item) {
                sent << *item;
                item->newId = item->id;
            },
            Qt::DirectConnection);
        const auto quantityOf = [this](DBSerial id) {
            return stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE id = %1").arg(id));
        };
        // Unfiltered, then with the line of quantity 1 alone (its buffer row is 1).
        for (const bool filtered : {false, true}) {
            if (filtered) {
                opened.lines->filterByField(QStringLiteral("Количество"), 1);
                QCOMPARE(model->rowCount(), 1);
            }
            for (int row = 0; row < model->rowCount(); ++row) {
                sent.clear();
                DBSerial savedId = 0;
                QVERIFY(table->saveDataFromRow(row, savedId, true));
                QCOMPARE(sent.size(), 1);
                const DBSerial id = model->rowId(row);
                QCOMPARE(DBSerial(sent.first().id), id);
                QCOMPARE(sent.first().getDataField(QStringLiteral("Количество")).getValue().toString(), quantityOf(id));
            }
        }
        const int quantity = model->columnOfAlias(QStringLiteral("Количество"));
        QCOMPARE(model->index(0, quantity).data(BaseTableModel::ValueRole).toInt(), 1);
        // A script's view and type of a cell go to that line's record too.
        const int own = model->unitRow(0);
        const int other = own == 0 ? 1 : 0;
        QVERIFY(own != 0);
        const QString otherView = opened.lines->getItemView(other, QStringLiteral("Количество")).toString();
        table->setItemView(0, quantity, QStringLiteral("одна штука"));
        QCOMPARE(opened.lines->getItemView(own, QStringLiteral("Количество")).toString(), QStringLiteral("одна штука"));
        QCOMPARE(model->index(0, quantity).data(Qt::EditRole).toString(), QStringLiteral("одна штука"));
        QCOMPARE(opened.lines->getItemView(other, QStringLiteral("Количество")).toString(), otherView);
        const QString otherType = opened.lines->getItemType(other, QStringLiteral("Количество")).toString();
        QVERIFY(otherType != QStringLiteral("ДробноеЧисло"));
        table->setItemType(0, quantity, QStringLiteral("ДробноеЧисло"));
        QCOMPARE(opened.lines->getItemType(own, QStringLiteral("Количество")).toString(), QStringLiteral("ДробноеЧисло"));
        QCOMPARE(opened.lines->getItemType(other, QStringLiteral("Количество")).toString(), otherType);
        QCOMPARE(opened.lines->getItemView(other, QStringLiteral("Количество")).toString(), otherView);
        objectGuiHelper->deleteObject(opened.form);
    }

    // With "useSerialNumberColumn" a sort by another column renumbers the
    // lines in the new order, after the user agreed; declined, nothing
    // changes; the serial-number column itself sorts without a question.
    void sortAsksBeforeRenumbering()
    {
        const OrderTableForm opened = openOrderTable(
            7, boolProperty("useItemsBuffer") + boolProperty("useSerialNumberColumn")
                   + textProperty("tableFeatures", QStringLiteral("embeddedformedit_formeditrestricted")));
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const int quantity = model->columnOfAlias(QStringLiteral("Количество"));
        const int serial = model->columnOfAlias(QStringLiteral("ПорядковыйНомер"));
        QVERIFY(quantity >= 0 && serial >= 0);
        const auto column = [model](int c) {
            QStringList values;
            for (int row = 0; row < model->rowCount(); ++row)
                values << model->index(row, c).data(BaseTableModel::ValueRole).toString();
            return values.join(QLatin1Char(','));
        };
        QCOMPARE(column(quantity), QStringLiteral("1,2,5"));
        const auto sorts = model->sortColumns();
        QSignalSpy renumbered(table, &BaseTable::fillSerialNumbers);
        QHeaderView *header = table->view()->horizontalHeader();

        messages->questions.clear();
        messages->answer = 0;
        emit header->sectionClicked(quantity);
        QCOMPARE(messages->questions.size(), 1);
        QVERIFY(messages->questions.first().contains(QStringLiteral("требуется их перенумерация")));
        QCOMPARE(model->sortColumns(), sorts);
        QCOMPARE(renumbered.size(), 0);
        QCOMPARE(column(quantity), QStringLiteral("1,2,5"));

        // Agreed twice: descending by quantity, numbered 1, 2, 3 that way.
        messages->answer = 1;
        emit header->sectionClicked(quantity);
        emit header->sectionClicked(quantity);
        QCOMPARE(messages->questions.size(), 3);
        QCOMPARE(renumbered.size(), 2);
        table->refreshTable();
        QCOMPARE(column(quantity), QStringLiteral("5,2,1"));
        QCOMPARE(column(serial), QStringLiteral("1,2,3"));

        // The serial numbers themselves: asked as every click of a
        // numbered table, but no renumbering.
        emit header->sectionClicked(serial);
        QCOMPARE(messages->questions.size(), 4);
        QCOMPARE(renumbered.size(), 2);
        QCOMPARE(column(quantity), QStringLiteral("5,2,1"));
        // Only the buffer changed.
        QCOMPARE(stored(QStringLiteral("SELECT string_agg(quantity::text, ',' ORDER BY serialNumber) FROM "
                                       "s_content.part_order_lines WHERE link = 7")),
                 QStringLiteral("1,2,5"));
        // Clicked again, the serial numbers still go up.
        emit header->sectionClicked(serial);
        QCOMPARE(model->sortColumns().value(0), qMakePair(serial, Qt::AscendingOrder));
        QCOMPARE(column(serial), QStringLiteral("1,2,3"));
        objectGuiHelper->deleteObject(opened.form);
    }

    void bufferedLinesSavedWithTheOrder()
    {
        const QList<DBSerial> before =
            idsBySql(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 7 ORDER BY serialNumber"));
        QCOMPARE(before.size(), 3);
        const OrderTableForm opened = openOrderTable(
            7, boolProperty("useItemsBuffer") + boolProperty("useSerialNumberColumn")
                   + textProperty("tableFeatures", QStringLiteral("embeddedformedit_formeditrestricted")));
        QVERIFY(opened.table && opened.lines && opened.controller);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(table->isUseItemsBuffer());
        QCOMPARE(table->getEditMode(), QStringLiteral("embeddedformedit"));
        QCOMPARE(idsOfModel(model), before);
        QSignalSpy changed(table, &BaseTable::setDataChanged);
        const QString count = QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 7");

        // Copy of the first line: a new line at the end with its values and
        // the next serial number, only in the buffer.
        table->setRowIsCurrent(0);
        table->onCopy();
        QCOMPARE(model->rowCount(), 4);
        const DBSerial copyId = model->rowId(3);
        QVERIFY(BaseDataSource::isTemporaryId(copyId));
        const int quantity = model->columnOfAlias(QStringLiteral("Количество"));
        const int serial = model->columnOfAlias(QStringLiteral("ПорядковыйНомер"));
        QVERIFY(quantity >= 0 && serial >= 0);
        QCOMPARE(model->index(3, quantity).data(BaseTableModel::ValueRole).toInt(), 1);
        QCOMPARE(model->index(3, serial).data(BaseTableModel::ValueRole).toInt(), 4);
        QCOMPARE(stored(count), QStringLiteral("3"));
        QVERIFY(!changed.isEmpty() && changed.last().at(0).toBool());

        // Delete of the second line: no question, out of the table, marked
        // deleted in the buffer; the line after it is current.
        messages->questions.clear();
        changed.clear();
        table->setRowIsCurrent(1);
        table->onDelete();
        QVERIFY2(messages->questions.isEmpty(), qPrintable(messages->questions.join(QLatin1Char('|'))));
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(!idsOfModel(model).contains(before.at(1)));
        QCOMPARE(opened.lines->getItemPointerState(before.at(1)), int(Deleted));
        QCOMPARE(table->getCurrentObjectId(), before.at(2));
        QVERIFY(!changed.isEmpty() && changed.last().at(0).toBool());
        QCOMPARE(stored(count), QStringLiteral("3"));

        // The copy moves up one place: the rows go by serial number.
        table->setRowIsCurrent(2);
        QCOMPARE(table->getCurrentObjectId(), copyId);
        table->onRowUp();
        QCOMPARE(idsOfModel(model), (QList<DBSerial>{before.at(0), copyId, before.at(2)}));
        QCOMPARE(table->getCurrentObjectId(), copyId);
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-buffered"));

        // The order's save writes the buffer: the deleted line is gone, the
        // copy is stored with the first line's values, in its place.
        messages->errors.clear();
        opened.controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
        const QList<DBSerial> after =
            idsBySql(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 7 ORDER BY serialNumber"));
        QCOMPARE(after.size(), 3);
        QVERIFY(!after.contains(before.at(1)));
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(2), before.at(2));
        QCOMPARE(stored(QStringLiteral("SELECT goods || ':' || quantity || ':' || price FROM s_content.part_order_lines "
                                       "WHERE id = %1")
                            .arg(after.at(1))),
                 stored(QStringLiteral("SELECT goods || ':' || quantity || ':' || price FROM s_content.part_order_lines "
                                       "WHERE id = %1")
                            .arg(before.at(0))));
        objectGuiHelper->deleteObject(opened.form);
    }

    // A line copied in the table (in the items buffer, or in place) takes
    // the values of the line, never a password's digest nor a field the
    // form never shows, as a record's copy does not: lines of order 7 with
    // such fields of their own (a fixture of two columns), the copy saved
    // with the order.
    void aCopiedLineTakesNoSecret_data()
    {
        QTest::addColumn<QString>("features");
        QTest::newRow("in the buffer") << QStringLiteral("embeddedformedit_formeditrestricted");
        QTest::newRow("in place") << QStringLiteral("directedit_formeditrestricted");
    }

    void aCopiedLineTakesNoSecret()
    {
        QFETCH(QString, features);
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                     "ALTER TABLE s_content.part_order_lines ADD COLUMN secret text, ADD COLUMN note_hidden text; "
                     "UPDATE s_content.part_order_lines SET secret = 'digest-of-7', note_hidden = 'служебное' "
                     "WHERE link = 7; "
                     "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                     "name_short, name_full, view_field, necessary_field, view_order, delete_action) VALUES "
                     "(99001, 2, 1007, 25, 1, 'Секрет', 'secret', 'Секрет', false, false, 30, ''), "
                     "(99002, 2, 1007, 11, 4, 'Служебное', 'note_hidden', 'Служебное', false, false, 31, '');"),
                           &error),
                 qPrintable(error));
        const auto dropFixture = qScopeGuard([this] {
            db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_table_field WHERE id IN (99001, 99002); "
                                     "DELETE FROM s_content.part_order_lines WHERE link = 7 AND serialNumber > 3; "
                                     "ALTER TABLE s_content.part_order_lines DROP COLUMN secret, DROP COLUMN note_hidden;"));
            zvtest::reloadMetadata();
        });
        zvtest::reloadMetadata();
        const OrderTableForm opened =
            openOrderTable(7, boolProperty("useItemsBuffer") + boolProperty("useSerialNumberColumn")
                                  + textProperty("tableFeatures", features));
        QVERIFY(opened.table && opened.lines && opened.controller);
        BaseTable *table = opened.table;
        const int rows = table->model()->rowCount();
        QCOMPARE(rows, 3);
        table->setRowIsCurrent(0);
        table->onCopy();
        QCOMPARE(table->model()->rowCount(), rows + 1);
        messages->errors.clear();
        opened.controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
        objectGuiHelper->deleteObject(opened.form);
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 7")),
                 QStringLiteral("4"));
        // The copy: the first line's goods and quantity, no secret.
        QCOMPARE(stored(QStringLiteral("SELECT goods || ':' || quantity || ':' || coalesce(nullif(secret, ''), '-') || ':' || "
                                       "coalesce(nullif(note_hidden, ''), '-') FROM s_content.part_order_lines "
                                       "WHERE link = 7 ORDER BY id DESC LIMIT 1")),
                 QStringLiteral("2:1:-:-"));
    }

    // The lines' table after their data source in the form (as a generated
    // record form has it): a line open in place and saved at once is
    // committed before the lines are packed and stored with the order (the
    // table's own commit came after the data source had packed the lines,
    // and the typed value was lost).
    void openLineAfterItsSourceSavedAtOnce()
    {
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
            "(62, 'З-0062', DATE '2026-04-05', 1, false); "
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
            "(62, 1, 2, 4, 1.00)")));
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"ФормаЗаказа\">"
            "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
            "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
            "<dataSource class=\"baseDataSource\" name=\"Строки\">%1</dataSource>"
            "<controller class=\"baseController\" name=\"Контроллер\">"
            "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
            "<widget class=\"baseTable\" name=\"ТаблицаСтрок\">"
            "<property name=\"tableDataSource\"><string>Строки</string></property>"
            "<property name=\"tableController\"><string>Контроллер</string></property></widget>"
            "</widget>").arg(boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit"))));
        QVERIFY(form);
        auto *order = qobject_cast<BaseDataSource *>(form->findObjectInAllChildObjects(QStringLiteral("Элемент")));
        auto *lines = qobject_cast<BaseDataSource *>(form->findObjectInAllChildObjects(QStringLiteral("Строки")));
        auto *table = qobject_cast<BaseTable *>(form->findObjectInAllChildObjects(QStringLiteral("ТаблицаСтрок")));
        auto *controller = qobject_cast<BaseController *>(form->findObjectInAllChildObjects(QStringLiteral("Контроллер")));
        QVERIFY(order && lines && table && controller);
        const ObjectHelper::ObjectInfo orders = objectHelper->getObjectByAlias(
            QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        const ObjectHelper::ObjectInfo linesTable = objectHelper->getObjectByAlias(
            QStringLiteral("СтрокиЗаказа"), ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
        const ObjectHelper::ObjectInfo record(QStringLiteral("function_item"), 62);
        // Opened as the program opens a record form: "GET" takes the lock.
        BaseBusinessLogic::executeOperation(record, orders, QStringLiteral("GET"), ObjectPropertyList());
        order->setObjectInfo(record);
        order->setParentObjectInfo(orders);
        lines->setObjectInfo(linesTable);
        lines->setParentObjectInfo(record);
        form->refreshWidget();
        lines->setLinkParams(objectHelper->getLinkField(orders, linesTable).toMap(), 62,
                             QStringLiteral("СсылкаНаЗаказы"));
        lines->refresh();
        form->getWidget()->show();
        QCOMPARE(table->model()->rowCount(), 1);
        table->editRow(0);
        QVERIFY(table->isInDirectEditing());
        FieldEdit *count = nullptr;
        for (const FieldEditPointer &pointer : table->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Количество"))
                count = edit;
        }
        QVERIFY(count);
        count->setValue(12);
        messages->errors.clear();
        controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
        QCOMPARE(stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE link = 62")),
                 QStringLiteral("12"));
        objectGuiHelper->deleteObject(form);
    }

    // A line open in place when the order is saved is committed into the
    // buffer first and saved with the order; one whose required field was
    // emptied stops the save with the message and stays open.
    void openLineSavedWithTheOrder()
    {
        const OrderTableForm opened = openOrderTable(
            9, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
        QVERIFY(opened.table && opened.controller);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(table->isDirectEdit());
        QCOMPARE(model->rowCount(), 2);
        opened.form->getWidget()->show();
        const auto editOf = [table](const char *alias) -> FieldEdit * {
            for (const FieldEditPointer &pointer : table->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QString::fromUtf8(alias))
                    return edit;
            }
            return nullptr;
        };
        const DBSerial first = model->rowId(0);
        const QString quantity = QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE id = %1");
        QCOMPARE(stored(quantity.arg(first)), QStringLiteral("4"));

        // A required field emptied: the save stops, nothing is written.
        table->editRow(1);
        QVERIFY(table->isInDirectEditing());
        FieldEdit *emptied = editOf("Количество");
        // Every cell of the line has its editor, the link fields too (the
        // link button of the current line gives way to the editor).
        for (const char *alias : {"Номенклатура", "Количество", "Цена"})
            QVERIFY2(editOf(alias), alias);
        // The line's link to its order is the platform's (a system field):
        // no column, so nothing to type into (the save fills it); the
        // line's own fields editable.
        QCOMPARE(model->columnOfAlias(QStringLiteral("Ссылка")), -1);
        QVERIFY(!editOf("Ссылка"));
        for (const char *alias : {"Номенклатура", "Количество", "Цена"})
            QVERIFY2(editOf(alias)->getEditable() && !editOf(alias)->getReadOnly(), alias);
        QCOMPARE(editOf("Номенклатура")->getValue().toULongLong(),
                 model->index(1, model->columnOfAlias(QStringLiteral("Номенклатура"))).data(BaseTableModel::ValueRole).toULongLong());
        QVERIFY(emptied);
        emptied->setValue(QVariant());
        messages->errors.clear();
        opened.controller->forceSave();
        QVERIFY(!messages->errors.isEmpty());
        QVERIFY2(messages->errors.join(QLatin1Char('|')).contains(QStringLiteral("Не заполнены обязательные поля")),
                 qPrintable(messages->errors.join(QLatin1Char('|'))));
        QVERIFY(table->isInDirectEditing());
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 9 AND quantity IS NULL")),
                 QStringLiteral("0"));
        table->commitAllRows(false, false, false);

        // A new quantity typed in the open line: the save commits and stores it.
        table->editRow(0);
        FieldEdit *count = editOf("Количество");
        QVERIFY(count);
        count->setValue(9);
        messages->errors.clear();
        opened.controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
        QVERIFY(!table->isInDirectEditing());
        QCOMPARE(stored(quantity.arg(first)), QStringLiteral("9"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // Neither header of a table with frozen columns takes the mouse while a
    // line is open in place: a drag on a frozen border resizes nothing, a
    // click on a frozen section neither sorts nor commits the line; both
    // headers take it again once the line is closed.
    void headersRestWhileALineIsOpen()
    {
        const OrderTableForm opened = openFrozenLines();
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        QVERIFY(QTest::qWaitForWindowExposed(opened.form->getWidget()));
        QTableView *frozenView = table->view()->frozenView();
        QVERIFY(frozenView);
        QHeaderView *main = table->view()->horizontalHeader();
        QHeaderView *frozen = frozenView->horizontalHeader();
        table->editRow(0);
        QVERIFY(table->isInDirectEditing());
        QVERIFY(!main->isEnabled());
        QVERIFY(!frozen->isEnabled());

        const auto mouse = [frozen](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPoint at(x, frozen->height() / 2);
            QMouseEvent event(type, at, frozen->viewport()->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(frozen->viewport(), &event);
        };
        const int width = table->view()->columnWidth(0);
        const int border = frozen->sectionViewportPosition(0) + frozen->sectionSize(0) - 1;
        mouse(QEvent::MouseButtonPress, border, Qt::LeftButton);
        mouse(QEvent::MouseMove, border + 40, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, border + 40, Qt::NoButton);
        QCOMPARE(table->view()->columnWidth(0), width);
        const auto sorts = table->model()->sortKeys();
        const int second = frozen->sectionViewportPosition(1) + frozen->sectionSize(1) / 2;
        mouse(QEvent::MouseButtonPress, second, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, second, Qt::NoButton);
        QVERIFY(table->isInDirectEditing());
        QCOMPARE(table->model()->sortKeys(), sorts);

        table->commitAllRows(false, false, false);
        QVERIFY(!table->isInDirectEditing());
        QVERIFY(main->isEnabled());
        QVERIFY(frozen->isEnabled());
        objectGuiHelper->deleteObject(opened.form);
    }

    // Frozen columns changed while a line is open (a form script may): a
    // frozen header made anew rests as the main one does, and takes the
    // mouse again when the line ends.
    void frozenHeaderMadeAgainRestsWhileALineIsOpen_data()
    {
        QTest::addColumn<QList<int>>("counts"); // frozen counts set one after the other, from 2
        QTest::newRow("2 -> 0 -> 2") << QList<int>{0, 2};
        QTest::newRow("2 -> 0 -> 1") << QList<int>{0, 1};
        QTest::newRow("2 -> 3") << QList<int>{3};
    }
    void frozenHeaderMadeAgainRestsWhileALineIsOpen()
    {
        QFETCH(QList<int>, counts);
        const OrderTableForm opened = openFrozenLines();
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        QVERIFY(QTest::qWaitForWindowExposed(opened.form->getWidget()));
        table->editRow(0);
        QVERIFY(table->isInDirectEditing());
        for (int count : counts)
            table->setFrozenColumnCount(count);
        QTableView *frozenView = table->view()->frozenView();
        QVERIFY(frozenView);
        QVERIFY(!table->view()->horizontalHeader()->isEnabled());
        QVERIFY(!frozenView->horizontalHeader()->isEnabled());
        const auto sorts = table->model()->sortKeys();
        QTest::mouseClick(frozenView->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(frozenView->horizontalHeader()->sectionViewportPosition(0) + 5,
                                 frozenView->horizontalHeader()->height() / 2));
        QVERIFY(table->isInDirectEditing());
        QCOMPARE(table->model()->sortKeys(), sorts);

        table->commitAllRows(false, false, false);
        QVERIFY(!table->isInDirectEditing());
        QVERIFY(table->view()->frozenView()->horizontalHeader()->isEnabled());
        objectGuiHelper->deleteObject(opened.form);
    }

    // However an open line ends (saved, Escape, dropped, the lines read
    // again under it), both headers and the scroll bar take the mouse again.
    void headersBackWhenALineEnds_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"save", "escape", "drop", "reload"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void headersBackWhenALineEnds()
    {
        QFETCH(QString, how);
        const OrderTableForm opened = openFrozenLines();
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        QVERIFY(QTest::qWaitForWindowExposed(opened.form->getWidget()));
        QVERIFY(table->view()->frozenView());
        QHeaderView *main = table->view()->horizontalHeader();
        QHeaderView *frozen = table->view()->frozenView()->horizontalHeader();
        table->editRow(0);
        QVERIFY(table->isInDirectEditing());
        QVERIFY(!main->isEnabled() && !frozen->isEnabled());
        if (how == QLatin1String("save"))
            QVERIFY(table->commitAllRows(true, true, true));
        else if (how == QLatin1String("escape"))
            QCOMPARE(table->processKeyPress(Qt::Key_Escape, 0), 3);
        else if (how == QLatin1String("drop"))
            table->commitAllRows(false, false, false);
        else
            opened.lines->refresh();
        QVERIFY(!table->isInDirectEditing());
        QVERIFY(main->isEnabled());
        QVERIFY(table->view()->frozenView());
        QVERIFY(table->view()->frozenView()->horizontalHeader()->isEnabled());
        QVERIFY(table->view()->verticalScrollBar()->isEnabled());
        objectGuiHelper->deleteObject(opened.form);
    }

    // A new line dropped before it was ever committed takes back the change
    // it gave the form only when it was the form's only change: a change of
    // the order made before the line or while it was open stays, and so
    // does a change made before a second line dropped.
    void droppedNewLineKeepsOtherChanges_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("changed");
        // a: a new line, d: it is dropped (Escape), c: the order changes.
        QTest::newRow("line only") << "ad" << false;
        QTest::newRow("two lines dropped") << "adad" << false;
        QTest::newRow("change before") << "cad" << true;
        QTest::newRow("change while open") << "acd" << true;
        QTest::newRow("change between two lines") << "adcad" << true;
    }
    void droppedNewLineKeepsOtherChanges()
    {
        QFETCH(QString, steps);
        QFETCH(bool, changed);
        const OrderTableForm opened = openOrderTable(
            9, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
        QVERIFY(opened.table && opened.order);
        BaseTable *table = opened.table;
        opened.form->getWidget()->show();
        // The form's flag, which its close question reads.
        BaseDataSource *form = opened.lines->topDataSource();
        QVERIFY(form);
        QVERIFY(!form->getDataChanged());
        const int rows = table->model()->rowCount();
        for (const QChar step : steps) {
            if (step == QLatin1Char('a')) {
                table->onAdd();
                QVERIFY(table->isInDirectEditing());
                QVERIFY(form->getDataChanged());
            } else if (step == QLatin1Char('d')) {
                QCOMPARE(table->processKeyPress(Qt::Key_Escape, 0), 3);
                QVERIFY(!table->isInDirectEditing());
                QCOMPARE(table->model()->rowCount(), rows);
            } else {
                form->setDataChanged(true);
            }
        }
        QCOMPARE(form->getDataChanged(), changed);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A form closed, or saved and closed, with a line left unfinished (a new
    // line without its goods) asks what to do with it: back to the line
    // (the form stays, the line open, nothing written) or drop it (the form
    // closes, the order keeps its stored lines). A plain save still refuses
    // the line with its message.
    void closingWithAnUnfinishedLine()
    {
        const QString lines = QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 9");
        const QString unfinished =
            QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = 9 AND goods IS NULL");
        for (const bool saveAndClose : {false, true}) {
            const OrderTableForm opened = openOrderTable(
                9, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
            QVERIFY(opened.table && opened.controller);
            BaseTable *table = opened.table;
            BaseController *controller = opened.controller;
            opened.form->getWidget()->show();
            table->onAdd();
            QVERIFY(table->isInDirectEditing());
            QCOMPARE(table->model()->rowCount(), 3);
            QSignalSpy closes(controller, SIGNAL(close()));
            const auto closeForm = [&]() {
                bool canClose = true;
                if (saveAndClose)
                    controller->prepareForSaveAndClose(false);
                else
                    controller->closed(&canClose);
                return saveAndClose ? !closes.isEmpty() : canClose;
            };
            const QString how = saveAndClose ? QStringLiteral("save and close") : QStringLiteral("close");
            messages->questions.clear();
            messages->errors.clear();
            if (saveAndClose) {
                // The plain save keeps its message and the line.
                controller->forceSave();
                QVERIFY2(messages->errors.join(QLatin1Char('|')).contains(QStringLiteral("Не заполнены обязательные поля")),
                         qPrintable(messages->errors.join(QLatin1Char('|'))));
                QVERIFY(messages->questions.isEmpty());
                QVERIFY(table->isInDirectEditing());
                messages->errors.clear();
            }
            // "Вернуться к строке".
            messages->answer = 0;
            QVERIFY2(!closeForm(), qPrintable(how));
            QCOMPARE(messages->questions.size(), 1);
            QVERIFY2(messages->questions.first().contains(QStringLiteral("Номенклатура")),
                     qPrintable(messages->questions.first()));
            QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
            QVERIFY(table->isInDirectEditing());
            QCOMPARE(table->model()->rowCount(), 3);
            QCOMPARE(stored(lines), QStringLiteral("2"));
            // "Удалить строку" (and "Нет" to keeping other changes).
            messages->questions.clear();
            messages->answer = 1;
            QVERIFY2(closeForm(), qPrintable(how));
            QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
            QVERIFY(!table->isInDirectEditing());
            QCOMPARE(table->model()->rowCount(), 2);
            QCOMPARE(stored(lines), QStringLiteral("2"));
            QCOMPARE(stored(unfinished), QStringLiteral("0"));
            objectGuiHelper->deleteObject(opened.form);
        }
    }

    // Typing into a line of the buffer open in place marks the lines
    // changed: keys typed into the focused quantity's line (the row's
    // editors made before, the integer editor tracks typing while it has
    // the focus), and a change the line's editor reports itself.
    void typedLineMarksTheLinesChanged()
    {
        const OrderTableForm opened = openOrderTable(
            8, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
        QVERIFY(opened.table && opened.controller && opened.order);
        BaseTable *table = opened.table;
        QWidget *window = opened.form->getWidget()->window();
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        const auto editOf = [table](const char *alias) -> FieldEdit * {
            for (const FieldEditPointer &pointer : table->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QString::fromUtf8(alias))
                    return edit;
            }
            return nullptr;
        };
        for (const bool typed : {true, false}) {
            table->editRow(typed ? 0 : 1);
            QVERIFY(table->isInDirectEditing());
            // The row's editors are there and settled before anything changes.
            QTest::qWait(50);
            opened.lines->setDataChanged(false);
            opened.order->setDataChanged(false);
            QVERIFY(!opened.lines->getDataChanged());
            QSignalSpy changed(table, SIGNAL(setDataChanged(bool)));
            FieldEdit *count = editOf("Количество");
            QVERIFY(count && count->focusWidget());
            if (typed) {
                auto *line = qobject_cast<QLineEdit *>(count->focusWidget());
                QVERIFY(line);
                line->setFocus(Qt::MouseFocusReason);
                QTRY_VERIFY(line->hasFocus());
                line->selectAll();
                QTest::keyClicks(line, QStringLiteral("17"));
                QCOMPARE(line->text(), QStringLiteral("17"));
            } else {
                count->setChanged(true);
            }
            // Reported after the typing pause at the latest, to the lines'
            // data source (whose part-table widget marks the record).
            QTRY_VERIFY_WITH_TIMEOUT(opened.lines->getDataChanged(), 5000);
            QVERIFY(!changed.isEmpty());
            QCOMPARE(changed.last().value(0).toBool(), true);
            table->commitAllRows(false, false, false);
        }
        QCOMPARE(stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE link = 8 ORDER BY serialNumber")),
                 QStringLiteral("4"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // Form editing: the commands ask the data source to open the record
    // (the child operations of the form), Enter activates the row; with
    // "useItemActivatedSignalOnly" activation only reports itself.
    void formEditAsksTheDataSource_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("Enter") << "enter" << "child GET" << true << false;
        QTest::newRow("edit") << "edit" << "child GET" << true << false;
        QTest::newRow("view") << "view" << "child GET" << true << true;
        QTest::newRow("copy") << "copy" << "child COPY" << true << false;
        QTest::newRow("add") << "add" << "child GET" << false << false;
        // A script's addRow() is the add command.
        QTest::newRow("addRow") << "addRow" << "child GET" << false << false;
    }

    void formEditAsksTheDataSource()
    {
        QFETCH(QString, command);
        QFETCH(QString, operation);
        QFETCH(bool, withId);
        QFETCH(bool, readOnly);
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table && opened.source);
        BaseTable *table = opened.table;
        QCOMPARE(table->getEditMode(), QStringLiteral("formedit"));
        QVERIFY(table->model()->rowCount() >= 2);
        const int rows = table->model()->rowCount();
        table->setRowIsCurrent(1);
        const DBSerial id = table->getCurrentObjectId();
        QVERIFY(id != 0);
        QSignalSpy activated(table, SIGNAL(itemActivated()));
        relay->runChildOperations = false;
        relay->operations.clear();
        if (command == QLatin1String("enter"))
            QTest::keyClick(table->view(), Qt::Key_Return);
        else if (command == QLatin1String("edit"))
            table->onEdit();
        else if (command == QLatin1String("view"))
            table->onView();
        else if (command == QLatin1String("copy"))
            table->onCopy();
        else if (command == QLatin1String("addRow"))
            QVERIFY(QMetaObject::invokeMethod(table, "addRow"));
        else
            table->onAdd();
        relay->runChildOperations = true;
        QCOMPARE(relay->operations, QStringList{operation});
        QCOMPARE(propertyValue(relay->lastProperties, "objectId").toULongLong(), withId ? id : DBSerial(0));
        QCOMPARE(propertyValue(relay->lastProperties, "readOnly").toBool(), readOnly);
        QCOMPARE(activated.size(), command == QLatin1String("enter") ? 1 : 0);
        // The form adds the record: no row in the table.
        QCOMPARE(table->model()->rowCount(), rows);
        objectGuiHelper->deleteObject(opened.form);
    }

    // Activation by its properties and modes: only the signal, a choice in
    // selection mode, the move commands' signals with the selected ids.
    void activationAndMoves()
    {
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("Склады"), QString(),
                                boolProperty("useItemActivatedSignalOnly") + boolProperty("multiSelection"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        table->setRowIsCurrent(0);
        QSignalSpy activated(table, SIGNAL(itemActivated()));
        QSignalSpy accepted(table, &BaseTable::selectAccept);
        relay->operations.clear();
        QTest::keyClick(table->view(), Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QVERIFY(relay->operations.isEmpty());
        // Choosing from the list: Enter accepts the current row.
        table->setValue(QStringLiteral("useItemActivatedSignalOnly"), QString(), false);
        table->setSelectionMode(true);
        QTest::keyClick(table->view(), Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(relay->operations.isEmpty());
        table->setSelectionMode(false);
        table->setShowMultiSelectionMode(true);
        // Move to a group: the current record, then all selected.
        QSignalSpy toGroup(table, &BaseTable::moveToGroup);
        QSignalSpy itemsToGroup(table, &BaseTable::moveItemsToGroup);
        selectRows(table, {0, 1});
        table->onMoveToGroup();
        QCOMPARE(toGroup.size(), 1);
        QCOMPARE(toGroup.first().at(0).value<DBSerial>(), table->getCurrentObjectId());
        QCOMPARE(itemsToGroup.size(), 1);
        QCOMPARE(itemsToGroup.first().at(0).value<QList<DBSerial>>(),
                 (QList<DBSerial>{table->model()->rowId(0), table->model()->rowId(1)}));
        objectGuiHelper->deleteObject(opened.form);
    }

    // A form's handler of a row chosen (each of the table's reports of it)
    // may close the form, its close deleting it at once: the choice ends
    // there, made by the form, by a script's selectItem or by the arrow key.
    // It went on in the freed table to tell the rest, and the program
    // crashed. The view, still inside its report, goes once that has ended
    // (deleted at once, its selection model went on in freed memory).
    void aChoiceHandlerThatClosesTheFormEndsTheChoice_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("road");
        for (const char *signal : {"itemSelected(bool)", "cellSelected(DBSerial,int)", "itemSelected(DBSerial,int)",
                                   "setCurrentObjectId(DBSerial,int)", "currentItemChanged()"}) {
            for (const char *road : {"the form", "a script", "the arrow key"})
                QTest::addRow("%s, %s", signal, road) << QByteArray(signal) << QString::fromLatin1(road);
        }
        QTest::newRow("featureChanged(QString,bool), a script")
            << QByteArray("featureChanged(QString,bool)") << QStringLiteral("a script");
        QTest::newRow("selectedItemChanged(), a script's rows")
            << QByteArray("selectedItemChanged()") << QStringLiteral("a script's rows");
        // The row already current: no move of the view reports it, the
        // choice itself does.
        for (const char *signal : {"itemSelected(bool)", "featureChanged(QString,bool)", "itemSelected(DBSerial,int)"})
            QTest::addRow("%s, a script on the current row", signal)
                << QByteArray(signal) << QStringLiteral("a script on the current row");
    }

    void aChoiceHandlerThatClosesTheFormEndsTheChoice()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QString, road);
        DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        table->setRowIsCurrent(0);
        QVERIFY(table->model()->rowCount() > 2);
        QPointer<ObjectWidget> form(opened.form);
        FormCloser closer;
        closer.form = opened.form;
        closer.watched = table->view();
        QVERIFY(connect(table, ("2" + signal).constData(), &closer, SLOT(closeForm())));
        if (road == QLatin1String("the form"))
            table->setRowIsCurrent(1);
        else if (road == QLatin1String("a script"))
            table->selectItem(table->model()->rowId(2), 0, -1);
        else if (road == QLatin1String("a script on the current row"))
            table->selectItem(table->model()->rowId(0), 0, -1);
        else if (road == QLatin1String("a script's rows"))
            table->selectItems({table->model()->rowId(2)});
        else
            QTest::keyClick(table->view(), Qt::Key_Down);
        QVERIFY(form.isNull());
        // Inside a report of the view the view outlives the close; a choice
        // of the current row is no report of it.
        if (road != QLatin1String("a script on the current row"))
            QVERIFY(closer.watchedOutlived);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(closer.watched.isNull());
    }

    void activationHandlerThatClosesTheForm_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("double click") << false;
        QTest::newRow("Enter") << true;
    }

    // A form's handler of "a record is activated" may close the form (as a
    // close whose end deletes it at once): the activation ends there. It
    // went on in the freed table to read its properties, and the program
    // crashed.
    void activationHandlerThatClosesTheForm()
    {
        QFETCH(bool, byKey);
        DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        table->setRowIsCurrent(0);
        QPointer<ObjectWidget> form(opened.form);
        int activated = 0;
        connect(table, qOverload<>(&BaseTable::itemActivated), this, [&opened, &activated] {
            ++activated;
            objectGuiHelper->deleteObject(opened.form);
        });
        if (byKey)
            QTest::keyPress(table->view(), Qt::Key_Return);
        else
            emit table->view()->doubleClicked(table->view()->currentIndex());
        QCOMPARE(activated, 1);
        QVERIFY(form.isNull());
    }

    // Deleting in the database: one transaction for the selection, so a
    // refused record keeps every record; "no" deletes nothing; the row
    // after the deleted ones becomes current.
    void deleteInOneTransaction()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                     "INSERT INTO s_content.dict_stores (id, name) VALUES "
                     "(801, 'Удалить А'), (802, 'Нельзя удалить Б'), (803, 'Удалить В'), (804, 'Остаётся Г'); "
                     "CREATE FUNCTION s_content.tf_refuse_store_delete_b() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF OLD.name LIKE 'Нельзя%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN OLD; END $$; "
                     "CREATE TRIGGER trg_refuse_store_delete_b BEFORE DELETE ON s_content.dict_stores "
                     "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_store_delete_b()"),
                 &error),
                 qPrintable(error));
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("Склады"), QString(), boolProperty("multiSelection"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const auto rowOf = [model](DBSerial id) { return idsOfModel(model).indexOf(id); };
        const QString left = QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE id BETWEEN 801 AND 804");
        QCOMPARE(stored(left), QStringLiteral("4"));
        QSignalSpy started(table, &BaseTable::deleteStarted);
        const struct
        {
            QList<DBSerial> ids;
            int answer;
            int left;
            int questions;
        } cases[] = {{{801, 802, 803}, 1, 4, 1}, {{801, 803}, 0, 4, 1}, {{801, 803}, 1, 2, 1}};
        for (const auto &c : cases) {
            QList<int> rows;
            for (DBSerial id : c.ids)
                rows << rowOf(id);
            QVERIFY(!rows.contains(-1));
            table->setRowIsCurrent(rows.first(), 0, true, true, false);
            selectRows(table, rows);
            QCOMPARE(table->getSelectedIds(), c.ids);
            messages->questions.clear();
            messages->answer = c.answer;
            table->onDelete();
            messages->answer = 1;
            QCOMPARE(messages->questions.size(), c.questions);
            QVERIFY(messages->questions.first().contains(QStringLiteral("(количество: %1)").arg(c.ids.size())));
            QCOMPARE(stored(left).toInt(), c.left);
            QVERIFY(!dbUtils->isHaveTransaction());
        }
        QCOMPARE(started.size(), 2);
        // Deleted rows are out of the table; the row after them is current.
        QCOMPARE(rowOf(801), -1);
        QCOMPARE(rowOf(803), -1);
        QCOMPARE(table->getCurrentObjectId(), DBSerial(804));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The middle one of three delete marks is refused inside the table's
    // transaction (a trigger): its logic tells why and ends the
    // transaction, and the marks after it are not stored on their own: none
    // of the three is marked, one box, no transaction left open.
    void aRefusedMarkStoresNoneOfTheMarks()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                     "INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, serial_number) "
                     "SELECT n, 'Метка ' || n, parent_id, false, false, n FROM s_content.dict_catalogue, "
                     "generate_series(921, 923) n WHERE id = 6; "
                     "CREATE FUNCTION s_content.tf_refuse_mark_922() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF NEW.id = 922 THEN RAISE EXCEPTION 'refused 922'; END IF; RETURN NEW; END $$; "
                     "CREATE TRIGGER trg_refuse_mark_922 BEFORE UPDATE ON s_content.dict_catalogue "
                     "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_mark_922()"),
                 &error),
                 qPrintable(error));
        const auto dropped = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DROP TRIGGER trg_refuse_mark_922 ON s_content.dict_catalogue; "
                                     "DELETE FROM s_content.dict_catalogue WHERE id BETWEEN 921 AND 923"));
        });
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("КаталогТоваров"), QString(), boolProperty("multiSelection"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        QList<int> rows;
        for (DBSerial id : {921, 922, 923})
            rows << idsOfModel(table->model()).indexOf(id);
        QVERIFY(!rows.contains(-1));
        table->setRowIsCurrent(rows.first(), 0, true, true, false);
        selectRows(table, rows);
        messages->errors.clear();
        messages->answer = 1;
        table->onDeleteMark();
        QCOMPARE(stored(QStringLiteral("SELECT string_agg(id || ':' || deletion_mark, ',' ORDER BY id) "
                                       "FROM s_content.dict_catalogue WHERE id BETWEEN 921 AND 923")),
                 QStringLiteral("921:false,922:false,923:false"));
        QVERIFY2(messages->errors.size() == 1, qPrintable(messages->errors.join(QLatin1Char('|'))));
        QVERIFY(messages->errors.first().contains(QStringLiteral("refused 922")));
        QVERIFY(!dbUtils->isHaveTransaction());
        objectGuiHelper->deleteObject(opened.form);
    }

    // The database refuses the delete and the delete mark at commit (a
    // deferred trigger): the user is told in words, no transaction is left
    // open, the records are stored as before and the table shows them.
    void aCommitTheDatabaseRefusesIsTold()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                     "INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, serial_number) "
                     "SELECT 911, 'Отказ при фиксации А', parent_id, false, false, 911 FROM s_content.dict_catalogue WHERE id = 6; "
                     "INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, serial_number) "
                     "SELECT 912, 'Отказ при фиксации Б', parent_id, false, false, 912 FROM s_content.dict_catalogue WHERE id = 6; "
                     "CREATE FUNCTION s_content.tf_refuse_catalogue_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF OLD.id IN (911, 912) THEN RAISE EXCEPTION 'refused at commit'; END IF; RETURN NULL; END $$; "
                     "CREATE CONSTRAINT TRIGGER trg_refuse_catalogue_at_commit AFTER UPDATE OR DELETE ON s_content.dict_catalogue "
                     "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_catalogue_at_commit()"),
                 &error),
                 qPrintable(error));
        const auto dropped = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DROP TRIGGER trg_refuse_catalogue_at_commit ON s_content.dict_catalogue; "
                                     "DELETE FROM s_content.dict_catalogue WHERE id IN (911, 912)"));
        });
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("КаталогТоваров"), QString(), boolProperty("multiSelection"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const QString rows = QStringLiteral(
            "SELECT string_agg(id || ':' || deletion_mark, ',' ORDER BY id) FROM s_content.dict_catalogue WHERE id IN (911, 912)");
        const QString before = stored(rows);
        QCOMPARE(before, QStringLiteral("911:false,912:false"));
        const struct
        {
            const char *command;
            void (BaseTable::*run)();
        } cases[] = {{"delete", &BaseTable::onDelete}, {"delete mark", &BaseTable::onDeleteMark}};
        for (const auto &c : cases) {
            const int first = idsOfModel(model).indexOf(911);
            const int second = idsOfModel(model).indexOf(912);
            QVERIFY2(first >= 0 && second >= 0, c.command);
            table->setRowIsCurrent(first, 0, true, true, false);
            selectRows(table, {first, second});
            QCOMPARE(table->getSelectedIds(), (QList<DBSerial>{911, 912}));
            messages->errors.clear();
            messages->answer = 1;
            (table->*c.run)();
            QVERIFY2(messages->errors.size() == 1,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.command), messages->errors.join(QLatin1Char('|')))));
            QCOMPARE(messages->errors.first().section(QLatin1Char('|'), 0, 0),
                     QStringLiteral("Не удалось зафиксировать изменения в базе данных"));
            QVERIFY2(!dbUtils->isHaveTransaction(), c.command);
            QCOMPARE(stored(rows), before);
            QVERIFY2(idsOfModel(model).contains(911) && idsOfModel(model).contains(912), c.command);
        }
        objectGuiHelper->deleteObject(opened.form);
    }

    // Without a row count the rows come page by page when the view reaches
    // its end: the count grows, every id once in the order of SQL.
    void noScrollLoadsPageByPage()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), boolProperty("noScroll"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(table->isNoScroll());
        opened.form->getWidget()->show();
        const QList<DBSerial> all = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY id"));
        QVERIFY(all.size() > 1000);
        const int firstPage = model->rowCount();
        QVERIFY2(firstPage > 0 && firstPage <= 101, qPrintable(QString::number(firstPage)));
        QCOMPARE(idsOfModel(model), all.mid(0, firstPage));
        QSignalSpy info(table, &BaseTable::showTableInfo);
        // The end of the view asks for the next page, once per end reached.
        QScrollBar *bar = table->view()->verticalScrollBar();
        int pages = 1;
        while (model->rowCount() < all.size() && pages < 30) {
            const int before = model->rowCount();
            // The view lays the new rows out (its scroll range) afterwards.
            QApplication::processEvents();
            bar->setValue(bar->maximum());
            QVERIFY2(model->rowCount() > before, qPrintable(QString::number(before)));
            ++pages;
        }
        QCOMPARE(idsOfModel(model), all);
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QCOMPARE(model->rowCount(), all.size());
        QVERIFY(!info.isEmpty());
        QVERIFY(info.last().at(0).toString().contains(
            QStringLiteral("не определено, загружено: %1").arg(all.size())));
        // Reaching the last row loads the next page; walking on with the
        // keyboard to the end of the view, the row after the current one
        // becomes current when the next page came.
        opened.source->refreshAll(false);
        QCOMPARE(model->rowCount(), firstPage);
        QApplication::processEvents();
        table->setRowIsCurrent(firstPage - 1);
        QCOMPARE(model->rowCount(), 2 * firstPage);
        QCOMPARE(table->getCurrentRow(), firstPage - 1);
        QTest::keyClick(table->view(), Qt::Key_Down);
        QCOMPARE(table->getCurrentRow(), firstPage);
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QCOMPARE(model->rowCount(), 3 * firstPage);
        QCOMPARE(table->getCurrentRow(), firstPage + 1);
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-noscroll"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The information line counts the records, the rows in sight and the
    // selected ones, and the fields shown of all the table's fields.
    void infoLineCountsTheShownFieldsOfAll()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        FieldsHelper *helper = table->getFieldsHelper();
        QVERIFY(helper);
        opened.form->getWidget()->show();
        // One of the two fields hidden from a script.
        table->setColumnVisibleByAlias(QStringLiteral("ИНН"), false);
        table->refreshTable();
        const int shown = helper->fieldsForSelectCount();
        const int all = helper->totalFieldsCount();
        QVERIFY2(shown > 0 && all > shown, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(all)));
        QSignalSpy info(table, &BaseTable::showTableInfo);
        table->setRowIsCurrent(0);
        table->fillTableInfo();
        QVERIFY(!info.isEmpty());
        const QString line = info.last().at(0).toString();
        const int records =
            idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations")).size();
        QVERIFY2(line.startsWith(QStringLiteral("Количество записей: %1, показано: с 1 по ").arg(records)), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(", выбрано: 1, отображено: %1 полей из %2").arg(shown).arg(all)),
                 qPrintable(line));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The totals row under the lines: the sums of the data source's
    // basement under their columns, again after a line is deleted.
    void basementShowsTheTotals()
    {
        const OrderTableForm opened = openOrderTable(8, QString());
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        opened.form->getWidget()->show();
        table->refreshTable();
        QVERIFY(table->basementView());
        QCOMPARE(table->basementText(QStringLiteral("Количество")).simplified(), QStringLiteral("Итого: 10"));
        QVERIFY2(table->basementText(QStringLiteral("Цена")).contains(QStringLiteral("30")),
                 qPrintable(table->basementText(QStringLiteral("Цена"))));
        const int quantity = table->model()->columnOfAlias(QStringLiteral("Количество"));
        QCOMPARE(table->basementView()->model()->index(0, quantity).data().toString(), QStringLiteral("Итого: 10"));
        // The row lies under the rows, as wide as the view.
        QVERIFY(table->basementView()->isVisible());
        QVERIFY(table->basementView()->geometry().top() >= table->view()->viewport()->geometry().bottom());
        QCOMPARE(table->basementView()->columnWidth(quantity), table->view()->columnWidth(quantity));
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-basement"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The catalogue's rows by their state: a group and a record get their
    // icons of the theme, a record marked for deletion its "-deleted" icon
    // and the grey of the theme's constant, which the table's constants
    // override; its flags are drawn as check boxes, not as text.
    void rowStateAndPictures()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.dict_catalogue SET deletion_mark = true WHERE id = 4"),
                           &error),
                 qPrintable(error));
        for (const QString &override : {QString(), QStringLiteral("#123456")}) {
            const QString constants =
                override.isEmpty() ? QString()
                                   : textProperty("constants", QStringLiteral("{\"DeletedItemForegroundColor\": \"%1\"}")
                                                                   .arg(override));
            const DictionaryTableForm opened =
                openDictionaryTable(QStringLiteral("КаталогТоваров"), QString(), constants);
            QVERIFY(opened.table);
            BaseTableModel *model = opened.table->model();
            const QList<DBSerial> ids = idsOfModel(model);
            const int marked = ids.indexOf(4);
            const int group = ids.indexOf(1);
            int record = -1;
            for (int row = 0; row < model->rowCount() && record < 0; ++row) {
                if (!model->index(row, 0).data(BaseTableModel::GroupRole).toBool()
                    && !model->index(row, 0).data(BaseTableModel::MarkedForDeletionRole).toBool())
                    record = row;
            }
            QVERIFY(marked >= 0 && group >= 0 && record >= 0);
            const auto iconKey = [model](int row) {
                return model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey();
            };
            QVERIFY(model->index(marked, 0).data(BaseTableModel::MarkedForDeletionRole).toBool());
            QVERIFY(model->index(group, 0).data(BaseTableModel::GroupRole).toBool());
            QCOMPARE(iconKey(group), styleHelper->getIcon(QStringLiteral("tree/folder_closed")).cacheKey());
            QCOMPARE(iconKey(record), styleHelper->getIcon(QStringLiteral("tree/folder_file")).cacheKey());
            QCOMPARE(iconKey(marked), styleHelper->getIcon(QStringLiteral("tree/folder_closed-deleted")).cacheKey());
            QVERIFY(!styleHelper->getIcon(QStringLiteral("tree/folder_closed-deleted")).isNull());
            const QColor grey = model->index(marked, 1).data(Qt::ForegroundRole).value<QBrush>().color();
            QCOMPARE(grey.name(), override.isEmpty() ? QStringLiteral("#8a8a8a") : override);
            QVERIFY(!model->index(record, 1).data(Qt::ForegroundRole).isValid());
            // The deletion mark: a check box picture, no text.
            const int mark = model->columnOfAlias(QStringLiteral("ПометкаУдаления"));
            QVERIFY(mark >= 0);
            QCOMPARE(model->index(marked, mark).data(BaseTableModel::CellWidgetRole).toString(),
                     QStringLiteral("CheckBox"));
            QCOMPARE(model->index(marked, mark).data(Qt::DisplayRole).toString(), QString());
            const QImage checked = model->index(marked, mark).data(Qt::DecorationRole).value<QPixmap>().toImage();
            const QImage unchecked = model->index(record, mark).data(Qt::DecorationRole).value<QPixmap>().toImage();
            QVERIFY(!checked.isNull() && !unchecked.isNull());
            QCOMPARE(checked, QImage(systemUtils->getImage(QStringLiteral("components/checkbox-checked")))
                                  .convertToFormat(checked.format()));
            QVERIFY(checked != unchecked);
            opened.form->getWidget()->show();
            if (override.isEmpty())
                zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-rowstate"));
            objectGuiHelper->deleteObject(opened.form);
        }
    }

    // What scripts set on cells, rows and columns shows until the rows are
    // read again; values change only in a table edited in place.
    void scriptAppearance()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(model->rowCount() >= 3 && model->columnCount() >= 1);
        const int name = model->columnOfAlias(QStringLiteral("Наименование"));
        QVERIFY(name >= 0);
        const auto colour = [model](int row, int column, int role) {
            return model->index(row, column).data(role).value<QBrush>().color().name();
        };
        // Highlighting: red by default, black when switched off; a whole
        // row, one cell of it back.
        QVERIFY(table->setRowHighlighting(1));
        for (int column = 0; column < model->columnCount(); ++column)
            QCOMPARE(colour(1, column, Qt::ForegroundRole), QStringLiteral("#ff0000"));
        QVERIFY(table->setItemHighlighting(1, name, false));
        QCOMPARE(colour(1, name, Qt::ForegroundRole), QStringLiteral("#000000"));
        QVERIFY(table->setColumnHighlighting(name, true, QStringLiteral("#0000ff")));
        QCOMPARE(colour(2, name, Qt::ForegroundRole), QStringLiteral("#0000ff"));
        QVERIFY(table->setItemBackground(0, name, QStringLiteral("#00ff00")));
        QCOMPARE(colour(0, name, Qt::BackgroundRole), QStringLiteral("#00ff00"));
        // A font from the cell's own: "bold" and "italic" count, other keys
        // are ignored.
        QVERIFY(table->setItemFont(0, name, {{QStringLiteral("bold"), true}, {QStringLiteral("underline"), true}}));
        QVERIFY(table->setItemFont(0, name, {{QStringLiteral("italic"), true}}));
        const QFont font = model->index(0, name).data(Qt::FontRole).value<QFont>();
        QVERIFY(font.bold() && font.italic() && !font.underline());
        // A cell without a font of its own starts from the table's font (the
        // theme's): the application's default font would change its family.
        QWidget *view = table->getWidget();
        view->setStyleSheet(QStringLiteral("font-family: \"URW Bookman\";"));
        view->ensurePolished();
        QVERIFY(view->font().family() != QApplication::font().family());
        QVERIFY(!model->index(1, name).data(Qt::FontRole).isValid());
        QVERIFY(table->setItemFont(1, name, {{QStringLiteral("bold"), true}}));
        const QFont themed = model->index(1, name).data(Qt::FontRole).value<QFont>();
        QCOMPARE(themed.family(), view->font().family());
        QVERIFY(themed.bold());
        QVERIFY(table->setItemToolTip(0, name, QStringLiteral("Подсказка")));
        QCOMPARE(model->index(0, name).data(Qt::ToolTipRole).toString(), QStringLiteral("Подсказка"));
        QVERIFY(!table->setRowFont(model->rowCount() + 5, {{QStringLiteral("bold"), true}}));
        QVERIFY(!table->setItemBackground(0, model->columnCount(), QStringLiteral("#00ff00")));
        opened.form->getWidget()->show();
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-appearance"));
        // Reading: the current row's value by column and by alias; a value
        // is set only in a table edited in place.
        table->setRowIsCurrent(2);
        QCOMPARE(table->getCurrentRowItemValue(QStringLiteral("Наименование")), table->getItemValue(2, name));
        QCOMPARE(table->getCurrentRowItemView(QStringLiteral("Наименование")).toString(),
                 model->index(2, name).data(Qt::EditRole).toString());
        QCOMPARE(table->getCurrentRowIdForScript().toULongLong(), model->rowId(2));
        const QVariant before = table->getItemValue(2, name);
        table->setItemValue(2, name, QStringLiteral("Другое"));
        QCOMPARE(table->getItemValue(2, name), before);
        // The rows read again: the appearance is gone.
        opened.source->refreshAll(false);
        QVERIFY(!model->index(1, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(0, name).data(Qt::FontRole).isValid());
        objectGuiHelper->deleteObject(opened.form);
    }

    // Filters from scripts: on a field's value (a quoting attempt is only
    // a value), a custom condition under its id; removed one by one, the
    // user's all at once; the rows follow the SQL of the same condition.
    // Cells, columns, the filter by the current value and a row's save as
    // scripts call them.
    void restOfTheScriptInterface()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table && opened.source);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        opened.form->getWidget()->show();
        const int name = table->getColumnByAlias(QStringLiteral("Наименование"));
        const int inn = table->getColumnByAlias(QStringLiteral("ИНН"));
        QVERIFY(name >= 0 && inn >= 0);
        const int row = idsOfModel(model).indexOf(17);
        QVERIFY(row >= 0);

        // The view of a cell as the table holds it, not saved; the id of
        // one cell only.
        table->setItemView(row, name, QStringLiteral("Показано иначе"));
        QCOMPARE(table->getItemView(row, name).toString(), QStringLiteral("Показано иначе"));
        QCOMPARE(model->index(row, name).data().toString(), QStringLiteral("Показано иначе"));
        QCOMPARE(table->getItemValue(row, name).toString(), QStringLiteral("Организация 17"));
        table->setItemId(row, inn, 777);
        QCOMPARE(table->getItemId(row, inn), DBSerial(777));
        QCOMPARE(table->getItemId(row, name), DBSerial(17));
        table->setItemView(model->rowCount(), name, QStringLiteral("вне таблицы"));

        // Captions and visibility wait for the fields to be set up again.
        const QString caption = table->getColumnCaption(inn);
        table->setColumnCaption(inn, QStringLiteral("Налоговый номер"));
        table->setColumnVisibleByAlias(QStringLiteral("Наименование"), false);
        QCOMPARE(table->getColumnCaption(inn), caption);
        QVERIFY(!table->view()->isColumnHidden(name));
        QCOMPARE(table->getColumnCaptionByAlias(QStringLiteral("ИНН")), QStringLiteral("Налоговый номер"));
        QVERIFY(!table->getColumnVisible(name));
        QVERIFY(table->getColumnVisibleByAlias(QStringLiteral("ИНН")));
        table->refreshTable();
        // The hidden field is no column once the fields are set up again.
        QCOMPARE(table->getColumnCaption(table->getColumnByAlias(QStringLiteral("ИНН"))),
                 QStringLiteral("Налоговый номер"));
        QCOMPARE(table->getColumnByAlias(QStringLiteral("Наименование")), -1);
        table->setColumnVisibleByAlias(QStringLiteral("Наименование"), true);
        table->refreshTable();
        QCOMPARE(table->getColumnByAlias(QStringLiteral("Наименование")), name);
        QCOMPARE(table->getColumnByAlias(QStringLiteral("ИНН")), inn);
        QVERIFY(!table->view()->isColumnHidden(name));

        // The filter by the current cell's value through the fields helper:
        // the rows of that name, the same record current; the user's filter
        // goes with onRemoveFilter.
        const int all = model->rowCount();
        table->setRowIsCurrent(idsOfModel(model).indexOf(17), name);
        QSignalSpy filtered(table, &BaseTable::haveFilters);
        table->onSetupFilterCurrent();
        QList<DBSerial> ids = idsOfModel(model);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, idsBySql(QStringLiteral(
                          "SELECT id FROM s_content.dict_organizations WHERE name = 'Организация 17' ORDER BY id")));
        QCOMPARE(table->getCurrentObjectId(), DBSerial(17));
        QCOMPARE(table->getCurrentColumn(), name);
        QVERIFY(!filtered.isEmpty() && filtered.last().at(0).toBool());
        table->onRemoveFilter();
        QCOMPARE(model->rowCount(), all);
        QCOMPARE(table->getCurrentObjectId(), DBSerial(17));

        // A row saved from a script: only with direct edit for the shown
        // cells; with every field of the row also without it.
        const int current = table->getCurrentRow();
        DBSerial savedId = 0;
        QVERIFY(!table->saveDataFromRow(current));
        opened.source->setItemValue(current, QStringLiteral("ИНН"), QStringLiteral("1234567890"));
        QVERIFY(table->saveDataFromRow(current, savedId, true));
        QCOMPARE(savedId, DBSerial(17));
        QCOMPARE(db.query(QStringLiteral("SELECT inn FROM s_content.dict_organizations WHERE id = 17")),
                 QStringList{QStringLiteral("1234567890")});
        QCOMPARE(db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = 17")),
                 QStringList{QStringLiteral("Организация 17")});
        objectGuiHelper->deleteObject(opened.form);
    }

    // A script reaches the table by names only: each of these is a function
    // of the table's script object, and the answers are the table's.
    void scriptCallsTheTableByName()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table && opened.source);
        BaseTable *table = opened.table;
        QVERIFY(table->model()->rowCount() >= 3);
        table->setRowIsCurrent(2);
        QScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("t"), engine.newQObject(table));
        const QStringList names{
            // signals
            "select", "refresh", "saveObjectItem", "askGroupMark", "print", "findLinks", "setSelectedObjectIds",
            "getFieldWithValue", "dropEventOnRowSignal", "itemBeforeCommited", "itemsChanged", "itemsShowed",
            "embeddedEditItemsChanged", "showTableCaption",
            // slots
            "isReady", "onPrint", "onFindLinks", "getSelectedItems", "getSelectedIdsToScripts", "getItemOffset",
            "getItemParentId", "clear", "commitRows", "sortTableView", "setSorts", "setDefaultSorts",
            "refreshFieldsHelper", "removeRow", "onDefaultTableHeaders", "onZoomTableHeaders", "onCommitAccept",
            "onCommitReject", "getCommitedRow", "getCurrentFieldEdit", "doResize", "updatesEnabled",
            "currentItemIsSelected", "setFieldEditChangesListener", "updateFrozenTableGeometry"};
        QStringList missing;
        for (const QString &name : names) {
            if (engine.evaluate(QStringLiteral("typeof t.%1").arg(name)).toString() != QLatin1String("function"))
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        const DBSerial third = table->model()->rowId(2);
        const struct
        {
            const char *script;
            QString answer;
        } cases[] = {
            {"t.isReady()", "true"},
            {"t.currentItemIsSelected()", "true"},
            {"t.getSelectedIdsToScripts().length", "1"},
            {"t.getSelectedIdsToScripts()[0] == t.getCurrentRowIdForScript()", "true"},
            // The data source answers the row of a record.
            {"t.getItemOffset(t.getCurrentRowIdForScript())", "2"},
            // Stores have no groups: no parent, and none out of range.
            {"t.getItemParentId(0, 0)", "0"},
            {"t.getItemParentId(-1, 0)", "0"},
            {"t.getCommitedRow()", "-1"},
            {"t.getCurrentFieldEdit()", "null"},
        };
        for (const auto &entry : cases) {
            const QScriptValue result = engine.evaluate(QString::fromUtf8(entry.script));
            QVERIFY2(!engine.hasUncaughtException(), qPrintable(result.toString()));
            QCOMPARE(result.toString(), entry.answer);
        }
        QCOMPARE(table->getSelectedItems(), QList<int>{2});
        // The record commands on the current record.
        QSignalSpy printed(table, SIGNAL(print(DBSerial)));
        QSignalSpy linked(table, SIGNAL(findLinks(DBSerial)));
        engine.evaluate(QStringLiteral("t.onPrint(); t.onFindLinks();"));
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().at(0).value<DBSerial>(), third);
        QCOMPARE(linked.size(), 1);
        QCOMPARE(linked.first().at(0).value<DBSerial>(), third);
        // A commit reports the row it committed without an argument.
        QVERIFY(table->metaObject()->indexOfSignal("itemCommited()") >= 0);
        QCOMPARE(table->metaObject()->indexOfSignal("itemCommited(int)"), -1);
        objectGuiHelper->deleteObject(opened.form);
    }

    // Sorting as scripts ask for it: a given order, the main sort kept when
    // asked to, the header click on the main sort column, Ctrl for a second
    // column; each saved for the user. The columns fitted into the view.
    void sortsAndHeaderFromScripts()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table && opened.source);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        opened.form->getWidget()->show();
        const int name = table->getColumnByAlias(QStringLiteral("Наименование"));
        const int inn = table->getColumnByAlias(QStringLiteral("ИНН"));
        QVERIFY(name >= 0 && inn >= 0);
        const auto firstName = [model, name] { return model->index(0, name).data(BaseTableModel::ValueRole).toString(); };
        const QString highest = stored(QStringLiteral("SELECT max(name) FROM s_content.dict_organizations"));
        const QString lowest = stored(QStringLiteral("SELECT min(name) FROM s_content.dict_organizations"));
        table->setSorts(name, false, QStringLiteral("DESC NULLS LAST"));
        QCOMPARE(model->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{name, Qt::DescendingOrder}}));
        QCOMPARE(firstName(), highest);
        QCOMPARE(table->getFieldsHelper()->getSorts().first().fieldMetaAlias, QStringLiteral("Наименование"));
        // The main sort column stays as it is when asked to keep it.
        table->setSorts(name, true);
        QCOMPARE(model->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{name, Qt::DescendingOrder}}));
        // A click on the descending main column: by the record code alone.
        table->sortTableView();
        QVERIFY(model->sortColumns().isEmpty());
        QCOMPARE(idsOfModel(model), idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY id")));
        table->setSorts(name, false, QStringLiteral("ASC"));
        QCOMPARE(model->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{name, Qt::AscendingOrder}}));
        QCOMPARE(firstName(), lowest);
        table->setSorts(inn, false, QString(), int(Qt::ControlModifier));
        QCOMPARE(model->sortColumns(),
                 (QList<QPair<int, Qt::SortOrder>>{{name, Qt::AscendingOrder}, {inn, Qt::AscendingOrder}}));
        // The two columns and the record code that ends them.
        QCOMPARE(table->getFieldsHelper()->getSorts().size(), 3);
        // Out of range nothing changes.
        table->setSorts(-1);
        table->setSorts(model->columnCount());
        QCOMPARE(model->sortColumns().size(), 2);

        // Fitted: the columns share the view's width in their proportions.
        QHeaderView *header = table->view()->horizontalHeader();
        header->resizeSection(name, 400);
        header->resizeSection(inn, 100);
        table->onZoomTableHeaders();
        int total = 0;
        for (int column = 0; column < model->columnCount(); ++column)
            total += header->sectionSize(column);
        const int width = table->view()->viewport()->width();
        QVERIFY2(total <= width && total > width - model->columnCount(), qPrintable(QString::number(total)));
        QVERIFY(qAbs(header->sectionSize(name) - 4 * header->sectionSize(inn)) <= 4);
        // Kept for the user as widths he chose.
        const QVariantMap kept = QJsonDocument::fromJson(
            globalUserSettings.getSettingValue(table->getFieldsHelper()->getSetting(), 0).toUtf8()).object().toVariantMap();
        QCOMPARE(kept.value(QStringLiteral("ИНН")).toInt(), header->sectionSize(inn));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The rows through the model's own channel: a reload announced with or
    // without its count, a window of rows asked for once, a window a
    // receiver delivers, a row appended from a map, and the cells' stored
    // roles dropped.
    void modelChannelOfTheRows()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table && opened.source);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const int name = model->columnOfAlias(QStringLiteral("Наименование"));
        QVERIFY(name >= 0);
        const int all = stored(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).toInt();
        QCOMPARE(model->rowCount(), all);

        QSignalSpy updates(model, SIGNAL(updatesEnabled(bool)));
        QSignalSpy groups(model, SIGNAL(getFixedGroupItems(QHash<quint32, ObjectDataUnit::DataItem> *)));
        model->refreshed(3);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates.at(0).at(0).toBool(), false);
        QCOMPARE(updates.at(1).at(0).toBool(), true);
        QVERIFY(QMetaObject::invokeMethod(model, "refreshed"));
        QCOMPARE(model->rowCount(), all);

        // A row of a window not asked for yet: the window is announced once.
        QSignalSpy scrolled(model, SIGNAL(scroll(int, int)));
        QSignalSpy shown(model, SIGNAL(itemsShowed(int, int)));
        QSignalSpy relayed(table, SIGNAL(itemsShowed(int, int)));
        model->index(500, name).data();
        model->index(510, name).data();
        QCOMPARE(scrolled.size(), 1);
        QCOMPARE(scrolled.first(), (QList<QVariant>{500, 600}));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first(), (QList<QVariant>{500, 599}));
        QCOMPARE(relayed.size(), 1);
        // The window at the end stops at the last row.
        model->index(all - 1, name).data();
        QCOMPARE(shown.last(), (QList<QVariant>{all - 1, all - 1}));

        // A receiver of scroll delivers the window: the model shows its rows.
        ObjectDataUnit *unit = opened.source->getObjectDataUnit();
        QVERIFY(unit);
        const QString alias = QStringLiteral("Наименование");
        const QMetaObject::Connection delivery = connect(
            model, &BaseTableModel::scroll, this,
            [model, unit, alias](int startPos, int) {
                ObjectDataUnit::DataItem item = unit->getObjectDataItem(startPos, 1);
                ObjectDataUnit::DataItem::DataField field = item.getDataField(alias);
                field.setValue(QStringLiteral("Доставлено"));
                field.setView(QStringLiteral("Доставлено"));
                item.setDataField(alias, field);
                model->showItems(QVariantList{item.toMap(false)});
            },
            Qt::DirectConnection);
        QCOMPARE(model->index(300, name).data(BaseTableModel::ValueRole).toString(), QStringLiteral("Доставлено"));
        disconnect(delivery);
        QVERIFY(model->index(301, name).data(BaseTableModel::ValueRole).toString() != QStringLiteral("Доставлено"));

        // One map appended as the last row.
        ObjectDataUnit::DataItem last = unit->getObjectDataItem(0, 1);
        ObjectDataUnit::DataItem::DataField field = last.getDataField(alias);
        field.setValue(QStringLiteral("Добавлено скриптом"));
        field.setView(QStringLiteral("Добавлено скриптом"));
        last.setDataField(alias, field);
        QCOMPARE(model->insertItem(last.toMap(false)), all);
        QCOMPARE(model->rowCount(), all + 1);
        QCOMPARE(model->index(all, name).data(BaseTableModel::ValueRole).toString(), QStringLiteral("Добавлено скриптом"));

        // What a script gave a cell goes with clearData.
        QVERIFY(table->setItemBackground(1, name, QStringLiteral("#00FF00")));
        QVERIFY(model->index(1, name).data(Qt::BackgroundRole).isValid());
        model->clearData();
        QVERIFY(!model->index(1, name).data(Qt::BackgroundRole).isValid());
        objectGuiHelper->deleteObject(opened.form);
    }

    // An open row's commit: a receiver of itemBeforeCommited that sets
    // "abortCommit" stops it (the row stays open, nothing is written);
    // otherwise the row is saved, itemCommited() follows and the table
    // knows the committed row. Rejected, an open row's edits go.
    void commitOfAnOpenRow()
    {
        const OrderTableForm opened = openOrderTable(
            9, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        QVERIFY(table->isDirectEdit());
        table->editRow(0);
        QVERIFY(table->isInDirectEditing());
        QSignalSpy before(table, SIGNAL(itemBeforeCommited(int)));
        QSignalSpy committed(table, SIGNAL(itemCommited()));
        const QMetaObject::Connection abort = connect(
            table, &BaseTable::itemBeforeCommited, this, [table](int) { table->setProperty("abortCommit", true); },
            Qt::DirectConnection);
        QVERIFY(!table->commitAllRows(true, true, false));
        QVERIFY(table->isInDirectEditing());
        QCOMPARE(before.size(), 1);
        QCOMPARE(before.first().at(0).toInt(), 0);
        QCOMPARE(committed.size(), 0);
        disconnect(abort);
        table->commitRows();
        QVERIFY(!table->isInDirectEditing());
        QCOMPARE(committed.size(), 1);
        QCOMPARE(table->getCommitedRow(), 0);
        table->editRow(1);
        QVERIFY(table->isInDirectEditing());
        table->onCommitReject();
        QVERIFY(!table->isInDirectEditing());
        QCOMPARE(committed.size(), 1);
        // The receiver is asked about a save only, once the required fields
        // are filled: a rejected commit (Escape, the reject command) drops the
        // edits whatever it says, and an emptied required field is refused
        // before it is asked.
        before.clear();
        const QMetaObject::Connection vetoAll = connect(
            table, &BaseTable::itemBeforeCommited, this, [table](int) { table->setProperty("abortCommit", true); },
            Qt::DirectConnection);
        table->editRow(1);
        QVERIFY(table->commitAllRows(false, false, false));
        QVERIFY(!table->isInDirectEditing());
        table->editRow(1);
        table->onCommitReject();
        QVERIFY(!table->isInDirectEditing());
        table->editRow(1);
        QCOMPARE(table->processKeyPress(Qt::Key_Escape, 0), 3);
        QVERIFY(!table->isInDirectEditing());
        QCOMPARE(before.size(), 0);
        table->editRow(1);
        for (const FieldEditPointer &pointer : table->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Номенклатура"))
                edit->setValue(QVariant());
        }
        QVERIFY(!table->commitAllRows(true, true, false));
        QVERIFY(table->lastCommitError().contains(QStringLiteral("Номенклатура")));
        QCOMPARE(before.size(), 0);
        QVERIFY(table->commitAllRows(false, false, false));
        disconnect(vetoAll);
        QCOMPARE(committed.size(), 1);
        // Another row made current: the open one is saved, then the new one
        // is chosen; one that cannot be saved stays open, nothing reported.
        const DBSerial second = table->model()->rowId(1);
        table->editRow(0);
        QSignalSpy chosen(table, SIGNAL(itemSelected(DBSerial,int)));
        const QMetaObject::Connection refuse = connect(
            table, &BaseTable::itemBeforeCommited, this, [table](int) { table->setProperty("abortCommit", true); },
            Qt::DirectConnection);
        table->setRowIsCurrent(1, 0, true, false, true);
        QVERIFY(table->isInDirectEditing());
        QVERIFY(chosen.isEmpty());
        disconnect(refuse);
        table->setRowIsCurrent(0, 0, true, false, true);
        table->setRowIsCurrent(1, 0, true, false, true);
        QVERIFY(!table->isInDirectEditing());
        QCOMPARE(committed.size(), 2);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last().at(0).value<DBSerial>(), second);
        QCOMPARE(table->getCurrentObjectId(), second);
        objectGuiHelper->deleteObject(opened.form);
    }

    // The navigation panel the table names: its buttons give the table its
    // commands (here the filter by the current value and its removal, and
    // the refresh).
    void navigationPanelDrivesTheTable()
    {
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("Организации"), QString(),
                                textProperty("tableNavigationPanel", QStringLiteral("Панель")),
                                QStringLiteral("<widget class=\"navigationPanel\" name=\"Панель\"/>"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        ObjectBase *panel = opened.form->findObjectInAllChildObjects(QStringLiteral("Панель"));
        QVERIFY(panel);
        QCOMPARE(panel->getObjectClass(), QStringLiteral("navigationPanel"));
        QCOMPARE(table->getValue(QStringLiteral("tableNavigationPanel")).toString(), QStringLiteral("Панель"));
        const auto button = [&opened](const char *name) {
            return opened.form->findObjectInAllChildObjects(QLatin1String(name));
        };
        QVERIFY(button("refreshButton") && button("filterCurrentButton") && button("removeFilterButton"));
        opened.form->getWidget()->show();
        const int all = model->rowCount();
        table->setRowIsCurrent(idsOfModel(model).indexOf(17), table->getColumnByAlias(QStringLiteral("Наименование")));
        QVERIFY(QMetaObject::invokeMethod(button("filterCurrentButton"), "clicked"));
        QList<DBSerial> ids = idsOfModel(model);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, idsBySql(QStringLiteral(
                          "SELECT id FROM s_content.dict_organizations WHERE name = 'Организация 17' ORDER BY id")));
        QSignalSpy basement(table, &BaseTable::refreshBasement);
        QVERIFY(QMetaObject::invokeMethod(button("refreshButton"), "clicked"));
        QCOMPARE(basement.size(), 1);
        opened.form->getWidget()->resize(1240, 300);
        QCoreApplication::processEvents();
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-navigationpanel"));
        QVERIFY(QMetaObject::invokeMethod(button("removeFilterButton"), "clicked"));
        QCOMPARE(model->rowCount(), all);
        objectGuiHelper->deleteObject(opened.form);
    }

    // The frozen columns' part of the totals row stays while the rows
    // scroll sideways; the padding under the frozen rows from a script.
    void frozenBasement()
    {
        const OrderTableForm opened = openOrderTable(8, QString());
        QVERIFY(opened.table && opened.lines);
        BaseTable *table = opened.table;
        opened.form->getWidget()->resize(460, 260);
        opened.form->getWidget()->show();
        table->refreshTable();
        for (int column = 0; column < table->model()->columnCount(); ++column)
            table->view()->setColumnWidth(column, 150);
        QVERIFY(table->basementView());
        QVERIFY(!table->frozenBasementView());
        const int quantity = table->model()->columnOfAlias(QStringLiteral("Количество"));
        QVERIFY(quantity >= 0);
        table->setFrozenColumnCount(quantity + 1);
        QTableView *frozen = table->frozenBasementView();
        QVERIFY(frozen);
        QCOMPARE(frozen->parentWidget(), table->basementView());
        QCOMPARE(frozen->model()->index(0, quantity).data().toString(), QStringLiteral("Итого: 10"));
        QVERIFY(!frozen->isColumnHidden(quantity));
        QVERIFY(frozen->isColumnHidden(quantity + 1));
        int width = 0;
        for (int column = 0; column <= quantity; ++column)
            width += table->view()->columnWidth(column);
        QCOMPARE(frozen->width(), width);
        const QRect before = frozen->geometry();
        QCoreApplication::processEvents();
        QVERIFY(table->view()->horizontalScrollBar()->maximum() > 0);
        table->view()->horizontalScrollBar()->setValue(table->view()->horizontalScrollBar()->maximum());
        QVERIFY(table->basementView()->horizontalScrollBar()->value() > 0);
        QCOMPARE(frozen->geometry(), before);
        QCOMPARE(frozen->horizontalScrollBar()->value(), 0);
        table->setFrozenTableViewBottomMargin(17);
        QVERIFY(table->view()->frozenView()->styleSheet().contains(QStringLiteral("padding-bottom: 17px")));
        QCOMPARE(frozen->styleSheet(), QStringLiteral("QTableView {padding-bottom: 0px}"));
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-frozenbasement"));
        table->setFrozenColumnCount(0);
        QVERIFY(!table->frozenBasementView());
        objectGuiHelper->deleteObject(opened.form);
    }

    void filtersFromScripts()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const QList<DBSerial> all = idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY id"));
        QCOMPARE(model->rowCount(), all.size());
        QSignalSpy filtered(table, &BaseTable::haveFilters);
        const auto sortedIds = [model]() {
            QList<DBSerial> ids = idsOfModel(model);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        table->addFieldFilter(QStringLiteral("Наименование"), QStringLiteral("Организация 7"));
        QCOMPARE(sortedIds(), idsBySql(QStringLiteral(
                                  "SELECT id FROM s_content.dict_organizations WHERE name = 'Организация 7' ORDER BY id")));
        QVERIFY(model->rowCount() > 0 && model->rowCount() < all.size());
        // A script's filter is the form's, not the user's.
        QVERIFY(!filtered.isEmpty() && !filtered.last().at(0).toBool());
        table->addFieldFilter(QStringLiteral("ИНН"), QStringLiteral("x' OR '1'='1"));
        QCOMPARE(model->rowCount(), 0);
        table->removeFieldFilter(QStringLiteral("ИНН"));
        table->removeFieldFilter(QStringLiteral("Наименование"), QStringLiteral("Организация 7"));
        QCOMPARE(model->rowCount(), all.size());
        // A condition of the form's own under its id.
        const QString uuid = QStringLiteral("0f3c2a34-7a55-4a40-9a0e-1a2b3c4d5e6f");
        table->addCustomFilter(QStringLiteral("Организации.ИНН < '0000000100'"), false, true, uuid);
        QCOMPARE(sortedIds(),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations WHERE inn < '0000000100' ORDER BY id")));
        QVERIFY(table->getCustomFilter(uuid).contains(QStringLiteral("0000000100")));
        table->removeCustomFilter(QString(), uuid);
        QCOMPARE(model->rowCount(), all.size());
        QVERIFY(table->getCustomFilter(uuid).isEmpty());
        // The user's (editable) filters go at once, the form's stay.
        table->addFieldFilter(QStringLiteral("Наименование"), QStringLiteral("Организация 3"));
        const int fixedRows = model->rowCount();
        QVERIFY(fixedRows < all.size());
        table->addCustomFilter(QStringLiteral("Организации.ИНН < '0000000500'"), true, false);
        QVERIFY(filtered.last().at(0).toBool());
        QVERIFY(model->rowCount() < fixedRows);
        table->onRemoveFilter();
        QCOMPARE(model->rowCount(), fixedRows);
        QVERIFY(!filtered.last().at(0).toBool());
        table->removeFieldFilter(QStringLiteral("Наименование"));
        QCOMPARE(model->rowCount(), all.size());
        objectGuiHelper->deleteObject(opened.form);
    }

    // "Снять фильтр" reloads as the end of an in-place edit does: the same
    // record current again and the focus on the table. A filter of the
    // form's own that is not stored stays in force.
    void removingTheUsersFiltersKeepsTheRecordAndTakesTheFocus()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QWidget *window = opened.form->getWidget();
        auto *elsewhere = new QLineEdit(window);
        elsewhere->show();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const int all = model->rowCount();
        // The form's condition, kept from the user's settings.
        table->addCustomFilter(QStringLiteral("Организации.ИНН < '0000000900'"), false, true, QString(), true);
        const int fixedRows = model->rowCount();
        QVERIFY(fixedRows < all);
        table->addCustomFilter(QStringLiteral("Организации.ИНН < '0000000500'"), true, false);
        QVERIFY(model->rowCount() < fixedRows);
        table->setRowIsCurrent(1, 1, true, false, true);
        const DBSerial current = model->rowId(1);
        elsewhere->setFocus();
        QVERIFY(elsewhere->hasFocus());

        table->onRemoveFilter();
        QCOMPARE(model->rowCount(), fixedRows);
        QCOMPARE(model->rowId(table->getCurrentRow()), current);
        QCOMPARE(table->getCurrentColumn(), 1);
        QVERIFY(table->view()->hasFocus());
        objectGuiHelper->deleteObject(opened.form);
    }

    // A list's filter of the metadata is the same filter at every opening:
    // the user's stored filters are not found different, removed, added and
    // written again each time.
    void metadataFilterFoundTheSameAtTheNextOpening()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_table_filter (id, table_id, value_query, "
                                          "resettable) VALUES (9301, 1002, 'Организации.ИНН < ''0000000900''', false)"),
                           &error),
                 qPrintable(error));
        const auto reread = [] {
            objectHelper->clearCache();
            objectHelper->clearObjectsCaches();
            objectHelper->prepareCache();
        };
        reread();
        const auto drop = qScopeGuard([this, reread] {
            db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_table_filter WHERE id = 9301"));
            reread();
        });
        const int filtered =
            int(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE inn < '0000000900'"))
                    .value(0));
        QString stored;
        for (int opening = 1; opening <= 2; ++opening) {
            const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
            QVERIFY(opened.table && opened.table->getFieldsHelper());
            QCOMPARE(opened.table->model()->rowCount(), filtered);
            FieldsHelper *helper = opened.table->getFieldsHelper();
            QVERIFY2(helper->compareFilters(opened.source->getAnnouncedFilters(), false),
                     qPrintable(QString::number(opening)));
            const QString now = globalUserSettings.getSettingValue(helper->getSetting(), 4);
            if (opening == 2) {
                QCOMPARE(now, stored);
                helper->removeFilters(false);
            }
            stored = now;
            objectGuiHelper->deleteObject(opened.form);
        }
    }

    // A script's filter with SQL's "<>" (which the query language does not
    // take) filters as "!=" does: the list is not left empty.
    void notEqualFilterWrittenWithSqlSign_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::newRow("<>") << "<>";
        QTest::newRow("!=") << "!=";
    }
    void notEqualFilterWrittenWithSqlSign()
    {
        QFETCH(QString, sign);
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        table->addFieldFilter(QStringLiteral("Наименование"), QStringLiteral("Северный склад"), sign);
        QList<DBSerial> ids = idsOfModel(table->model());
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, idsBySql(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name <> 'Северный склад' "
                                              "ORDER BY id")));
        QVERIFY(!ids.isEmpty());
        table->removeFieldFilter(QStringLiteral("Наименование"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // A condition the user types himself ("Произвольный" in the filter
    // editor: the helper takes it, the table is refreshed) with SQL's "<>"
    // is refused by the query language, and the refusal is told: one error
    // box naming the parse error, its details the condition and the sign to
    // use. The same condition with "!=" shows its rows.
    void freeConditionRefusedIsTold_data()
    {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<bool>("refused");
        QTest::newRow("<>") << "<>" << true;
        QTest::newRow("!=") << "!=" << false;
    }
    void freeConditionRefusedIsTold()
    {
        QFETCH(QString, sign);
        QFETCH(bool, refused);
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        FieldsHelper *helper = table->getFieldsHelper();
        QVERIFY(helper);
        messages->errors.clear();
        messages->details.clear();
        const QString condition = QStringLiteral("Склады.Наименование %1 'Северный склад'").arg(sign);
        helper->addFilter(FieldInfo::getCustomFilter(condition, true, false, QString(), false));
        table->refreshTable();
        if (refused) {
            QCOMPARE(messages->errors, QStringList{QStringLiteral("Ошибка разбора запроса")});
            const QString detail = messages->details.value(0);
            QVERIFY2(detail.contains(condition) && detail.contains(QStringLiteral("знак «<>» не поддерживается, используйте «!=»")),
                     qPrintable(detail));
        } else {
            QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
            QList<DBSerial> ids = idsOfModel(table->model());
            std::sort(ids.begin(), ids.end());
            QCOMPARE(ids, idsBySql(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name <> 'Северный склад' "
                                                  "ORDER BY id")));
        }
        helper->removeFilters(true);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A field's filter is removed by the value a script gave it also where
    // the stored condition holds the value in the database's form (a date
    // given as 2026-01-16 is kept as 2026.01.16): only that value's filter
    // goes.
    void fieldFilterRemovedByItsValue()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Заказы"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        const int all = model->rowCount();
        QVERIFY(all > 0);
        const int dated =
            int(idsBySql(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE order_date = DATE '2026-01-15'"))
                    .value(0));
        QVERIFY(dated > 0);
        table->addFieldFilter(QStringLiteral("Дата"), QStringLiteral("2026-01-15"));
        QCOMPARE(model->rowCount(), dated);
        table->addFieldFilter(QStringLiteral("Дата"), QStringLiteral("2026-01-16"));
        QCOMPARE(model->rowCount(), 0);
        table->removeFieldFilter(QStringLiteral("Дата"), QStringLiteral("2026-01-16"));
        QCOMPARE(model->rowCount(), dated);
        table->removeFieldFilter(QStringLiteral("Дата"), QStringLiteral("2026-01-15"));
        QCOMPARE(model->rowCount(), all);
        objectGuiHelper->deleteObject(opened.form);
    }

    // The context menu holds the component's tool buttons named by
    // "contextMenuItems": a separator never first or doubled, unknown names
    // left out; an action clicks its button. Items that name nothing give
    // no menu.
    void contextMenuOfToolButtons_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("shown");
        QTest::newRow("buttons") << ",separator,refresh,,separator,separator,missing,archive,separator"
                                 << QStringList{"Обновить", "-", "Архив", "-"} << true;
        QTest::newRow("separators only") << ",separator,,separator" << QStringList() << true;
        QTest::newRow("nothing") << ",,," << QStringList() << false;
    }

    void contextMenuOfToolButtons()
    {
        QFETCH(QString, items);
        QFETCH(QStringList, actions);
        QFETCH(bool, shown);
        const QString button = QStringLiteral("<widget class=\"baseToolButton\" name=\"%1\">"
                                              "<property name=\"buttonText\"><string>%2</string></property></widget>");
        const DictionaryTableForm opened = openDictionaryTable(
            QStringLiteral("Склады"), QString(), textProperty("contextMenuItems", items),
            button.arg(QStringLiteral("refresh"), QStringLiteral("Обновить"))
                + button.arg(QStringLiteral("archive"), QStringLiteral("Архив")));
        QVERIFY(opened.table);
        opened.form->getWidget()->show();
        auto *refresh = qobject_cast<BaseToolButton *>(opened.form->findObjectInAllChildObjects(QStringLiteral("refresh")));
        QVERIFY(refresh);
        QSignalSpy clicked(refresh, &BaseToolButton::clicked);
        QSignalSpy started(opened.table, &BaseTable::customContextMenuStarted);
        QStringList seen;
        bool menuShown = false;
        // The menu runs modally: read it, choose its first action, close it.
        QObject answering;
        zvtest::whenPopup(&answering, [&](QMenu *menu) {
            menuShown = true;
            for (QAction *action : menu->actions())
                seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (!menu->actions().isEmpty() && !menu->actions().first()->isSeparator())
                menu->actions().first()->trigger();
            menu->close();
        });
        emit opened.table->view()->customContextMenuRequested(QPoint(10, 10));
        if (!shown)
            QTest::qWait(100);
        QCOMPARE(started.size(), 1);
        QCOMPARE(menuShown, shown);
        QCOMPARE(seen, actions);
        QCOMPARE(clicked.size(), actions.isEmpty() ? 0 : 1);
        objectGuiHelper->deleteObject(opened.form);
    }

    // The current row's linked cell offers the button that opens the linked
    // record (the data source's child operation "GET" of the goods); the
    // previous row's button goes.
    void linkButtonOpensTheRecord()
    {
        const OrderTableForm opened = openOrderTable(8, QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        opened.form->getWidget()->show();
        const int goods = model->columnOfAlias(QStringLiteral("Номенклатура"));
        QVERIFY(goods >= 0);
        table->setRowIsCurrent(0);
        table->setRowIsCurrent(1);
        QVERIFY(model->index(1, goods).data(BaseTableModel::ViewButtonRole).toBool());
        QWidget *frame = table->view()->indexWidget(model->index(1, goods));
        QVERIFY(frame);
        QVERIFY(!table->view()->indexWidget(model->index(0, goods)));
        auto *open = frame->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(open);
        const DBSerial linked = model->index(1, goods).data(BaseTableModel::ValueRole).toULongLong();
        QVERIFY(linked != 0);
        QCOMPARE(open->property("objectId").toULongLong(), linked);
        zvformtest::savePng(opened.form->getWidget(), QStringLiteral("tablecommands-linkbutton"));
        relay->runChildOperations = false;
        relay->operations.clear();
        open->click();
        relay->runChildOperations = true;
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        QCOMPARE(propertyValue(relay->lastProperties, "objectId").toULongLong(), linked);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A universal storage view whose setting names a table ("[link:…]")
    // links to the record its value names: the current row's cell offers
    // the button that opens that record; a row whose setting is a
    // measurement offers none.
    void universalStorageLinkButton()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                               "INSERT INTO s_content.dict_measure_settings (id, name, alias, measure_kind, "
                               "input_format, output_format) VALUES (30, 'Поставщик изделия', 'supplier', 1, "
                               "'[link:Организации]', '');"
                               "INSERT INTO s_content.dict_measured_items (id, name, us_setting_size, us_value_size, "
                               "us_view_size) SELECT 30, 'Изделие поставщика', 30, uuid::text, name "
                               "FROM s_content.dict_organizations WHERE id = 1"),
                           &error),
                 qPrintable(error));
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("ИзмеряемыеИзделия"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        opened.form->getWidget()->show();
        const int size = model->columnOfAlias(QStringLiteral("УХ_П_Размер"));
        QVERIFY(size >= 0);
        int linkedRow = -1;
        int plainRow = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->rowId(row) == 30)
                linkedRow = row;
            else if (model->rowId(row) == 1)
                plainRow = row;
        }
        QVERIFY(linkedRow >= 0 && plainRow >= 0);
        table->setRowIsCurrent(plainRow);
        QVERIFY(!table->view()->indexWidget(model->index(plainRow, size)));
        table->setRowIsCurrent(linkedRow);
        QWidget *frame = table->view()->indexWidget(model->index(linkedRow, size));
        QVERIFY(frame);
        auto *open = frame->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(open);
        QCOMPARE(open->property("objectId").toULongLong(), 1ULL);
        relay->runChildOperations = false;
        relay->operations.clear();
        open->click();
        relay->runChildOperations = true;
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        QCOMPARE(propertyValue(relay->lastProperties, "objectId").toULongLong(), 1ULL);
        table->setRowIsCurrent(plainRow);
        QVERIFY(!table->view()->indexWidget(model->index(linkedRow, size)));
        objectGuiHelper->deleteObject(opened.form);
    }

    // The signals a form's labels, scripts and partners connect to: the
    // caption of the data when the table is bound to it, the linked field
    // of the current row asked of the data source (the link button takes
    // the answer), a drop on a row with the table's property, and the group
    // mark asked through the table (the data source answers).
    void signalsOfTheScriptInterface()
    {
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаСписка\">"
                           "<property name=\"width\"><int>640</int></property>"
                           "<property name=\"height\"><int>300</int></property>"
                           "<widget class=\"baseTable\" name=\"Таблица\">"
                           "<property name=\"tableDataSource\"><string>Список</string></property>%1</widget>"
                           "<dataSource class=\"baseDataSource\" name=\"Список\"/>"
                           "</widget>")
                .arg(boolProperty("allowedPerformDropEventOnRow")));
        QVERIFY(form);
        auto *source = qobject_cast<BaseDataSource *>(form->findObjectInAllChildObjects(QStringLiteral("Список")));
        auto *table = qobject_cast<BaseTable *>(form->findObjectInAllChildObjects(QStringLiteral("Таблица")));
        QVERIFY(source && table);
        QSignalSpy caption(table, &BaseTable::showTableCaption);
        source->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("Склады"), ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectInfo(QStringLiteral("dict_tables"))));
        form->refreshWidget();
        source->refreshAll(false);
        QVERIFY(table->getFieldsHelper());
        const QString title = dataHelper->findDataUnit(table->getFieldsHelper()->getPurpose()).titleForOneCaption;
        QVERIFY(!title.isEmpty());
        QVERIFY(!caption.isEmpty());
        QCOMPARE(caption.last().at(0).toString(), title.left(100));

        // A drop of a dragged object's data on the second row.
        form->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form->getWidget()));
        QVERIFY(table->model()->rowCount() >= 2);
        QVERIFY(table->view()->acceptDrops());
        QSignalSpy dropped(table, &BaseTable::dropEventOnRowSignal);
        const QString payload = QStringLiteral("[{\"columnsData\":[{\"id\":5}]}]");
        const auto drop = [&](QTableView *view, const QModelIndex &index) {
            QMimeData mime;
            QByteArray bytes;
            {
                QDataStream stream(&bytes, QIODevice::WriteOnly);
                stream << payload;
            }
            mime.setData(QStringLiteral("mime_json"), bytes);
            QApplication::processEvents();
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty() || !view->viewport()->rect().contains(cell.center()))
                return false;
            const QPoint at = cell.center();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &enter);
            QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
            return event.isAccepted();
        };
        QVERIFY(drop(table->view(), table->model()->index(1, 0)));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().at(0).toInt(), 1);
        QCOMPARE(dropped.first().at(1).toInt(), 0);
        QCOMPARE(dropped.first().at(2).toString(), payload);
        // The frozen columns' rows take drops as well.
        table->setFrozenColumnCount(1);
        QTableView *frozen = table->view()->frozenView();
        QVERIFY(frozen);
        QVERIFY(drop(frozen, frozen->model()->index(0, 0)));
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(dropped.last().at(0).toInt(), 0);
        QCOMPARE(dropped.last().at(1).toInt(), 0);

        // The group mark: the data source asks the user ("Запись" chosen).
        messages->questions.clear();
        messages->answer = 1;
        bool groupMark = true;
        bool asked = false;
        emit table->askGroupMark(&groupMark, &asked);
        QVERIFY(asked);
        QVERIFY(!groupMark);
        QCOMPARE(messages->questions.size(), 1);
        objectGuiHelper->deleteObject(form);

        // Without the property a drop on a row is not taken.
        const DictionaryTableForm plain = openDictionaryTable(QStringLiteral("Склады"), QString());
        QVERIFY(plain.table);
        plain.form->getWidget()->show();
        QSignalSpy notDropped(plain.table, &BaseTable::dropEventOnRowSignal);
        QVERIFY(!plain.table->view()->acceptDrops());
        QVERIFY(!drop(plain.table->view(), plain.table->model()->index(0, 0)));
        QVERIFY(notDropped.isEmpty());
        objectGuiHelper->deleteObject(plain.form);

        // The linked goods of an order line: asked of the data source for
        // the line's record; the button opens what the answer names.
        const OrderTableForm order = openOrderTable(8, QString());
        QVERIFY(order.table);
        BaseTableModel *model = order.table->model();
        order.form->getWidget()->show();
        const int goods = model->columnOfAlias(QStringLiteral("Номенклатура"));
        QVERIFY(goods >= 0);
        QList<QPair<QString, DBSerial>> questions;
        DBSerial answeredByDataSource = 0;
        connect(order.table, &BaseTable::getFieldWithValue, order.table,
                [&](QString alias, FieldInfo *info, DBSerial objectId) {
                    questions.append({alias, objectId});
                    if (alias != QStringLiteral("Номенклатура") || !info)
                        return;
                    // The data source answered before this receiver.
                    answeredByDataSource = info->currentValue.toULongLong();
                    info->currentValue = QVariant::fromValue<DBSerial>(2);
                });
        order.table->setRowIsCurrent(0);
        order.table->setRowIsCurrent(1);
        const DBSerial lineId = model->rowId(1);
        QVERIFY(questions.contains(qMakePair(QStringLiteral("Номенклатура"), lineId)));
        const DBSerial shown = model->index(1, goods).data(BaseTableModel::ValueRole).toULongLong();
        QCOMPARE(shown, DBSerial(3));
        QCOMPARE(answeredByDataSource, shown);
        QWidget *frame = order.table->view()->indexWidget(model->index(1, goods));
        QVERIFY(frame);
        auto *open = frame->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(open);
        QCOMPARE(open->property("objectId").toULongLong(), DBSerial(2));
        objectGuiHelper->deleteObject(order.form);
    }

    // Plain header clicks: ascending, descending, then by the record code
    // alone, each saved for the user and read in that order; Ctrl+clicks
    // add a column before the code, turn it descending and take it out.
    void headerClicksCycleThroughTheSorts()
    {
        const DictionaryTableForm opened = openDictionaryTable(QStringLiteral("Организации"), QString());
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        FieldsHelper *helper = table->getFieldsHelper();
        QVERIFY(helper);
        const int name = table->getColumnByAlias(QStringLiteral("Наименование"));
        const int inn = table->getColumnByAlias(QStringLiteral("ИНН"));
        QVERIFY(name >= 0 && inn >= 0);
        helper->removeSorts();
        helper->saveSorts();
        table->refreshTable();
        const auto sorts = [helper] {
            QStringList result;
            for (const FieldInfo &sort : helper->getSorts())
                result << sort.fieldMetaAlias + QLatin1Char(' ') + sort.properties.value(QStringLiteral("so")).toString();
            return result.join(QStringLiteral(", "));
        };
        const auto saved = [helper, &sorts] {
            const QString now = sorts();
            helper->setSorts(QVariantList(), true);
            return sorts() == now ? now : QStringLiteral("not saved: ") + sorts();
        };
        QHeaderView *header = table->view()->horizontalHeader();
        // The header's mark shows the sort the rows are in: none when they
        // go by the record code alone, which no column shows.
        const struct
        {
            const char *sorts;
            const char *order;
            int markedColumn;
            Qt::SortOrder mark;
        } clicks[] = {
            {"Наименование ASC NULLS FIRST, Код ASC", "name, id", name, Qt::AscendingOrder},
            {"Наименование DESC NULLS LAST, Код DESC", "name DESC, id DESC", name, Qt::DescendingOrder},
            {"Код ASC", "id", -1, Qt::AscendingOrder},
            {"Наименование ASC NULLS FIRST, Код ASC", "name, id", name, Qt::AscendingOrder},
        };
        for (const auto &click : clicks) {
            emit header->sectionClicked(name);
            QCOMPARE(saved(), QString::fromUtf8(click.sorts));
            QCOMPARE(idsOfModel(table->model()),
                     idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY %1")
                                  .arg(QLatin1String(click.order))));
            QCOMPARE(header->sortIndicatorSection(), click.markedColumn);
            if (click.markedColumn >= 0)
                QCOMPARE(header->sortIndicatorOrder(), click.mark);
        }
        const int ctrl = int(Qt::ControlModifier);
        const struct
        {
            int column;
            const char *sorts;
        } ctrlClicks[] = {
            {inn, "Наименование ASC NULLS FIRST, ИНН ASC NULLS FIRST, Код ASC"},
            {inn, "Наименование ASC NULLS FIRST, ИНН DESC NULLS LAST, Код DESC"},
            // Descending among two columns: out, the code after the last.
            {inn, "Наименование ASC NULLS FIRST, Код ASC"},
            // The only column: it turns round instead.
            {name, "Наименование DESC NULLS LAST, Код DESC"},
            {name, "Наименование ASC NULLS FIRST, Код ASC"},
        };
        for (const auto &click : ctrlClicks) {
            table->setSorts(click.column, false, QString(), ctrl);
            QCOMPARE(saved(), QString::fromUtf8(click.sorts));
        }
        QCOMPARE(idsOfModel(table->model()),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_organizations ORDER BY name, id")));
        // An order written in lower case (the settings take it in any case,
        // as the query does) counts as the same direction: a descending
        // column clicked leaves the code alone; among two columns a Ctrl+click
        // takes it out.
        const auto lowerCase = [helper](const QStringList &entries) {
            helper->removeSorts();
            for (const QString &entry : entries) {
                const QString alias = entry.section(QLatin1Char(' '), 0, 0);
                FieldInfo sort = alias == QStringLiteral("Код") ? FieldsHelper::makeRecordCodeSort(QString())
                                                                : helper->getField(helper->getFieldIndex(alias));
                sort.properties.insert(QStringLiteral("so"), entry.section(QLatin1Char(' '), 1));
                helper->addSort(sort);
            }
        };
        lowerCase({QStringLiteral("Наименование desc nulls last"), QStringLiteral("Код desc")});
        emit header->sectionClicked(name);
        QCOMPARE(saved(), QStringLiteral("Код ASC"));
        lowerCase({QStringLiteral("Наименование asc nulls first"), QStringLiteral("ИНН desc nulls last"),
                   QStringLiteral("Код desc")});
        table->setSorts(inn, false, QString(), ctrl);
        QCOMPARE(saved(), QStringLiteral("Наименование asc nulls first, Код ASC"));
        // With no sort a Ctrl+click adds nothing.
        helper->removeSorts();
        helper->saveSorts();
        table->setSorts(inn, false, QString(), ctrl);
        // (The list's default sort is in force again, not stored.)
        helper->setSorts(QVariantList(), true);
        QCOMPARE(sorts(), QString());
        objectGuiHelper->deleteObject(opened.form);
    }

    // The keys the form offers the table, the wheel and the focus with
    // frozen columns, what the selection signals report (the move mode, a
    // selection without a current row, an empty result, the current
    // column's filter switch) and the last section stretched by property.
    void keysFocusAndSelectionReports()
    {
        const DictionaryTableForm opened =
            openDictionaryTable(QStringLiteral("Организации"), QString(),
                                boolProperty("useItemActivatedSignalOnly") + boolProperty("useStretchLastSection"));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        BaseTableModel *model = table->model();
        QVERIFY(table->view()->horizontalHeader()->stretchLastSection());
        opened.form->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(opened.form->getWidget()));
        table->setRowIsCurrent(2);
        QSignalSpy activated(table, SIGNAL(itemActivated()));
        QCOMPARE(table->processKeyPress(Qt::Key_F3, 0), 3);
        QCOMPARE(table->processKeyPress(Qt::Key_F4, 0), 3);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(table->processKeyPress(Qt::Key_F3, int(Qt::ControlModifier)), 0);
        QCOMPARE(table->processKeyPress(Qt::Key_Escape, 0), 0);
        QCOMPARE(table->processKeyPress(Qt::Key_A, 0), 0);
        QCOMPARE(activated.size(), 2);

        // The wheel scrolls the rows only while the component has the focus.
        QScrollBar *bar = table->view()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        const auto wheel = [table] {
            const QPoint at = table->view()->viewport()->rect().center();
            QWheelEvent event(at, table->view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(table->view()->viewport(), &event);
        };
        table->showFocusOnComponent(false);
        wheel();
        QCOMPARE(bar->value(), 0);
        table->showFocusOnComponent(true);
        wheel();
        QVERIFY(bar->value() > 0);

        // The focus stays with the table view, a frozen column current too
        // (the frozen view lies over it and takes no keys).
        table->setFrozenColumnCount(1);
        QTableView *frozen = table->view()->frozenView();
        QVERIFY(frozen);
        QCOMPARE(frozen->objectName(), QStringLiteral("frozenTableView"));
        QCOMPARE(table->view()->objectName(), QStringLiteral("tableView"));
        opened.form->getWidget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(opened.form->getWidget()));
        table->setRowIsCurrent(1, 0, true, false, true);
        table->setFocus();
        QVERIFY(table->view()->hasFocus());
        QVERIFY(!frozen->hasFocus());
        table->setFrozenColumnCount(0);

        // The current column's filter switch comes with every new cell.
        QSignalSpy features(table, &BaseTable::featureChanged);
        table->setRowIsCurrent(3, table->getColumnByAlias(QStringLiteral("Наименование")));
        bool noFilterReported = false;
        for (const QList<QVariant> &feature : features) {
            if (feature.at(0).toString() == QLatin1String("fieldNoFilter"))
                noFilterReported = !feature.at(1).toBool();
        }
        QVERIFY(noFilterReported);

        // In the move mode only a group may be chosen: no organisation is.
        QSignalSpy chosen(table, SIGNAL(itemSelected(bool)));
        table->setMoveMode(true);
        table->setRowIsCurrent(4);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last().at(0).toBool(), false);
        table->setMoveMode(false);
        table->setRowIsCurrent(5);
        QCOMPARE(chosen.last().at(0).toBool(), true);

        // Rows chosen with no current row: the first of them becomes current.
        table->setShowMultiSelectionMode(true);
        table->view()->selectionModel()->clear();
        QVERIFY(!table->view()->currentIndex().isValid());
        table->selectItems(QList<DBSerial>{model->rowId(7), model->rowId(6)});
        QCOMPARE(table->getCurrentRow(), 6);
        QCOMPARE(table->getSelectedItems(), (QList<int>{6, 7}));

        // An empty result says that no row is chosen.
        chosen.clear();
        table->addFieldFilter(QStringLiteral("Наименование"), QStringLiteral("Нет такой организации"));
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last().at(0).toBool(), false);
        table->removeFieldFilter(QStringLiteral("Наименование"));
        QVERIFY(model->rowCount() > 0);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A value given by a script to a cell of the row edited in place shows
    // as its field shows it; such a table views no record in a form.
    void valueShownAsItsFieldShowsIt()
    {
        const OrderTableForm opened = openOrderTable(
            8, boolProperty("useItemsBuffer") + textProperty("tableFeatures", QStringLiteral("directedit")));
        QVERIFY(opened.table);
        BaseTable *table = opened.table;
        QVERIFY(table->isDirectEdit());
        BaseTableModel *model = table->model();
        const int price = model->columnOfAlias(QStringLiteral("Цена"));
        QVERIFY(price >= 0);
        table->setItemValue(0, price, 1234.5);
        QCOMPARE(model->index(0, price).data(BaseTableModel::ValueRole).toDouble(), 1234.5);
        const QString shown = model->index(0, price).data(Qt::EditRole).toString();
        QCOMPARE(shown, FieldInfo::convertFieldValueForShow(1234.5, QStringLiteral("1234.5"), QVariant(),
                                                            model->fields().at(price)));
        QVERIFY2(shown != QLatin1String("1234.5"), qPrintable(shown));
        // Features for a table bound to no data are not taken.
        BaseTable unbound;
        unbound.tableFeaturesChanged(QStringList{QStringLiteral("directedit")}, 2);
        QCOMPARE(unbound.getEditMode(), QStringLiteral("formedit"));
        QVERIFY(!unbound.isDirectEdit());
        // A table edited in place views no record in a form.
        QSignalSpy viewed(table, SIGNAL(view(DBSerial)));
        table->setRowIsCurrent(1);
        table->onView();
        QVERIFY(viewed.isEmpty());
        objectGuiHelper->deleteObject(opened.form);
    }
};

QTEST_MAIN(TestDbTableCommands)
#include "tst_db_tablecommands.moc"
