// The demo's forms opened the way the program opens them (the object's GUI
// logic "SHOW" for a list, the business logic's child "GET" for a record):
// every list and every generated record form of each kind of table the demo
// has builds without an error box, the part tables among them as tables of
// their rows; a record form that cannot be built gives its record lock back;
// an order whose every change was undone has none to save (its title
// unmarked, closing it unasked), while a line, a script's change or a change
// past the undo list's limit stays one, and a new line dropped after its
// lines were saved or read again leaves none; a new order asks to be saved
// only while something typed into it is left;
// a table marked hierarchical without the hierarchy fields gets a tree that
// says so and asks for nothing; the demo goods' groups tree lists a chosen
// group's rows; a new record of a hierarchy starts in the
// group the list shows.
#include "formtestutil.h"
#include "modalanswer.h"
#include "demowindows.h"

#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "guihelper.h"
#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"

#include "basebusinesslogic.h"
#include "dictbusinesslogic.h"
#include "containers/basebuttons.h"
#include "controller/basecontroller.h"
#include "businesslogichelper.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldframe.h"
#include "groupstree/basegroupstree.h"
#include "parttable/parttablewidget.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"
#include "treetable/dicttreetablewindow.h"
#include "usershelper.h"

#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectbasetemplate.h"
#include "objectitem.h"
#include "objects/objectholdingproperties.h"
#include "systemutils.h"
#include "platformtestenv.h"
#include "scripthelper.h"
#include "stylehelper.h"

#include <QLabel>
#include "advancedlineedit.h"
#include "queryexecutor.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAction>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QScopeGuard>
#include <QMenu>
#include <QtTest>

#include <functional>

typedef ObjectHelper::ObjectInfo ObjectInfo;

using namespace zvdemowindows;

namespace {
// The record form of id in the table, shown at size (a form that is shown
// lays out and reports its edits as the program's does); its controller,
// null when the form did not open. form, when given, gets the form.
BaseController *shownRecordForm(const ObjectInfo &tableInfo, DBSerial id, const QSize &size,
                                ObjectWidget **form = nullptr)
{
    ObjectWidget *opened = openRecord(tableInfo, id);
    if (form)
        *form = opened;
    if (!opened)
        return nullptr;
    opened->getWidget()->resize(size);
    opened->getWidget()->show();
    return recordController(opened);
}

// A field of the form's source given a value and its view, as its editor
// hands them on.
void putField(BaseDataSource *source, const char *alias, const QVariant &value, const QString &view)
{
    FieldInfo info;
    info.fieldMetaAlias = QString::fromUtf8(alias);
    info.currentValue = value;
    info.currentView = view;
    info.valid = true;
    source->updateField(info);
}
} // namespace

class TestDbDemoForms : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;

    QString count(const QString &sql) { return db.query(sql).value(0); }
    QStringList column(const QString &sql) { return db.query(sql); }

    // The lines table as the user sees it: "id:link:quantity" per row.
    static QStringList shownLines(BaseTable *table)
    {
        BaseTableModel *model = table->model();
        const int quantity = model->columnOfAlias(QStringLiteral("Количество"));
        QStringList rows;
        // The link to the order (a system field) is no column of the lines.
        for (int row = 0; row < model->rowCount(); ++row)
            rows << QStringLiteral("%1:%2:%3")
                        .arg(model->rowId(row))
                        .arg(model->itemValue(row, QStringLiteral("Ссылка")).toULongLong())
                        .arg(model->index(row, quantity).data(BaseTableModel::ValueRole).toString());
        return rows;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(startUp(db, this, &error), qPrintable(error));
    }

    void cleanup() { closeForms(db); }

    // The price of a goods record typed in its form's price editor (a
    // money field, numeric(15,2)) and saved with Сохранить: a NULL price
    // shows nothing and stays NULL when the field is only passed through
    // and the record saved for its name (it showed 0 and was stored as
    // 0.00); a price cleared is stored as NULL; a third decimal is refused
    // whole and named by Сохранить, nothing of it stored (the save said
    // nothing, as the record held no other change), and Закрыть asks
    // before the typed price is lost. Each typed change reaches the
    // form once (the price editor told each twice, the second time with
    // nothing changed).
    void aGoodsPriceIsStoredAsTyped_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        // Keys for the price: "" passes through, "clear" clears it, "+x"
        // appends x at the end, anything else replaces the whole price.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("nameAdded");
        // The reports of the price to the form, -1 not counted.
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a NULL price passed through, the name changed")
            << 1 << "" << "" << "Q" << 0 << "NULL|ПродуктыQ" << "";
        QTest::newRow("a NULL price given 5") << 1 << "" << "5" << "" << 1 << "5.00|Продукты" << "";
        QTest::newRow("a price cleared") << 2 << "120.5" << "clear" << "" << 1 << "NULL|Чай чёрный" << "";
        QTest::newRow("a cent added") << 2 << "120.5" << "+1" << "" << 1 << "120.51|Чай чёрный" << "";
        QTest::newRow("a third decimal") << 2 << "120.5" << "120.512" << "" << -1 << "120.50|Чай чёрный"
                                         << "Цена: «120.512» — больше знаков после запятой, чем хранит поле";
    }

    void aGoodsPriceIsStoredAsTyped()
    {
        QFETCH(int, id);
        QFETCH(QString, shown);
        QFETCH(QString, keys);
        QFETCH(QString, nameAdded);
        QFETCH(int, reports);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        const auto restore = qScopeGuard([this]() {
            db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET name = 'Продукты', price = NULL WHERE id = 1; "
                                     "UPDATE s_content.dict_goods SET name = 'Чай чёрный', price = 120.50 WHERE id = 2"));
        });
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(QStringLiteral("Номенклатура"), "dict_table"), DBSerial(id), QSize(900, 600), &form);
        QVERIFY(form && controller && controller->getMainDataSource());
        BaseDataSource *source = controller->getMainDataSource();
        QLineEdit *price = fieldWidget<QLineEdit>(form, QStringLiteral("Цена"));
        QLineEdit *name = fieldWidget<QLineEdit>(form, QStringLiteral("Наименование"));
        QVERIFY(price && name);
        QCOMPARE(price->text(), shown);
        int priceReports = 0;
        const QMetaObject::Connection counting =
            connect(source, QOverload<QString, QVariantMap, QVariantMap>::of(&BaseDataSource::dataChanged), this,
                    [&priceReports](const QString &, const QVariantMap &, const QVariantMap &now) {
                        if (now.value(QStringLiteral("fma")).toString() == QStringLiteral("Цена"))
                            ++priceReports;
                    });
        const auto uncount = qScopeGuard([counting]() { disconnect(counting); });
        QTest::mouseClick(price, Qt::LeftButton, Qt::NoModifier, QPoint(price->width() - 4, price->height() / 2));
        QTRY_VERIFY(price->hasFocus());
        // In focus the bare number, nothing for no price.
        QCOMPARE(price->text(), shown);
        if (keys == QStringLiteral("clear")) {
            price->selectAll();
            QTest::keyClick(price, Qt::Key_Delete);
        } else if (keys.startsWith(QLatin1Char('+'))) {
            QTest::keyClick(price, Qt::Key_End);
            QTest::keyClicks(price, keys.mid(1));
        } else if (!keys.isEmpty()) {
            price->selectAll();
            QTest::keyClicks(price, keys);
        }
        QTest::keyClick(price, Qt::Key_Tab);
        QTRY_VERIFY(!price->hasFocus());
        if (!nameAdded.isEmpty()) {
            QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(name->width() - 4, name->height() / 2));
            QTRY_VERIFY(name->hasFocus());
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClicks(name, nameAdded);
            QTest::keyClick(name, Qt::Key_Tab);
            QTRY_VERIFY(!name->hasFocus());
        }
        if (keys.isEmpty())
            QCOMPARE(price->text(), shown);
        if (reports >= 0)
            QCOMPARE(priceReports, reports);
        controller->prepareForSave(false);
        if (refusal.isEmpty()) {
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        } else {
            QCOMPARE(messages.errors.size(), 1);
            QVERIFY2(messages.errors.first().startsWith(refusal), qPrintable(messages.errors.first()));
        }
        QCOMPARE(count(QStringLiteral("SELECT COALESCE(price::text, 'NULL') || '|' || name FROM s_content.dict_goods "
                                      "WHERE id = %1")
                           .arg(id)),
                 stored);
        if (!refusal.isEmpty()) {
            // Закрыть: asked, "Нет" closes.
            messages.answer = 1;
            QCOMPARE(controller->execAcceptDialog(true), 1);
            QCOMPARE(messages.questions.size(), 1);
            QVERIFY2(messages.questions.first().startsWith(QStringLiteral("Сохранить изменения")),
                     qPrintable(messages.questions.first()));
        }
    }

    // The price of an order's line typed in its cell in place (the line
    // table's price editor): a NULL price shows nothing in the cell's
    // editor and stays NULL when the cell is passed through; a price
    // cleared is stored as NULL, a price typed over NULL as typed (the
    // cell's editor showed 0 and the line was stored with 0.00).
    void aLinesPriceIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("held");
        // "" passes through, "clear" clears the price, else typed over it.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a NULL price passed through") << "NULL" << "" << "NULL";
        QTest::newRow("a NULL price given 7") << "NULL" << "7" << "7.00";
        QTest::newRow("a price cleared") << "10.00" << "clear" << "NULL";
    }

    void aLinesPriceIsStoredAsTyped()
    {
        QFETCH(QString, held);
        QFETCH(QString, keys);
        QFETCH(QString, stored);
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
            "VALUES (82, 'З-0082', DATE '2026-02-01', 1, false); "
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
            "VALUES (82, 1, 2, 1, %1)").arg(held)));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 82; "
                                     "DELETE FROM s_content.func_orders WHERE id = 82"));
        });
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(QStringLiteral("Заказы"), "function_table"), 82, QSize(900, 600), &form);
        QVERIFY(form && controller && controller->getMainDataSource());
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable());
        BaseTable *lines = part->getTable();
        QCOMPARE(lines->model()->rowCount(), 1);
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        lines->editRow(0);
        QVERIFY(lines->isInDirectEditing());
        FieldEdit *price = nullptr;
        for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Цена"))
                price = edit;
        }
        QVERIFY(price);
        auto *line = qobject_cast<QLineEdit *>(price->focusWidget());
        QVERIFY(line);
        QCOMPARE(line->text(), held == QLatin1String("NULL") ? QString() : QStringLiteral("10"));
        line->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(line->hasFocus());
        QCOMPARE(line->text(), held == QLatin1String("NULL") ? QString() : QStringLiteral("10"));
        line->selectAll();
        if (keys == QLatin1String("clear"))
            QTest::keyClick(line, Qt::Key_Delete);
        else if (!keys.isEmpty())
            QTest::keyClicks(line, keys);
        QTest::keyClick(line, Qt::Key_Tab);
        QTRY_VERIFY(!line->hasFocus());
        QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
        // The order's number changed too, and the record saved whatever
        // the line holds.
        putField(controller->getMainDataSource(), "Номер", QStringLiteral("З-0082Q"), QStringLiteral("З-0082Q"));
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 82")), QStringLiteral("З-0082Q"));
        QCOMPARE(count(QStringLiteral("SELECT COALESCE(price::text, 'NULL') FROM s_content.part_order_lines "
                                      "WHERE link = 82")),
                 stored);
    }

    // Lists and records of every kind of table of the demo: dictionaries
    // (with part tables, a virtual part table, a hierarchy), the orders (a
    // function table with its lines) and the stock register.
    void everyDemoFormBuilds_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("contentTable");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("dictionary") << "Склады" << "dict_table" << "dict_stores" << QStringList();
        QTest::newRow("part table") << "Поставщики" << "dict_table" << "dict_suppliers"
                                    << QStringList{"partTableWidget_КонтактыПоставщика"};
        QTest::newRow("virtual part table") << "Номенклатура" << "dict_table" << "dict_goods"
                                            << QStringList{"virtualPartTableWidget_ПоставкиНоменклатуры"};
        QTest::newRow("lines with a complex field") << "Поставки" << "dict_table" << "dict_deliveries"
                                                    << QStringList{"partTableWidget_СтрокиПоставки"};
        QTest::newRow("hierarchy") << "КаталогТоваров" << "dict_table" << "dict_catalogue" << QStringList();
        QTest::newRow("function table") << "Заказы" << "function_table" << "func_orders"
                                        << QStringList{"partTableWidget_СтрокиЗаказа"};
        QTest::newRow("register") << "ОстаткиТоваров" << "register_table" << "reg_stock" << QStringList();
    }

    void everyDemoFormBuilds()
    {
        QFETCH(QString, alias);
        QFETCH(QString, purpose);
        QFETCH(QString, contentTable);
        QFETCH(QStringList, parts);
        zvbizlogictest::MessageRecorder messages;
        const ObjectInfo tableInfo = table(alias, purpose.toLatin1().constData());
        QVERIFY2(tableInfo.objectId != 0, qPrintable(alias));

        BaseGuiLogic *listLogic = BaseGuiLogic::executeOperation(
            tableInfo, ObjectInfo(purpose + QLatin1Char('s')), QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(listLogic && !listLogic->getObjectWidgets().isEmpty());
        auto *list = qobject_cast<DictTableWindow *>(listLogic->getObjectWidgets().last().data());
        QVERIFY2(list, qPrintable(listLogic->getObjectWidgets().last()->getObjectClass()));
        QVERIFY(list->getDataSource());
        // A hierarchy shows the top of its tree first.
        const QString top = alias == QStringLiteral("КаталогТоваров") ? QStringLiteral(" WHERE parent_id IS NULL")
                            : alias == QStringLiteral("Номенклатура") ? QStringLiteral(" WHERE parent IS NULL")
                                                                      : QString();
        QCOMPARE(QString::number(list->getDataSource()->getRowCount()),
                 count(QStringLiteral("SELECT count(*) FROM s_content.%1%2").arg(contentTable, top)));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));

        // The first record, and a new one.
        const DBSerial first = count(QStringLiteral("SELECT min(id) FROM s_content.%1").arg(contentTable)).toULongLong();
        for (const DBSerial id : {first, DBSerial(0)}) {
            ObjectWidget *form = openRecord(tableInfo, id);
            QVERIFY2(form, qPrintable(QStringLiteral("%1 %2: %3").arg(alias).arg(id).arg(messages.errors.join('\n'))));
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
            // Every record form begins with its command bar, whose buttons
            // the controller joins by their names.
            for (const char *name : {"ПанельКомандЗаписи", "КнопкаСохранитьИЗакрыть", "КнопкаСохранить",
                                     "КнопкаЗакрыть", "КнопкаСправки"}) {
                ObjectBase *command = form->findObjectInChildObjects(QString::fromUtf8(name));
                QVERIFY2(command, qPrintable(QStringLiteral("%1: %2").arg(alias, QString::fromUtf8(name))));
                auto *widget = qobject_cast<ObjectWidget *>(command);
                QVERIFY2(widget && widget->getWidget(), name);
            }
            QStringList built;
            for (PartTableWidget *part : objectsOf<PartTableWidget>(form)) {
                built << part->getObjectName();
                QVERIFY(part->getTable() && part->getDataSource());
                QVERIFY(part->getTable()->model()->columnCount() > 0);
            }
            built.sort();
            QCOMPARE(built, parts);
            if (id == first && alias == QStringLiteral("Заказы")) {
                // The order's lines are the rows of its part table.
                PartTableWidget *lines = objectsOf<PartTableWidget>(form).value(0);
                QCOMPARE(QString::number(lines->getDataSource()->getRowCount()),
                         count(QStringLiteral("SELECT count(*) FROM s_content.part_order_lines WHERE link = %1")
                                   .arg(first)));
                QVERIFY(lines->getAction(QStringLiteral("actionAdd"))->isEnabled());
                form->getWidget()->resize(900, 600);
                zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-order"));
            }
            if (!parts.isEmpty() && id == first && alias != QStringLiteral("Заказы")) {
                form->getWidget()->resize(900, 600);
                zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-%1").arg(contentTable));
            }
        }
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
    }

    // A record form whose template cannot be built: the error is shown, no
    // form stays, and the lock the opening took is gone at once. The same
    // record with its usual form keeps its lock while the form is open.
    void failedFormLeavesNoLock()
    {
        const ObjectInfo stores = table(QStringLiteral("Склады"), "dict_table");
        {
            ObjectWidget *form = openRecord(stores, 1);
            QVERIFY(form);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringLiteral("1"));
            cleanup();
        }
        QString error;
        db.query(QStringLiteral(
                             "INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, script_text, "
                             "folder) VALUES ('ЭлементСправочника.Склады', false, true, '<?xml version=\"1.0\"?>"
                             "<gui version=\"0.1\"><widget class=\"noSuchWindow\" name=\"Форма\"/></gui>', "
                             "'templates')"),
                 &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        zvbizlogictest::MessageRecorder messages;
        QVERIFY(!openRecord(stores, 1));
        QVERIFY2(messages.errors.join('\n').contains(QStringLiteral("Ошибка разбора шаблона объекта")),
                 qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringLiteral("0"));
        // And stays gone: the renewal timer went with the lock.
        QTest::qWait(50);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringLiteral("0"));
        db.query(QStringLiteral("DELETE FROM s_content.dict_templates"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        businessLogicHelper->deleteBusinessLogics();
    }

    // The demo's goods are marked hierarchical but have no hierarchy
    // fields: the tree's root says so, no query names an empty field and no
    // error box comes; the list shows all goods.
    void hierarchyWithoutItsFieldsAsksNothing()
    {
        // The stores marked hierarchical for the test: they have neither
        // hierarchy field.
        const auto markStores = [this](const char *purpose) {
            QString error;
            const QString sql = QStringLiteral("UPDATE s_meta.t_table SET purpose = '%1' WHERE id = 1004; "
                                               "UPDATE s_content_meta.t_table SET purpose = '%1' WHERE id = 1004")
                                    .arg(QLatin1String(purpose));
            QVERIFY2(db.runSql(sql, &error), qPrintable(error));
            zvbizlogictest::reloadMetadata();
            // The rights are read again for the user with the metadata, and
            // the stores' metadata row the earlier lists read is read anew.
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            if (ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(table(QStringLiteral("Склады"), "dict_table"),
                                                                         ObjectInfo(QStringLiteral("*")), ObjectInfo()))
                meta->reset();
        };
        markStores("hierarchical");
        const auto restore = qScopeGuard([&markStores] { markStores(""); });
        zvbizlogictest::MessageRecorder messages;
        zvtest::takeLogLines();
        const ObjectInfo stores = table(QStringLiteral("Склады"), "dict_table");
        BaseGuiLogic *logic =
            BaseGuiLogic::executeOperation(stores, ObjectInfo(QStringLiteral("dict_tables")), QStringLiteral("SHOW"),
                                           ObjectPropertyList());
        QVERIFY2(logic && !logic->getObjectWidgets().isEmpty(), qPrintable(messages.errors.join('\n')));
        auto *window = qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getGroupsTree());
        BaseGroupsTree *tree = window->getGroupsTree();
        QVERIFY(!tree->hasHierarchyFields());
        QVERIFY(!window->getDataSource()->isHierarchical());
        QCOMPARE(tree->tree()->topLevelItemCount(), 1);
        tree->tree()->expandItem(tree->tree()->topLevelItem(0));
        QVERIFY(tree->tree()->topLevelItem(0)->text(0).contains(QStringLiteral("иерархия недоступна")));
        // Every mode of the window, none of them asks for the tree's rows.
        for (const char *mode : {"actionHierarchyMode", "actionHierarchicalListMode", "actionListMode",
                                 "actionExplorerMode"})
            window->getToolBar()->findChild<QAction *>(QLatin1String(mode))->trigger();
        const QStringList lines = zvtest::takeLogLines();
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QStringLiteral("WHERE . ")) && !line.contains(QStringLiteral("(. AS")),
                     qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("Ошибка разбора запроса")), qPrintable(line));
        }
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        window->setExplorerMode();
        QCOMPARE(QString::number(window->getDataSource()->getRowCount()),
                 count(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")));
    }

    // The demo goods keep their hierarchy in the platform's fields: the
    // tree shows the groups, a group chosen there lists exactly its rows
    // (as PostgreSQL has them), the root lists the top level, and a group
    // added in the list lands in the group shown.
    void goodsGroupsTreeListsTheGroupsRows()
    {
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_goods (id, name, parent, is_group) VALUES (61, 'Напитки', 1, true), "
            "(62, 'Сок яблочный', 61, false), (63, 'Хозтовары', NULL, true), (64, 'Мыло', 63, false)")));
        const auto drop = qScopeGuard([this] {
            db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id BETWEEN 61 AND 64"));
        });
        zvbizlogictest::MessageRecorder messages;
        const ObjectInfo goods = table(QStringLiteral("Номенклатура"), "dict_table");
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(goods, ObjectInfo(QStringLiteral("dict_tables")),
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getGroupsTree());
        BaseGroupsTree *tree = window->getGroupsTree();
        QVERIFY(tree->hasHierarchyFields());
        QVERIFY(window->getDataSource()->isHierarchical());
        BaseDataSource *source = window->getDataSource();
        const auto ids = [source] {
            source->scroll(0, 99);
            QStringList result;
            for (int row = 0; row < source->getRowCount(); ++row)
                result << QString::number(source->getItemId(row));
            result.sort();
            return result.join(QLatin1Char(','));
        };
        const auto rowsOf = [this](const char *where) {
            QStringList result =
                column(QStringLiteral("SELECT id FROM s_content.dict_goods WHERE %1").arg(QLatin1String(where)));
            result.sort();
            return result.join(QLatin1Char(','));
        };
        // The tree's top: the two top groups, "Продукты" with an expander
        // (it holds the group "Напитки"), "Хозтовары" without.
        QTreeWidgetItem *root = tree->tree()->topLevelItem(0);
        QVERIFY(root);
        tree->tree()->expandItem(root);
        QStringList top;
        for (int i = 0; i < root->childCount(); ++i)
            top << root->child(i)->text(0);
        top.sort();
        QCOMPARE(top, (QStringList{QStringLiteral("Продукты"), QStringLiteral("Хозтовары")}));
        // The group of a record chosen: the rows of that group.
        tree->scrollToItem(2, -1);
        QCOMPARE(tree->getCurrentRowId(), DBSerial(1));
        QCOMPARE(ids(), rowsOf("parent = 1"));
        tree->scrollToItem(62, -1);
        QCOMPARE(tree->getCurrentRowId(), DBSerial(61));
        QCOMPARE(ids(), rowsOf("parent = 61"));
        tree->selectGroup(63);
        QCOMPARE(ids(), rowsOf("parent = 63"));
        tree->selectGroup(tree->getRootObjectId());
        QCOMPARE(ids(), rowsOf("parent IS NULL"));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        // The window offers the group commands here.
        tree->selectGroup(61);
        for (const char *name : {"actionAddGroup", "actionMoveToGroup"}) {
            QAction *action = window->getAction(QLatin1String(name));
            QVERIFY2(action && action->isVisible(), name);
        }
    }

    // "Список" lists every record below the root. "Иерархический список" is
    // one list with the hierarchy in it: the level of the group shown, the
    // groups above it standing over its rows, the tree hidden; a group among
    // the rows goes down into it, a group above goes up, and the level shown
    // is the group new records go into. Back in the tree and list the list
    // shows the chosen group again, without the groups above.
    void listModesShowTheHierarchy()
    {
        const ObjectInfo catalogue = table(QStringLiteral("КаталогТоваров"), "dict_table");
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(catalogue, ObjectInfo(QStringLiteral("dict_tables")),
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window);
        window->getWidget()->resize(1180, 420);
        window->getWidget()->show();
        BaseTable *list = window->getTable();
        BaseDataSource *source = window->getDataSource();
        const auto ids = [source] {
            source->scroll(0, 99);
            QStringList result;
            for (int row = 0; row < source->getRowCount(); ++row)
                result << QString::number(source->getItemId(row));
            result.sort();
            return result.join(QLatin1Char(','));
        };
        const auto level = [this](const char *where) {
            QStringList result = column(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE %1")
                                            .arg(QLatin1String(where)));
            result.sort();
            return result.join(QLatin1Char(','));
        };
        const auto mode = [window](const char *name) {
            window->getToolBar()->findChild<QAction *>(QLatin1String(name))->trigger();
        };
        window->getGroupsTree()->scrollToItem(6, -1);
        QCOMPARE(ids(), level("parent_id = 3"));

        mode("actionListMode");
        QCOMPARE(ids(), level("true"));
        QVERIFY(!list->getShowTree());

        // Group 3 "Чай и кофе" stays the level shown, under group 1.
        mode("actionHierarchicalListMode");
        QVERIFY(!window->getGroupsTree()->getWidget()->isVisible());
        QVERIFY(list->getShowTree());
        QCOMPARE(ids(), level("parent_id = 3"));
        QCOMPARE(list->getFixedGroupIds(), (QList<DBSerial>{1, 3}));
        QCoreApplication::processEvents();
        // The list takes the whole window.
        QVERIFY2(list->getWidget()->width() > window->getWidget()->width() * 9 / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(list->getWidget()->width()).arg(window->getWidget()->width())));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttreetablewindow-hierarchical-list"));
        // The parent-group rows show dates as the records do.
        const int stamp = list->getColumnByAlias(QStringLiteral("ВерсияЗаписи"));
        if (stamp >= 0) {
            const QString shown = list->fixedGroupsView()->model()->index(0, stamp).data().toString();
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} ")).match(shown).hasMatch(),
                     qPrintable(shown));
        }
        // Up: a double click on group 1 above shows the top level with it
        // current (the rows above go from within their own double click).
        QTableView *above = list->fixedGroupsView();
        const QPoint onTop = above->visualRect(above->model()->index(0, 1)).center();
        QVERIFY(above->isVisible() && above->viewport()->rect().contains(onTop));
        QTest::mouseClick(above->viewport(), Qt::LeftButton, Qt::NoModifier, onTop);
        QTest::mouseDClick(above->viewport(), Qt::LeftButton, Qt::NoModifier, onTop);
        QCoreApplication::processEvents();
        QCOMPARE(ids(), level("parent_id IS NULL"));
        QVERIFY(list->getFixedGroupIds().isEmpty());
        QCOMPARE(list->getCurrentObjectId(), DBSerial(1));
        // Down: group 2 "Бытовая химия" among the rows.
        const int groupTwo = source->getRowByItemId(2, false);
        QVERIFY(groupTwo >= 0);
        list->setRowIsCurrent(groupTwo, 0);
        QVERIFY(list->onActivateCurrentItem());
        QCOMPARE(ids(), level("parent_id = 2"));
        QCOMPARE(list->getFixedGroupIds(), QList<DBSerial>{2});
        QCOMPARE(source->getCurrentGroupId(), 2ull);

        mode("actionExplorerMode");
        QVERIFY(!list->getShowTree());
        QVERIFY(!list->fixedGroupsView());
        window->getGroupsTree()->scrollToItem(6, -1);
        QCOMPARE(ids(), level("parent_id = 3"));
        guiLogicHelper->deleteGuiLogics();
    }

    // With the list hidden the record commands act on the record chosen in
    // the tree: its form opens, a new record goes into its group.
    void hierarchyModeCommandsFollowTheTree()
    {
        const ObjectInfo catalogue = table(QStringLiteral("КаталогТоваров"), "dict_table");
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(catalogue, ObjectInfo(QStringLiteral("dict_tables")),
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window);
        window->getToolBar()->findChild<QAction *>(QStringLiteral("actionHierarchyMode"))->trigger();
        BaseGroupsTree *tree = window->getGroupsTree();
        tree->scrollToItem(23, -1);
        tree->selectItem(23, 0);
        QCOMPARE(tree->getCurrentRowId(), DBSerial(23));
        QCOMPARE(window->getCurrentObjectId(), DBSerial(23));
        QVERIFY(window->getAction(QStringLiteral("actionEdit"))->isEnabled());
        const QList<ObjectWidget *> before = openForms();
        window->getAction(QStringLiteral("actionEdit"))->trigger();
        ObjectWidget *form = nullptr;
        for (ObjectWidget *candidate : openForms()) {
            if (!before.contains(candidate))
                form = candidate;
        }
        QVERIFY(form);
        BaseDataSource *record = nullptr;
        for (BaseDataSource *source : objectsOf<BaseDataSource>(form)) {
            if (source->getObjectInfo().objectPurpose == QLatin1String("dict_item"))
                record = source;
        }
        QVERIFY(record);
        QCOMPARE(record->getObjectInfo().objectId, DBSerial(23));
        window->addRecord();
        QCOMPARE(window->getDataSource()->getCurrentGroupId(), qulonglong(5));
        window->setExplorerMode();
    }

    // A user who reads the goods but not the deliveries (the storekeeper with
    // his right on the deliveries taken away for the test): his goods form
    // leaves out the virtual part of the goods' deliveries instead of
    // showing "Ошибка разбора запроса" each time it opens; the
    // administrator's has it.
    void partsTheUserMayNotReadStayOut()
    {
        const QString revoke = QStringLiteral(
            "UPDATE s_service.access_objects SET access = %1 WHERE id_role = 2 AND nameentity = 'dict_deliveries'");
        QVERIFY(db.runSql(revoke.arg(QStringLiteral("false"))));
        const auto restore = qScopeGuard([&]() {
            db.runSql(revoke.arg(QStringLiteral("true")));
            // The loop ends with the administrator; his rights read anew.
            zvbizlogictest::setUser(zvbizlogictest::adminId);
        });
        const ObjectInfo goods = table(QStringLiteral("Номенклатура"), "dict_table");
        const QString part = QStringLiteral("virtualPartTableWidget_ПоставкиНоменклатуры");
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            zvbizlogictest::MessageRecorder messages;
            ObjectWidget *form = openRecord(goods, 1);
            QVERIFY(form);
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
            QCOMPARE(form->findObjectInChildObjects(part, QStringLiteral("*"), QStringLiteral(".")) != nullptr,
                     user == zvbizlogictest::adminId);
            guiLogicHelper->deleteGuiLogics();
            businessLogicHelper->deleteBusinessLogics();
        }
    }

private:
    // The widget that takes the keys of the form's editor of a field, as a
    // T (nullptr when the form has no such editor or it is no T).
    template <typename T>
    static T *fieldWidget(ObjectWidget *form, const QString &alias)
    {
        for (BaseFieldFrame *frame : objectsOf<BaseFieldFrame>(form)) {
            for (const FieldEditPointer &pointer : frame->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == alias)
                    return qobject_cast<T *>(edit->focusWidget());
            }
        }
        return nullptr;
    }

    // The form is unchanged: its title has no "*", and Закрыть closes it
    // without a question or an error.
    static void closesUnasked(BaseController *controller, const QSignalSpy &titles,
                              zvbizlogictest::MessageRecorder &messages)
    {
        const QString title = titles.isEmpty() ? QString() : titles.last().first().toString();
        QVERIFY2(!title.endsWith(QLatin1Char('*')), qPrintable(title));
        messages.answer = 2;
        QCOMPARE(controller->execAcceptDialog(true), 0);
        QVERIFY2(messages.questions.isEmpty(), qPrintable(messages.questions.join('\n')));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
    }

    // Opens "Пересчет остатков", presses its button and answers the
    // window's line.
    QString pressRecalculation(QStringList *errors = nullptr)
    {
        const ObjectInfo procedure = objectHelper->getObjectByAlias(
            QStringLiteral("ПересчетОстатков"), ObjectInfo(QStringLiteral("procedure")), ObjectInfo(QStringLiteral("procedures")));
        if (procedure.objectId == 0)
            return QStringLiteral("<no procedure>");
        zvbizlogictest::MessageRecorder messages;
        BaseGuiLogic *logic =
            BaseGuiLogic::executeOperation(procedure, ObjectInfo(QStringLiteral("procedures")), QStringLiteral("SHOW"),
                                           ObjectPropertyList());
        if (!logic || logic->getObjectWidgets().isEmpty())
            return QStringLiteral("<no window>");
        ObjectWidget *window = logic->getObjectWidgets().last().data();
        if (!window || !window->getWidget()
            || window->getWidget()->window()->windowTitle() != QStringLiteral("Пересчет остатков"))
            return QStringLiteral("<another window>");
        auto *button = qobject_cast<BaseToolButton *>(
            window->findObjectInChildObjects(QStringLiteral("КнопкаПересчитать"), QStringLiteral("*"), QStringLiteral(".")));
        auto *line = qobject_cast<ObjectWidget *>(
            window->findObjectInChildObjects(QStringLiteral("ИтогПересчета"), QStringLiteral("*"), QStringLiteral(".")));
        QLabel *label = line ? qobject_cast<QLabel *>(line->getWidget()) : nullptr;
        if (!label)
            label = line && line->getWidget() ? line->getWidget()->findChild<QLabel *>() : nullptr;
        if (!button || !label)
            return QStringLiteral("<no button or line>");
        qobject_cast<QAbstractButton *>(button->getWidget())->click();
        if (errors)
            *errors = messages.errors;
        return label->text();
    }

    QStringList storeRows()
    {
        return db.query(QStringLiteral("SELECT goods || ':' || quantity FROM s_content.reg_stock WHERE store = 1 "
                                       "ORDER BY goods"));
    }

    void setUpRecalculation()
    {
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_goods (id, name, is_group) VALUES (51, 'Сахар-песок', false), "
            "(52, 'Соль йодированная', false);"
            "UPDATE s_content.reg_stock SET quantity = 99 WHERE goods = 2;"
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
            "(51, 'З-0051', DATE '2026-03-01', 1, true), (52, 'З-0052', DATE '2026-03-02', 1, false);"
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
            "(51, 1, 51, 4, 10), (51, 2, 2, 5, 10), (52, 1, 3, 70, 10);"
            "INSERT INTO s_content.reg_stock (store, goods, quantity, registrar) VALUES (1, 52, 8, 1);")));
    }

    void tearDownRecalculation()
    {
        db.runSql(QStringLiteral("DELETE FROM s_content.reg_stock WHERE goods IN (51, 52);"
                                 "UPDATE s_content.reg_stock SET quantity = 10 WHERE goods = 2;"
                                 "DELETE FROM s_content.func_orders WHERE id IN (51, 52);"
                                 "DELETE FROM s_content.dict_goods WHERE id IN (51, 52);"));
    }

private slots:
    // "Пересчет остатков" has a window of its own; its button makes the
    // stock register anew from the committed orders' lines: a wrong
    // quantity is put right, goods of a new committed order get their row,
    // a row no committed order holds keeps 0.
    void recalculationOfTheStock()
    {
        setUpRecalculation();
        const auto restore = qScopeGuard([this]() { tearDownRecalculation(); });
        QStringList errors;
        QCOMPARE(pressRecalculation(&errors), QStringLiteral("Остатки пересчитаны: позиций 3."));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(storeRows(), (QStringList{"2:15", "3:2", "51:4", "52:0"}));
    }

    // A database that refuses the register's writes (read-only, 25006),
    // from its first row written or from the first after the zeroing:
    // the recalculation is done whole or not at all, the register keeps
    // what it held, and the window says it was not done, with the reason.
    void aRefusedRecalculationChangesNothing_data()
    {
        QTest::addColumn<bool>("afterZeroing");
        QTest::newRow("refused at once") << false;
        QTest::newRow("refused after the zeroing") << true;
    }

    void aRefusedRecalculationChangesNothing()
    {
        QFETCH(bool, afterZeroing);
        setUpRecalculation();
        const QStringList before = storeRows();
        const int rowsTaken = afterZeroing ? before.size() : 0;
        QVERIFY(db.runSql(QStringLiteral(
            "CREATE SEQUENCE public.test_stock_writes MINVALUE 0 START 0; "
            "CREATE FUNCTION public.test_refuse_stock() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF nextval('public.test_stock_writes') >= %1 THEN "
            "RAISE EXCEPTION 'cannot execute UPDATE in a read-only transaction' USING ERRCODE = '25006'; END IF; "
            "RETURN NEW; END $$; "
            "CREATE TRIGGER test_refuse_stock BEFORE INSERT OR UPDATE ON s_content.reg_stock "
            "FOR EACH ROW EXECUTE FUNCTION public.test_refuse_stock();").arg(rowsTaken)));
        const auto restore = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DROP TRIGGER test_refuse_stock ON s_content.reg_stock; "
                                     "DROP FUNCTION public.test_refuse_stock(); DROP SEQUENCE public.test_stock_writes;"));
            tearDownRecalculation();
        });
        const QString line = pressRecalculation();
        QVERIFY2(line.startsWith(QStringLiteral("Пересчет не выполнен: ")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("read-only")), qPrintable(line));
        QCOMPARE(storeRows(), before);
        QVERIFY(!dbUtils->isHaveTransaction());
    }

    // Two users pressing at once take turns: every write of the register is
    // made by a session that holds the store's lock, which a second run
    // waits for (a register row written without it is refused here, so a
    // recalculation that writes outside the lock says it was not done).
    void theRecalculationWritesUnderTheStoresLock()
    {
        setUpRecalculation();
        QVERIFY(db.runSql(QStringLiteral(
            "CREATE FUNCTION public.test_stock_lock_held() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NOT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
            "AND granted AND classid = hashtext('ОстаткиТоваров')::oid AND objid = 1 AND objsubid = 2) THEN "
            "RAISE EXCEPTION 'the store is written without its lock'; END IF; RETURN NEW; END $$; "
            "CREATE TRIGGER test_stock_lock_held BEFORE INSERT OR UPDATE ON s_content.reg_stock "
            "FOR EACH ROW EXECUTE FUNCTION public.test_stock_lock_held();")));
        const auto restore = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DROP TRIGGER test_stock_lock_held ON s_content.reg_stock; "
                                     "DROP FUNCTION public.test_stock_lock_held();"));
            tearDownRecalculation();
        });
        QStringList errors;
        QCOMPARE(pressRecalculation(&errors), QStringLiteral("Остатки пересчитаны: позиций 3."));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(storeRows(), (QStringList{"2:15", "3:2", "51:4", "52:0"}));
        // The lock ends with the transaction.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = "
                                         "hashtext('ОстаткиТоваров')::oid")),
                 QStringList{QStringLiteral("0")});
    }

    // A record added while the list shows a group starts in that group.
    void newRecordStartsInTheShownGroup()
    {
        const ObjectInfo catalogue = table(QStringLiteral("КаталогТоваров"), "dict_table");
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(catalogue, ObjectInfo(QStringLiteral("dict_tables")),
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window);
        window->getGroupsTree()->scrollToItem(6, -1);
        QCOMPARE(window->getGroupsTree()->getCurrentItemGroupId(), DBSerial(3));
        QCOMPARE(window->getDataSource()->getCurrentGroupId(), qulonglong(3));
        const QList<ObjectWidget *> before = openForms();
        window->onAdd();
        ObjectWidget *form = nullptr;
        for (ObjectWidget *candidate : openForms()) {
            if (!before.contains(candidate))
                form = candidate;
        }
        QVERIFY(form);
        BaseDataSource *record = nullptr;
        for (BaseDataSource *source : objectsOf<BaseDataSource>(form)) {
            if (source->getObjectInfo().objectPurpose == QLatin1String("dict_item"))
                record = source;
        }
        QVERIFY(record && record->getObjectDataUnit());
        QCOMPARE(record->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("ИдентификаторРодительскойЗаписи"))
                     .toULongLong(),
                 quint64(3));
    }

    // A new order with two lines typed into its lines table, saved; one of
    // the lines changed and saved again. After the first save the table
    // shows the order's own two lines with their database ids, never rows
    // of another order; the second save changes that line alone and the
    // lines of the other orders keep their owner and values.
    void newOrderSavedTwiceKeepsItsLines()
    {
        zvbizlogictest::MessageRecorder messages;
        // The form's save runs its operation through the record's logic and
        // the logic's GUI refresh reaches the form, as the program's GUI
        // controller has them.
        const auto disconnectSaving = qScopeGuard(relaySaves());
        const QString othersSql = QStringLiteral(
            "SELECT id || ':' || link || ':' || quantity FROM s_content.part_order_lines ORDER BY id");
        const QStringList others = column(othersSql);
        QVERIFY(!others.isEmpty());
        const ObjectInfo orders = table(QStringLiteral("Заказы"), "function_table");
        ObjectWidget *form = openRecord(orders, 0);
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        BaseDataSource *order = controller->getMainDataSource();
        const auto field = [order](const char *alias, const QVariant &value, const QString &view) {
            putField(order, alias, value, view);
        };
        field("Номер", QStringLiteral("З-0777"), QStringLiteral("З-0777"));
        field("Дата", QDate(2026, 4, 1), QStringLiteral("01.04.2026"));
        field("Организация", QVariant::fromValue<DBSerial>(1), QString());
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable());
        BaseTable *lines = part->getTable();
        QVERIFY(lines->isDirectEdit());
        // Two lines into the buffer, as the table's line commit puts them.
        BaseDataSource *lineSource = part->getDataSource();
        QVERIFY(lineSource);
        const auto cell = [](const QVariant &value) {
            ObjectItem::DataField data;
            data.setValue(value);
            data.setValid(true);
            return data;
        };
        for (const auto &line : {qMakePair(2, 5), qMakePair(3, 6)}) {
            QVariantMap fresh;
            lineSource->refreshNewItem(&fresh);
            ObjectItem added;
            added.id = fresh.value(QStringLiteral("id")).toULongLong();
            QVERIFY(BaseDataSource::isTemporaryId(added.id));
            added.setDataField(QStringLiteral("Номенклатура"), cell(QVariant::fromValue<DBSerial>(DBSerial(line.first))));
            added.setDataField(QStringLiteral("Количество"), cell(line.second));
            added.setDataField(QStringLiteral("Цена"), cell(10.5));
            lineSource->saveObjectItem(&added);
        }
        lineSource->refresh();
        QCOMPARE(lines->model()->rowCount(), 2);
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        const QString orderId = count(QStringLiteral("SELECT id FROM s_content.func_orders WHERE number = 'З-0777'"));
        QVERIFY(!orderId.isEmpty());
        const QString ownSql = QStringLiteral("SELECT id || ':' || link || ':' || quantity FROM "
                                              "s_content.part_order_lines WHERE link = %1 ORDER BY serialNumber")
                                   .arg(orderId);
        const QStringList stored = column(ownSql);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(shownLines(lines), stored);
        QCOMPARE(column(othersSql).mid(0, others.size()), others);
        zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-new-order-saved"));

        // The second line changed (as the table's line commit reports it)
        // and saved with the order.
        const DBSerial changed = lines->model()->rowId(1);
        lineSource->setItemValue(lineSource->getRowByItemId(changed, false), QStringLiteral("Количество"), 17);
        lineSource->setItemPointerStateChanged(changed);
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QStringList expected = stored;
        expected[1] = expected.at(1).section(QLatin1Char(':'), 0, 1) + QStringLiteral(":17");
        QCOMPARE(column(ownSql), expected);
        QCOMPARE(shownLines(lines), expected);
        QCOMPARE(column(othersSql).mid(0, others.size()), others);
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = %1").arg(orderId));
    }

    // A new order with two lines, saved: the form's undo list starts at the
    // saved place. Its entries named the lines by the temporary ids they had
    // before the save, so "Отменить" changed nothing on screen, yet marked
    // the form changed and made "Закрыть" ask.
    void newOrderSavedStartsItsUndoListThere()
    {
        zvbizlogictest::MessageRecorder messages;
        const auto disconnectSaving = qScopeGuard(relaySaves());
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(QStringLiteral("Заказы"), "function_table"), 0, QSize(900, 600), &form);
        QVERIFY(form && controller);
        BaseDataSource *order = controller->getMainDataSource();
        const auto field = [order](const char *alias, const QVariant &value, const QString &view) {
            putField(order, alias, value, view);
        };
        field("Номер", QStringLiteral("UR-1"), QStringLiteral("UR-1"));
        field("Дата", QDate(2026, 4, 1), QStringLiteral("01.04.2026"));
        field("Организация", QVariant::fromValue<DBSerial>(1), QString());
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getDataSource());
        BaseDataSource *lineSource = part->getDataSource();
        const auto cell = [](const QVariant &value) {
            ObjectItem::DataField data;
            data.setValue(value);
            data.setValid(true);
            return data;
        };
        for (const auto &line : {qMakePair(2, 5), qMakePair(3, 6)}) {
            QVariantMap fresh;
            lineSource->refreshNewItem(&fresh);
            ObjectItem added;
            added.id = fresh.value(QStringLiteral("id")).toULongLong();
            added.setDataField(QStringLiteral("Номенклатура"), cell(QVariant::fromValue<DBSerial>(DBSerial(line.first))));
            added.setDataField(QStringLiteral("Количество"), cell(line.second));
            added.setDataField(QStringLiteral("Цена"), cell(10.5));
            lineSource->saveObjectItem(&added);
        }
        lineSource->refresh();
        QVERIFY(controller->getFeature(QStringLiteral("undo")));
        QSignalSpy titles(controller, SIGNAL(showItemCaption(QString)));
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        const QString orderId = count(QStringLiteral("SELECT id FROM s_content.func_orders WHERE number = 'UR-1'"));
        const auto drop = qScopeGuard([this, orderId]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = %1; "
                                     "DELETE FROM s_content.func_orders WHERE id = %1")
                          .arg(orderId));
        });
        QVERIFY(!orderId.isEmpty());
        QVERIFY(!controller->getFeature(QStringLiteral("undo")));
        QVERIFY(!titles.isEmpty());
        QVERIFY2(!titles.last().first().toString().endsWith(QLatin1Char('*')),
                 qPrintable(titles.last().first().toString()));
        messages.questions.clear();
        messages.answer = 2;
        QCOMPARE(controller->execAcceptDialog(true), 0);
        QVERIFY2(messages.questions.isEmpty(), qPrintable(messages.questions.join('\n')));
    }

    // The deliveries' lines ("Строки поставки", a part table without
    // "directedit" of its own, not kept in the form): a line has no form,
    // so "Добавить" opens a new line in place and Enter stores it at once,
    // "Изменить" opens the current line and a new quantity is stored, and
    // "Удалить" asks first ("no" keeps the line, "yes" deletes it). Before,
    // "Добавить" and "Изменить" did nothing. A new delivery asks to be
    // saved before its first line ("Отмена" adds nothing).
    // A file named in the field of a stored record and not stored yet has
    // no value until the save uploads it, so the form alone reads as
    // unchanged: Закрыть asks all the same, and Сохранить stores the file
    // (before, the form closed unasked and the save stored nothing).
    void fileNamedInAStoredRecordIsWorkForTheSave()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("delivery-note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("delivery note\n");
        file.close();
        const QString uploads0 = count(QStringLiteral("SELECT count(*) FROM s_content.dict_uploads"));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral(
                "UPDATE s_content.dict_deliveries SET document = NULL WHERE id = 2; "
                "SELECT lo_unlink(file_oid) FROM s_content.dict_uploads WHERE name = 'delivery-note.txt'; "
                "DELETE FROM s_content.dict_uploads WHERE name = 'delivery-note.txt'"));
        });
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_deliveries SET document = NULL WHERE id = 2")));
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(QStringLiteral("Поставки"), "dict_table"), 2, QSize(900, 700), &form);
        QVERIFY(form && controller);
        // The file editor's path, the form's only one.
        const QList<QLineEdit *> paths = form->getWidget()->findChildren<QLineEdit *>(QStringLiteral("pathLineEdit"));
        QCOMPARE(paths.size(), 1);
        QLineEdit *path = paths.first();
        QVERIFY(!path->isReadOnly());
        messages.answer = 2;
        QCOMPARE(controller->execAcceptDialog(true), 0);
        path->setText(file.fileName());
        // "Отмена" to the question: the form stays.
        QCOMPARE(controller->execAcceptDialog(true), 2);
        QCOMPARE(messages.questions.size(), 1);
        QVERIFY(controller->save(false));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM s_content.dict_uploads")).toInt(), uploads0.toInt() + 1);
        QCOMPARE(count(QStringLiteral("SELECT u.name FROM s_content.dict_deliveries d "
                                      "JOIN s_content.dict_uploads u ON u.id = d.document WHERE d.id = 2")),
                 QStringLiteral("delivery-note.txt"));
        // Stored: nothing is left for the save, and Закрыть asks nothing.
        messages.questions.clear();
        QCOMPARE(controller->execAcceptDialog(true), 0);
        QVERIFY2(messages.questions.isEmpty(), qPrintable(messages.questions.join('\n')));
    }

    void deliveryLinesEditedInPlace()
    {
        // The link editors keep their choice through the GUI helper.
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const ObjectInfo deliveries = table(QStringLiteral("Поставки"), "dict_table");
        ObjectWidget *form = openRecord(deliveries, 1);
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable());
        BaseTable *lines = part->getTable();
        QVERIFY(lines->isDirectEdit());
        const QString linesSql = QStringLiteral("SELECT goods || ':' || coalesce(quantity::text, '') "
                                                "FROM s_content.part_delivery_lines WHERE link = 1 ORDER BY id");
        QStringList expected = column(linesSql);
        QCOMPARE(lines->model()->rowCount(), expected.size());
        const auto editOf = [lines](const char *alias) -> FieldEdit * {
            for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QString::fromUtf8(alias))
                    return edit;
            }
            return nullptr;
        };
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete"})
            QVERIFY2(part->getAction(QString::fromUtf8(name))->isEnabled(), name);

        // Добавить: a new line open in place; Enter stores it.
        part->getAction(QStringLiteral("actionAdd"))->trigger();
        QVERIFY(lines->isInDirectEditing());
        QCOMPARE(lines->model()->rowCount(), expected.size() + 1);
        QVERIFY(editOf("Номенклатура") && editOf("Количество"));
        // A line names goods, never a group of them: the goods' selection
        // form is asked for records only (a group there opens, "Выбрать"
        // refuses it).
        {
            auto *goodsLine = qobject_cast<AdvancedLineEdit *>(editOf("Номенклатура")->focusWidget());
            QVERIFY(goodsLine && guiHelper->getEditButton(goodsLine));
            QStringList asked;
            const QMetaObject::Connection selecting = connect(
                objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                [&asked](ObjectInfo, ObjectInfo, QString operation, ObjectPropertyList properties,
                         ObjectOperationResult &) {
                    const auto features = qSharedPointerObjectCast<ObjectQVariantProperty>(
                        ObjectProperty::findInList(properties, QStringLiteral("additionalTableFeatures")));
                    asked << operation + QLatin1Char(' ') + (features ? features->value.toString() : QString());
                },
                Qt::DirectConnection);
            guiHelper->getEditButton(goodsLine)->click();
            disconnect(selecting);
            QCOMPARE(asked, QStringList{QStringLiteral("GET forbiddenGroupChoice")});
        }
        // The goods chosen as the editor's list hands them over: the record
        // with its view.
        FieldInfo goods = editOf("Номенклатура")->getField();
        goods.currentValue = QVariant::fromValue<DBSerial>(2);
        goods.currentView = column(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 2")).value(0);
        goods.valid = true;
        editOf("Номенклатура")->setField(goods);
        QCOMPARE(editOf("Номенклатура")->getValue().toULongLong(), DBSerial(2));
        editOf("Количество")->setValue(12);
        zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-delivery-line-added"));
        QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
        expected << QStringLiteral("2:12");
        QCOMPARE(column(linesSql), expected);
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));

        // Изменить: the first line open in place; a new quantity stored.
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        part->getAction(QStringLiteral("actionEdit"))->trigger();
        QVERIFY(lines->isInDirectEditing());
        QVERIFY(editOf("Количество"));
        editOf("Количество")->setValue(55);
        QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
        expected[0] = expected.at(0).section(QLatin1Char(':'), 0, 0) + QStringLiteral(":55");
        QCOMPARE(column(linesSql), expected);

        // Копировать (the bar, the table's context menu): a new line in
        // place holding the current line's goods and quantity, stored on
        // its commit beside the source.
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        QAction *copy = part->getAction(QStringLiteral("actionCopy"));
        QVERIFY(copy && copy->isVisible() && copy->isEnabled());
        emit lines->customContextMenuStarted(0, 0);
        QMenu *menu = lines->view()->findChild<QMenu *>(QStringLiteral("partTableContextMenu"));
        QVERIFY(menu && menu->actions().contains(copy));
        menu->close();
        copy->trigger();
        QVERIFY(lines->isInDirectEditing());
        QCOMPARE(lines->model()->rowCount(), expected.size() + 1);
        QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
        expected << expected.at(0);
        QCOMPARE(column(linesSql), expected);
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));

        // Удалить asks: "no" keeps the line, "yes" deletes it.
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        messages.answer = 0;
        part->getAction(QStringLiteral("actionDelete"))->trigger();
        QCOMPARE(messages.questions.size(), 1);
        QCOMPARE(column(linesSql), expected);
        messages.answer = 1;
        part->getAction(QStringLiteral("actionDelete"))->trigger();
        QCOMPARE(messages.questions.size(), 2);
        expected.removeFirst();
        QCOMPARE(column(linesSql), expected);
        QCOMPARE(lines->model()->rowCount(), expected.size());
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-delivery-lines"));

        // A new delivery: its first line asks to save the record first;
        // "Отмена" adds nothing.
        ObjectWidget *fresh = openRecord(deliveries, 0);
        QVERIFY(fresh);
        PartTableWidget *freshPart = objectsOf<PartTableWidget>(fresh).value(0);
        QVERIFY(freshPart && freshPart->getTable());
        messages.questions.clear();
        messages.answer = 1;
        freshPart->getAction(QStringLiteral("actionAdd"))->trigger();
        QCOMPARE(messages.questions.size(), 1);
        QVERIFY(!freshPart->getTable()->isInDirectEditing());
        QCOMPARE(freshPart->getTable()->model()->rowCount(), 0);
    }

    // An order line names goods, never a group of them: typed into a new
    // line's goods, a group's name finds nothing, an item's name finds the
    // item.
    void orderLineGoodsSearchOffersNoGroup()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const ObjectInfo orders = table(QStringLiteral("Заказы"), "function_table");
        const QString orderId = count(QStringLiteral("SELECT min(id) FROM s_content.func_orders"));
        QVERIFY(!orderId.isEmpty());
        ObjectWidget *form = openRecord(orders, orderId.toULongLong());
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable());
        BaseTable *lines = part->getTable();
        part->getAction(QStringLiteral("actionAdd"))->trigger();
        QVERIFY(lines->isInDirectEditing());
        FieldEdit *goods = nullptr;
        for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Номенклатура"))
                goods = edit;
        }
        QVERIFY(goods);
        auto *goodsLine = qobject_cast<AdvancedLineEdit *>(goods->focusWidget());
        QVERIFY(goodsLine);
        const QString group =
            count(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE is_group ORDER BY id LIMIT 1"));
        const QString item =
            count(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE NOT is_group ORDER BY id LIMIT 1"));
        QVERIFY(!group.isEmpty() && !item.isEmpty());
        for (const auto &typed : {qMakePair(group, false), qMakePair(item, true)}) {
            bool found = !typed.second;
            QVERIFY(QMetaObject::invokeMethod(goods, "lineEditList", Qt::DirectConnection, Q_RETURN_ARG(bool, found),
                                              Q_ARG(AdvancedLineEdit *, goodsLine), Q_ARG(QString, typed.first),
                                              Q_ARG(bool, true)));
            QVERIFY2(found == typed.second, qPrintable(typed.first));
        }
        lines->onCancelCommit();
        QVERIFY(!lines->isInDirectEditing());
    }

    // An open order's form and what the user did in it; afterwards closing
    // asks "Сохранить изменения в …?" and the title carries "*" exactly
    // when the form holds something the stored order does not. Steps:
    // n a new number typed into "Номер", u "Отменить", r "Вернуть",
    // l a line's quantity edited in place and committed, A a new line
    // added with its goods and quantity and committed, a a new line
    // added and e dropped with Escape, x a change no undo list keeps
    // (a script's), d a date typed into "Дата" key by key, R the form read
    // again (as "Да" to the stale-record question does), s a save, z a
    // letter typed at the end of "Номер", reported, and taken back by the
    // field's own Ctrl+Z before leaving it, q a letter typed into "Номер"
    // (clicked at the end of its text when it has no focus) and reported,
    // k Ctrl+Z in "Номер" (clicked likewise), t Tab out of "Номер", D a
    // date typed into "Дата" as a user types it (its first key reported at
    // once, while the text is no date yet, the rest after the pause), p its
    // first key alone, P the rest of it (after p); a
    // number before a step repeats it. The form unchanged holds the stored
    // number and date, on screen and in its record.
    void undoneChangesLeaveTheOrderUnchanged_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("changed");
        QTest::newRow("a number typed") << "n" << true;
        QTest::newRow("every change undone") << "nu" << false;
        QTest::newRow("undone and redone") << "nur" << true;
        QTest::newRow("two undone") << "nnuu" << false;
        QTest::newRow("one of two undone") << "nnu" << true;
        QTest::newRow("a line edited, the number undone") << "lnu" << true;
        QTest::newRow("the number, a new line dropped") << "nae" << true;
        QTest::newRow("a new line dropped") << "ae" << false;
        QTest::newRow("a script's change, the number undone") << "xnu" << true;
        QTest::newRow("saved, then undone") << "nsu" << true;
        QTest::newRow("saved, undone, redone") << "nsur" << false;
        QTest::newRow("saved, undone, another number") << "nsun" << true;
        QTest::newRow("50 changes undone") << "50n50u" << false;
        QTest::newRow("51 changes, all the list keeps undone") << "51n50u" << true;
        QTest::newRow("a date typed, undone") << "du" << false;
        // The lines went with the save or were read again: a new line
        // dropped afterwards leaves nothing to save.
        QTest::newRow("a line saved, a new line dropped") << "lsae" << false;
        QTest::newRow("a line read again, a new line dropped") << "lRae" << false;
        QTest::newRow("a line saved, a new line dropped, a number") << "lsaen" << true;
        // A line's change undone is no change, as a field's is.
        QTest::newRow("a line edited, undone") << "lu" << false;
        QTest::newRow("a line and the number, both undone") << "lnuu" << false;
        QTest::newRow("two line edits, one undone") << "llu" << true;
        QTest::newRow("a line edited, undone, redone") << "lur" << true;
        QTest::newRow("a line added, undone") << "Au" << false;
        QTest::newRow("a line edited, a line added, the number, all undone") << "lAnuuu" << false;
        QTest::newRow("a line edited, a line added, the number, two undone") << "lAnuu" << true;
        // A new line left open, then a field typed: "Отменить" of the line
        // edited before reads the lines again, which drops the open line
        // uncommitted, so once nothing is left to undo every value is as
        // stored and nothing is to be saved. With no line's change to undo
        // the open line stays, and it is a change.
        QTest::newRow("a line edited, a new line left open, the number, all undone") << "lanuu" << false;
        QTest::newRow("a line edited, a new line left open, the number, one undone") << "lanu" << true;
        QTest::newRow("a new line left open, the number undone") << "anu" << true;
        QTest::newRow("a line edited, another left open with a quantity typed, the number, all undone")
            << "lonuu" << false;
        // The field's own undo brings the held value back: nothing changed.
        QTest::newRow("Ctrl+Z in the number") << "z" << false;
        QTest::newRow("a date, then Ctrl+Z of a letter") << "dz" << true;
        QTest::newRow("a date, Ctrl+Z of a letter, the date undone") << "dzu" << false;
        QTest::newRow("Ctrl+Z in the number, then a number undone") << "znu" << false;
        // The field's own undo may take back in one step letters the form
        // got as several changes (typed, Tab, clicked back at the end, typed
        // again; or reported while typing): every one of them goes, the
        // other fields' changes stay, and "Отменить" afterwards never types
        // a letter back.
        QTest::newRow("Ctrl+Z of letters typed before and after a Tab") << "qtqk" << false;
        QTest::newRow("Ctrl+Z of two letters reported while typing") << "qqk" << false;
        QTest::newRow("a date between the letters, Ctrl+Z of both") << "qtdqk" << true;
        QTest::newRow("a date between the letters, Ctrl+Z of both, the date undone") << "qtdqku" << false;
        QTest::newRow("a letter, a date undone, Ctrl+Z of the letter") << "qtduk" << false;
        // "Отменить" puts the field's text back whole: the field's own undo
        // has nothing of before it left to take back.
        QTest::newRow("two letters, one undone, Ctrl+Z") << "qtqtuk" << true;
        QTest::newRow("two letters, one undone, Ctrl+Z, the other undone") << "qtqtuku" << false;
        // Back at the stored place by the field's own undo, a line edited
        // and undone before is as stored too.
        QTest::newRow("a letter, a line edited and undone, Ctrl+Z of the letter") << "qtluk" << false;
        // The date's first report holds the stored date, refused (the text
        // is no date yet): undone, the date is as stored in the field and in
        // the record, and a save stores it so.
        QTest::newRow("a date typed key by key, undone") << "Du" << false;
        QTest::newRow("a date typed key by key, undone, saved") << "Dus" << false;
        QTest::newRow("a date typed key by key, undone, redone") << "Dur" << true;
        QTest::newRow("a date begun, a number, the date ended, both undone") << "pnPuu" << false;
        // The line edit's own undo reaches letters typed before a save:
        // the field is changed from the saved number, and "Отменить" brings
        // that number back, not the letters undone.
        QTest::newRow("a letter saved, another, Ctrl+Z of both") << "qsqk" << true;
        QTest::newRow("a letter saved, another, Ctrl+Z of both, undone") << "qsqku" << false;
        QTest::newRow("a date begun, a number, the date ended, one undone") << "pnPu" << true;
    }

    void undoneChangesLeaveTheOrderUnchanged()
    {
        QFETCH(QString, steps);
        QFETCH(bool, changed);
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "VALUES (80, 'З-0080', DATE '2026-02-01', 1, false); "
                                 "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                 "VALUES (80, 1, 2, 1, 10.00), (80, 2, 3, 2, 20.00)"));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 80; "
                                     "DELETE FROM s_content.func_orders WHERE id = 80"));
        });
        ObjectWidget *form = nullptr;
        BaseController *controller = shownRecordForm(table(QStringLiteral("Заказы"), "function_table"), 80, QSize(900, 600), &form);
        QVERIFY(form && controller);
        BaseDataSource *order = controller->getMainDataSource();
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(order && part && part->getTable());
        BaseTable *lines = part->getTable();
        QCOMPARE(lines->model()->rowCount(), 2);
        QLineEdit *number = fieldWidget<QLineEdit>(form, QStringLiteral("Номер"));
        QLineEdit *date = fieldWidget<QLineEdit>(form, QStringLiteral("Дата"));
        QVERIFY(number && date);
        const auto lineEdit = [lines](const char *alias) -> FieldEdit * {
            for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QString::fromUtf8(alias))
                    return edit;
            }
            return nullptr;
        };
        QSignalSpy titles(controller, SIGNAL(showItemCaption(QString)));
        QSignalSpy reports(order, SIGNAL(dataChanged(QString,QVariantMap,QVariantMap)));
        int typed = 0;
        int quantity = 5;
        int repeat = 0;
        int letters = 0;
        for (const QChar step : steps) {
            if (step.isDigit()) {
                repeat = repeat * 10 + step.digitValue();
                continue;
            }
            for (int i = 0; i < qMax(repeat, 1); ++i) {
                switch (step.toLatin1()) {
                case 'n': {
                    // Typed as the user does: the text, then leaving the field.
                    number->setFocus();
                    number->selectAll();
                    number->insert(QStringLiteral("З-0080-%1").arg(++typed));
                    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                    QApplication::sendEvent(number, &out);
                    break;
                }
                case 'u':
                    QVERIFY(controller->getFeature(QStringLiteral("undo")));
                    controller->onUndo();
                    break;
                case 'r':
                    QVERIFY(controller->getFeature(QStringLiteral("redo")));
                    controller->onRedo();
                    break;
                case 'l':
                    lines->view()->setCurrentIndex(lines->model()->index(0, 0));
                    lines->editRow(0);
                    QVERIFY(lines->isInDirectEditing() && lineEdit("Количество"));
                    lineEdit("Количество")->setValue(++quantity);
                    QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
                    break;
                case 'o':
                    // The second line opened and a quantity typed, left open.
                    lines->view()->setCurrentIndex(lines->model()->index(1, 0));
                    lines->editRow(1);
                    QVERIFY(lines->isInDirectEditing() && lineEdit("Количество"));
                    lineEdit("Количество")->setValue(++quantity);
                    break;
                case 'a':
                    part->getAction(QStringLiteral("actionAdd"))->trigger();
                    QVERIFY(lines->isInDirectEditing());
                    break;
                case 'A': {
                    part->getAction(QStringLiteral("actionAdd"))->trigger();
                    QVERIFY(lines->isInDirectEditing() && lineEdit("Номенклатура") && lineEdit("Количество"));
                    FieldInfo goods = lineEdit("Номенклатура")->getField();
                    goods.currentValue = QVariant::fromValue<DBSerial>(2);
                    goods.currentView = QStringLiteral("goods 2");
                    goods.valid = true;
                    lineEdit("Номенклатура")->setField(goods);
                    lineEdit("Количество")->setValue(3);
                    QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
                    QCOMPARE(lines->model()->rowCount(), 3);
                    break;
                }
                case 'e':
                    QCOMPARE(lines->processKeyPress(Qt::Key_Escape, 0), 3);
                    QCOMPARE(lines->model()->rowCount(), 2);
                    break;
                case 'x':
                    order->setItemValue(0, QStringLiteral("Номер"), QStringLiteral("З-0080-x"));
                    order->setDataChanged(true);
                    break;
                case 'd': {
                    date->setFocus();
                    date->selectAll();
                    QTest::keyClicks(date, QStringLiteral("15.03.2026"));
                    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                    QApplication::sendEvent(date, &out);
                    QTRY_VERIFY(order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Дата"), 0).toDate()
                                == QDate(2026, 3, 15));
                    break;
                }
                case 'p':
                case 'P':
                case 'D': {
                    date->setFocus();
                    QTRY_VERIFY(date->hasFocus());
                    // The editor puts its cursor at the start once focused.
                    QTest::qWait(50);
                    int before = reports.count();
                    if (step != QLatin1Char('P')) {
                        date->selectAll();
                        QTest::keyClicks(date, QStringLiteral("1"));
                        QTRY_VERIFY(reports.count() > before);
                        if (step == QLatin1Char('p'))
                            break;
                        before = reports.count();
                    } else {
                        date->setCursorPosition(1);
                    }
                    QTest::keyClicks(date, QStringLiteral("5032026"));
                    QTRY_VERIFY_WITH_TIMEOUT(reports.count() > before, 10000);
                    QCOMPARE(date->text(), QStringLiteral("15.03.2026"));
                    QTRY_COMPARE(order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Дата"), 0).toDate(),
                                 QDate(2026, 3, 15));
                    break;
                }
                case 'R':
                    form->refreshWidget();
                    QCOMPARE(lines->model()->rowCount(), 2);
                    break;
                case 's':
                    controller->forceSave();
                    QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
                    break;
                case 'q':
                case 'k': {
                    // Clicked at the end of the text: the cursor stays
                    // where it was, so the line edit's own undo joins what
                    // is typed now with the letters typed before.
                    if (!number->hasFocus()) {
                        QTest::mouseClick(number, Qt::LeftButton, Qt::NoModifier,
                                          QPoint(number->width() - 4, number->height() / 2));
                        QTRY_VERIFY(number->hasFocus());
                    }
                    if (step == QLatin1Char('q'))
                        QTest::keyClicks(number, QString(QLatin1Char("QWERTY"[letters++ % 6])));
                    else
                        QTest::keyClick(number, Qt::Key_Z, Qt::ControlModifier);
                    // Reported while the field keeps the focus (the first
                    // report at once, a later one after the typing pause).
                    QTRY_COMPARE_WITH_TIMEOUT(
                        order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Номер"), 0).toString(),
                        number->text(), 10000);
                    // The title names what the field holds.
                    if (step == QLatin1Char('k') && !titles.isEmpty()) {
                        QString title = titles.last().first().toString();
                        if (title.endsWith(QLatin1Char('*')))
                            title.chop(1);
                        QVERIFY2(title.endsWith(QStringLiteral(": ") + number->text()), qPrintable(title));
                    }
                    break;
                }
                case 't':
                    QVERIFY(number->hasFocus());
                    QTest::keyClick(number, Qt::Key_Tab);
                    QTRY_VERIFY(!number->hasFocus());
                    break;
                case 'z': {
                    const QString held = number->text();
                    const bool undoable = controller->getFeature(QStringLiteral("undo"));
                    number->setFocus();
                    QTest::keyClick(number, Qt::Key_End);
                    QTest::keyClicks(number, QStringLiteral("Q"));
                    // The letter reaches the record (its report is the
                    // first of the field's or flushed by the next key).
                    QTRY_COMPARE(order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Номер"), 0).toString(),
                                 held + QStringLiteral("Q"));
                    QTest::keyClick(number, Qt::Key_Z, Qt::ControlModifier);
                    QCOMPARE(number->text(), held);
                    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                    QApplication::sendEvent(number, &out);
                    QTRY_COMPARE(order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Номер"), 0).toString(),
                                 held);
                    // The form's undo list is as before the letter: its
                    // "Отменить" does not type the letter back.
                    QCOMPARE(controller->getFeature(QStringLiteral("undo")), undoable);
                    // The title names what the field holds.
                    QVERIFY(titles.isEmpty()
                            || !titles.last().first().toString().contains(held + QStringLiteral("Q")));
                    break;
                }
                default:
                    QFAIL("no such step");
                }
            }
            repeat = 0;
        }
        const bool marked = !titles.isEmpty() && titles.last().first().toString().endsWith(QLatin1Char('*'));
        QVERIFY2(marked == changed, qPrintable(titles.isEmpty() ? QString() : titles.last().first().toString()));
        if (!changed) {
            QCOMPARE(lines->model()->rowCount(), 2);
            QCOMPARE(number->text(), count(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 80")));
            const QString stored = count(QStringLiteral("SELECT to_char(order_date, 'DD.MM.YYYY') FROM s_content.func_orders WHERE id = 80"));
            QCOMPARE(date->text(), stored);
            QCOMPARE(order->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Дата"), 0).toDate(),
                     QDate::fromString(stored, QStringLiteral("dd.MM.yyyy")));
        }
        // "Отмена" to the question: the form stays as it is.
        messages.questions.clear();
        messages.answer = 2;
        QCOMPARE(controller->execAcceptDialog(true), changed ? 2 : 0);
        QCOMPARE(messages.questions.size(), changed ? 1 : 0);
        if (changed)
            QVERIFY2(messages.questions.first().startsWith(QStringLiteral("Сохранить изменения")),
                     qPrintable(messages.questions.first()));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
    }

    // Each kind of editor of the demo's record forms: a text typed in two
    // bursts, each reported while the field keeps the focus, then the
    // field's own Ctrl+Z, which takes both back in one step (or a key the
    // editor's mask refused, reported as a change of nothing). The record
    // is as stored: no "*", nothing to undo, Закрыть asks nothing.
    void aFieldsOwnUndoLeavesTheRecordUnchanged_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("bursts");
        // Whether each burst is reported to the record.
        QTest::addColumn<bool>("reported");
        const int end = Qt::Key_End;
        QTest::newRow("a text") << "Организации" << "dict_table" << 1 << "Наименование" << end
                                << QStringList{"Q", "W"} << true;
        QTest::newRow("a number") << "Номенклатура" << "dict_table" << 3 << "Цена" << end << QStringList{"1", "2"}
                                  << true;
        // At the end of a date its mask refuses a key (reported as a change
        // of nothing); the next key replaces the day's first digit.
        QTest::newRow("a date, a key refused") << "Заказы" << "function_table" << 1 << "Дата" << end
                                               << QStringList{"1"} << true;
        QTest::newRow("a date, a key refused, a digit") << "Заказы" << "function_table" << 1 << "Дата" << end
                                                        << QStringList{"1", "2"} << true;
        // The link field's text is a search: typing reports no value.
        QTest::newRow("a link field's text") << "Заказы" << "function_table" << 1 << "Организация" << end
                                             << QStringList{"x", "y"} << false;
    }

    void aFieldsOwnUndoLeavesTheRecordUnchanged()
    {
        QFETCH(QString, alias);
        QFETCH(QString, purpose);
        QFETCH(int, id);
        QFETCH(QString, field);
        QFETCH(int, start);
        QFETCH(QStringList, bursts);
        QFETCH(bool, reported);
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(alias, purpose.toLatin1().constData()), DBSerial(id), QSize(900, 600), &form);
        QVERIFY(form && controller && controller->getMainDataSource());
        BaseDataSource *source = controller->getMainDataSource();
        QLineEdit *line = fieldWidget<QLineEdit>(form, field);
        QVERIFY(line);
        const QString held = line->text();
        QSignalSpy titles(controller, SIGNAL(showItemCaption(QString)));
        QSignalSpy reports(source, SIGNAL(dataChanged(QString,QVariantMap,QVariantMap)));
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() - 4, line->height() / 2));
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key(start));
        for (const QString &burst : bursts) {
            const int before = reports.count();
            QTest::keyClicks(line, burst);
            // The first report comes at once, a later one after the pause.
            if (reported)
                QTRY_VERIFY_WITH_TIMEOUT(reports.count() > before, 10000);
        }
        QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(line->text(), held);
        QTest::keyClick(line, Qt::Key_Tab);
        QTRY_VERIFY(!line->hasFocus());
        QTRY_VERIFY(!controller->getFeature(QStringLiteral("undo")));
        closesUnasked(controller, titles, messages);
    }

    // A flag set, the name typed, the flag cleared again: the flag's two
    // changes go from the undo list, the name's stays. "Отменить" then
    // takes back the name and leaves the flag cleared (it set the flag
    // again, and the form stayed changed).
    void aFlagSetAndClearedAroundANameLeavesTheName()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        ObjectWidget *form = nullptr;
        BaseController *controller =
            shownRecordForm(table(QStringLiteral("КаталогТоваров"), "dict_table"), 1, QSize(900, 600), &form);
        QVERIFY(form && controller && controller->getMainDataSource());
        ObjectDataUnit *record = controller->getMainDataSource()->getObjectDataUnit();
        QLineEdit *name = fieldWidget<QLineEdit>(form, QStringLiteral("Наименование"));
        QCheckBox *mark = fieldWidget<QCheckBox>(form, QStringLiteral("ПометкаУдаления"));
        QVERIFY(name && mark && mark->isEnabled() && !mark->isChecked());
        const QString held = name->text();
        QSignalSpy titles(controller, SIGNAL(showItemCaption(QString)));
        mark->click();
        QTRY_VERIFY(record->getObjectFieldValue(QStringLiteral("ПометкаУдаления"), 0).toBool());
        QTest::mouseClick(name, Qt::LeftButton, Qt::NoModifier, QPoint(name->width() - 4, name->height() / 2));
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Q"));
        QTest::keyClick(name, Qt::Key_Tab);
        QTRY_COMPARE(record->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), held + QLatin1Char('Q'));
        mark->click();
        QTRY_VERIFY(!record->getObjectFieldValue(QStringLiteral("ПометкаУдаления"), 0).toBool());
        QVERIFY(controller->getFeature(QStringLiteral("undo")));
        controller->onUndo();
        QCOMPARE(name->text(), held);
        QVERIFY(!mark->isChecked());
        QVERIFY(!record->getObjectFieldValue(QStringLiteral("ПометкаУдаления"), 0).toBool());
        QVERIFY(!controller->getFeature(QStringLiteral("undo")));
        closesUnasked(controller, titles, messages);
    }

    // "Копировать" after a save refused and thrown away: the order's form
    // holds a new number and a line's new quantity, the database refuses
    // the save, Закрыть is answered "Нет" in the real question box. The
    // copy then starts from the order as stored: its number, its lines, no
    // commit mark; nothing of the refused save is stored.
    void aCopyAfterARefusedSaveIsOfTheStoredOrder()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
            "VALUES (81, 'З-0081', DATE '2026-02-01', 1, false); "
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
            "VALUES (81, 1, 2, 1, 10.00), (81, 2, 3, 2, 20.00); "
            "ALTER TABLE s_content.func_orders ADD CONSTRAINT refused_number CHECK (number NOT LIKE '%X')")));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("ALTER TABLE s_content.func_orders DROP CONSTRAINT IF EXISTS refused_number; "
                                     "DELETE FROM s_content.part_order_lines WHERE link IN "
                                     "(SELECT id FROM s_content.func_orders WHERE number LIKE 'З-0081%'); "
                                     "DELETE FROM s_content.func_orders WHERE number LIKE 'З-0081%'"));
        });
        const QString linesSql = QStringLiteral(
            "SELECT string_agg(goods || ':' || quantity, ',' ORDER BY serialNumber) FROM s_content.part_order_lines "
            "WHERE link = 81");
        const QString storedLines = count(linesSql);
        const ObjectInfo orders = table(QStringLiteral("Заказы"), "function_table");
        ObjectWidget *form = nullptr;
        BaseController *controller = shownRecordForm(orders, 81, QSize(900, 600), &form);
        QVERIFY(form && controller);
        BaseDataSource *order = controller->getMainDataSource();
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(order && part && part->getTable());
        BaseTable *lines = part->getTable();
        QCOMPARE(lines->model()->rowCount(), 2);
        FieldInfo number = order->getObjectDataUnit()->getObjectFieldInfo(QStringLiteral("Номер"), 0);
        number.currentValue = QStringLiteral("З-0081X");
        number.currentView = number.currentValue.toString();
        number.valid = true;
        order->updateField(number);
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        lines->editRow(0);
        QVERIFY(lines->isInDirectEditing());
        FieldEdit *quantity = nullptr;
        for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Количество"))
                quantity = edit;
        }
        QVERIFY(quantity);
        quantity->setValue(9);
        QVERIFY2(lines->commitAllRows(true, true, true), qPrintable(lines->lastCommitError()));
        controller->forceSave();
        QVERIFY(!messages.errors.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 81")), QStringLiteral("З-0081"));
        QCOMPARE(count(linesSql), storedLines);

        // Закрыть: the real box, answered "Нет".
        QObject::disconnect(systemUtils, &SystemUtils::showQuestionMessageInGui, &messages, nullptr);
        const QMetaObject::Connection realBox = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, guiHelper, &GuiHelper::showQuestionMessage,
            Qt::DirectConnection);
        QString asked;
        bool pressed = false;
        {
            QObject answering;
            zvtest::whenModal<QWidget>(
                &answering, [](QWidget *shown) { return zvtest::visibleButton(shown, QStringLiteral("Нет")) != nullptr; },
                [&](QWidget *shown) {
                    for (QLabel *label : shown->findChildren<QLabel *>())
                        asked += label->text();
                    pressed = zvtest::pressButton(shown, QStringLiteral("Нет"));
                });
            QCOMPARE(controller->execAcceptDialog(true), 1);
        }
        disconnect(realBox);
        QVERIFY(pressed);
        QVERIFY2(asked.contains(QStringLiteral("Сохранить изменения")), qPrintable(asked));

        // Копировать of the order, as its list does it.
        QList<ObjectDataUnit *> before;
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits))
            before << unit.data();
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            ObjectInfo(QStringLiteral("function_item"), 81), orders, QStringLiteral("COPY"), ObjectPropertyList());
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        ObjectDataUnit *copy = nullptr;
        ObjectDataUnit *copiedLines = nullptr;
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits)) {
            if (!unit || before.contains(unit.data()) || unit->uniqueObjectInfo.objectPurpose != QLatin1String("copy"))
                continue;
            if (unit->objectInfo.objectPurpose == QLatin1String("function_item"))
                copy = unit.data();
            else if (unit->objectInfo.objectPurpose == QLatin1String("part_table"))
                copiedLines = unit.data();
        }
        QVERIFY(copy && copiedLines);
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Номер"), 0).toString(), QStringLiteral("З-0081 (копия)"));
        QVERIFY(!copy->getObjectFieldValue(QStringLiteral("Зафиксирован"), 0).toBool());
        QStringList copied;
        for (int i = 0; i < copiedLines->getDataItemsCount(); ++i)
            copied << copiedLines->getObjectFieldValue(QStringLiteral("Номенклатура"), i).toString() + QLatin1Char(':')
                          + QString::number(copiedLines->getObjectFieldValue(QStringLiteral("Количество"), i).toInt());
        QCOMPARE(copied.join(QLatin1Char(',')), storedLines);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE number LIKE 'З-0081%'")),
                 QStringLiteral("1"));
    }

    // A new order counts as changed from the start (it can be saved as it
    // is), yet closing it asks "Сохранить изменения…?" only while something
    // the user typed is still in it: a number typed and taken back with
    // "Отменить" leaves nothing to lose, as a new record nobody typed into;
    // "Вернуть" brings the question back. Nothing is stored either way.
    void newOrderWithEveryChangeUndoneClosesUnasked_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("asked");
        QTest::newRow("nothing typed") << "" << false;
        QTest::newRow("a number typed") << "n" << true;
        QTest::newRow("the number undone") << "nu" << false;
        QTest::newRow("undone and redone") << "nur" << true;
    }

    void newOrderWithEveryChangeUndoneClosesUnasked()
    {
        QFETCH(QString, steps);
        QFETCH(bool, asked);
        zvbizlogictest::MessageRecorder messages;
        const QString orders = QStringLiteral("SELECT count(*) FROM s_content.func_orders");
        const QString before = count(orders);
        ObjectWidget *form = nullptr;
        BaseController *controller = shownRecordForm(table(QStringLiteral("Заказы"), "function_table"), 0, QSize(900, 600), &form);
        QVERIFY(form && controller && controller->getMainDataSource());
        QCOMPARE(controller->getMainDataSource()->getObjectInfo().objectId, DBSerial(0));
        QLineEdit *number = fieldWidget<QLineEdit>(form, QStringLiteral("Номер"));
        QVERIFY(number);
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'n': {
                number->setFocus();
                number->selectAll();
                QTest::keyClicks(number, QStringLiteral("Z-0990"));
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(number, &out);
                QTRY_VERIFY(controller->getFeature(QStringLiteral("undo")));
                break;
            }
            case 'u':
                while (controller->getFeature(QStringLiteral("undo")))
                    controller->onUndo();
                QCOMPARE(number->text(), QString());
                break;
            case 'r':
                while (controller->getFeature(QStringLiteral("redo")))
                    controller->onRedo();
                QCOMPARE(number->text(), QStringLiteral("Z-0990"));
                break;
            default:
                QFAIL("no such step");
            }
        }
        // "Отмена" to the question: the form stays.
        messages.answer = 2;
        QCOMPARE(controller->execAcceptDialog(true), asked ? 2 : 0);
        QCOMPARE(messages.questions.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY2(messages.questions.first().startsWith(QStringLiteral("Сохранить изменения")),
                     qPrintable(messages.questions.first()));
        QCOMPARE(count(orders), before);
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
    }

    // "Зафиксировать" in an order's form, then an edit and a save in the
    // same form: the commit stays. The form's record takes the commit mark
    // the business logic wrote (before, it kept its old "no", and the next
    // save wrote it back, cancelling the commit unasked).
    void commitInTheFormStaysThroughTheNextSave()
    {
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                                 "VALUES (70, 'З-0070', DATE '2026-02-01', 1, false)"));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = 70"));
        });
        const QString mark = QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 70");
        ObjectWidget *form = openRecord(table(QStringLiteral("Заказы"), "function_table"), 70);
        QVERIFY(form);
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        BaseDataSource *order = controller->getMainDataSource();
        const QString committed = QStringLiteral("Зафиксирован");
        QCOMPARE(order->getObjectDataUnit()->getObjectFieldValue(committed, 0).toBool(), false);

        controller->prepareForCommit(true);
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(mark), QStringLiteral("t"));
        QCOMPARE(order->getObjectDataUnit()->getObjectFieldValue(committed, 0).toBool(), true);

        FieldInfo number;
        number.fieldMetaAlias = QStringLiteral("Номер");
        number.currentValue = QStringLiteral("З-0071");
        number.currentView = QStringLiteral("З-0071");
        number.valid = true;
        order->updateField(number);
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(QStringLiteral("SELECT number || ':' || committed::int FROM s_content.func_orders WHERE id = 70")),
                 QStringLiteral("З-0071:1"));
    }

    // A delivery opened for viewing ("Просмотр", or the record locked by
    // another user): its lines offer no command that writes, a line does
    // not open in place, and no quantity reaches the database.
    // A part table keeps its user settings apart by its owner record: the
    // lines of two deliveries (or the deliveries of two goods) are two
    // settings, the lines of a new record one that is never stored.
    void partSettingsKeptApartByRecord_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("setting"); // %1: the owner record's id
        QTest::newRow("delivery lines") << "Поставки" << "partTableWidget_СтрокиПоставки"
                                        << "s_content.part_delivery_lines_of_%1";
        QTest::newRow("deliveries of goods") << "Номенклатура" << "virtualPartTableWidget_ПоставкиНоменклатуры"
                                             << "s_content.part_delivery_lines_vpt_virtual_part_table_id_1093_of_%1";
    }
    void partSettingsKeptApartByRecord()
    {
        QFETCH(QString, alias);
        QFETCH(QString, part);
        QFETCH(QString, setting);
        if (!guiHelper)
            guiHelper = new GuiHelper();
        const ObjectInfo tableInfo = table(alias, "dict_table");
        for (const DBSerial id : {DBSerial(1), DBSerial(2), DBSerial(0)}) {
            ObjectWidget *form = openRecord(tableInfo, id);
            QVERIFY(form);
            auto *widget = qobject_cast<PartTableWidget *>(
                form->findObjectInChildObjects(part, QStringLiteral("*"), QStringLiteral(".")));
            QVERIFY2(widget && widget->getTable() && widget->getTable()->getFieldsHelper(), qPrintable(part));
            const QString expected = id != 0 ? setting.arg(id) : setting.arg(QStringLiteral("0_#sws#"));
            QCOMPARE(widget->getTable()->getFieldsHelper()->getSetting(), expected);
        }
    }

    void viewedDeliveryWritesNoLines()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const QString linesSql = QStringLiteral("SELECT goods || ':' || quantity FROM s_content.part_delivery_lines "
                                                "WHERE link = 1 ORDER BY id");
        const QStringList stored = column(linesSql);
        ObjectWidget *form = openRecord(table(QStringLiteral("Поставки"), "dict_table"), 1, true);
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable());
        BaseTable *lines = part->getTable();
        QCOMPARE(lines->model()->rowCount(), stored.size());
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete"})
            QVERIFY2(!part->getAction(QString::fromUtf8(name))->isEnabled(), name);
        lines->view()->setCurrentIndex(lines->model()->index(0, 0));
        part->getAction(QStringLiteral("actionEdit"))->trigger();
        lines->onEdit();
        lines->editRow(0);
        lines->onAdd();
        QVERIFY(!lines->isInDirectEditing());
        lines->onDelete();
        QCOMPARE(column(linesSql), stored);
        QCOMPARE(lines->model()->rowCount(), stored.size());
    }

    // An order's lines for a user without the right to delete them (the
    // storekeeper: orders and their lines without DELETE): "Удалить" is not
    // offered on the lines nor on the orders' list, the table's delete does
    // nothing, and a save afterwards leaves the lines stored and shown. The
    // administrator is offered both.
    void linesTheUserMayNotDeleteStay()
    {
        const auto restore = qScopeGuard([this]() {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 71"));
            db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = 71"));
        });
        const auto unrelay = qScopeGuard(relaySaves());
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
            "(71, 'З-0071', DATE '2026-02-02', 1, false); INSERT INTO s_content.part_order_lines (link, serialNumber, "
            "goods, quantity, price) VALUES (71, 1, 2, 4, 10), (71, 2, 3, 6, 20)")));
        const QString linesSql = QStringLiteral("SELECT goods || ':' || quantity FROM s_content.part_order_lines "
                                                "WHERE link = 71 ORDER BY serialNumber");
        const QStringList stored = column(linesSql);
        QCOMPARE(stored.size(), 2);
        const ObjectInfo orders = table(QStringLiteral("Заказы"), "function_table");
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            zvbizlogictest::MessageRecorder messages;
            const bool mayDelete = user == zvbizlogictest::adminId;
            ObjectWidget *form = openRecord(orders, 71);
            QVERIFY(form);
            form->getWidget()->resize(900, 600);
            form->getWidget()->show();
            PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
            QVERIFY(part && part->getTable());
            BaseTable *lines = part->getTable();
            QCOMPARE(lines->model()->rowCount(), 2);
            lines->view()->setCurrentIndex(lines->model()->index(0, 0));
            part->updateActions();
            QVERIFY(part->getAction(QStringLiteral("actionAdd"))->isEnabled());
            QCOMPARE(part->getAction(QStringLiteral("actionDelete"))->isEnabled(), mayDelete);
            if (!mayDelete) {
                part->onDelete();
                QCOMPARE(lines->model()->rowCount(), 2);
                BaseController *controller = recordController(form);
                QVERIFY(controller);
                controller->forceSave();
                QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
                QCOMPARE(column(linesSql), stored);
                QCOMPARE(lines->model()->rowCount(), 2);
                // A delete that reaches the save all the same (a line taken
                // out past the commands) is refused in one box that says
                // what was not done, nothing of it stored.
                lines->onDelete();
                QTRY_COMPARE(lines->model()->rowCount(), 1);
                controller->forceSave();
                QCOMPARE(column(linesSql), stored);
                QVERIFY2(messages.errors.size() == 1, qPrintable(messages.errors.join('\n')));
                // Its details say why: the user's rights.
                QVERIFY2(messages.details.last().contains(QStringLiteral("прав")),
                         qPrintable(messages.details.last()));
                QVERIFY2(messages.errors.first().contains(QStringLiteral("не удалены"))
                             && !messages.errors.first().contains(QStringLiteral("код ошибки: )")),
                         qPrintable(messages.errors.join('\n')));
            }
            guiLogicHelper->deleteGuiLogics();
            businessLogicHelper->deleteBusinessLogics();
            db.query(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
        }
    }

    // The classifier catalogue's own commands (making, the duplicates and
    // deleting the classifier's dictionary) go to a procedure the
    // storekeeper may not run: his form, where he only reads the record,
    // offers them disabled; the administrator's enabled.
    void classifierCommandsFollowTheRights()
    {
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::adminId); });
        const ObjectInfo catalogue = table(QStringLiteral("КаталогКлассификаторов"), "dict_table");
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            zvbizlogictest::MessageRecorder messages;
            ObjectWidget *form = openRecord(catalogue, 6901);
            QVERIFY(form);
            form->getWidget()->show();
            for (const char *name : {"КнопкаСоздатьКлассификатор", "КнопкаПоискДубликатов",
                                     "КнопкаУдалитьКлассификатор"}) {
                auto *button = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QString::fromUtf8(name)));
                QVERIFY2(button && button->getWidget(), name);
                QVERIFY2(button->getWidget()->isEnabled() == (user == zvbizlogictest::adminId),
                         qPrintable(QStringLiteral("%1 user %2").arg(QString::fromUtf8(name)).arg(user)));
            }
            guiLogicHelper->deleteGuiLogics();
            businessLogicHelper->deleteBusinessLogics();
            db.query(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
        }
    }

    // The committed order З-0001 for a user who may commit orders but not
    // change committed ones (the storekeeper, without EDITCOMMIT): the
    // form only shows it: no save buttons, its fields and lines read-only. The administrator may change it.
    void committedOrderShowsWithoutTheRightToEditIt()
    {
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::adminId); });
        const ObjectInfo orders = table(QStringLiteral("Заказы"), "function_table");
        QCOMPARE(count(QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 1")), QStringLiteral("t"));
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            zvbizlogictest::MessageRecorder messages;
            const bool mayEdit = user == zvbizlogictest::adminId;
            ObjectWidget *form = openRecord(orders, 1);
            QVERIFY(form);
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
            for (const char *name : {"КнопкаСохранить", "КнопкаСохранитьИЗакрыть"}) {
                auto *button = qobject_cast<ObjectWidget *>(form->findObjectInChildObjects(QString::fromUtf8(name)));
                QVERIFY2(button && button->getWidget(), name);
                QVERIFY2(!button->getWidget()->isHidden() == mayEdit,
                         qPrintable(QStringLiteral("%1 user %2").arg(QString::fromUtf8(name)).arg(user)));
            }
            BaseController *controller = recordController(form);
            QVERIFY(controller);
            QCOMPARE(controller->getIsReadOnly(), !mayEdit);
            PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
            QVERIFY(part);
            QCOMPARE(part->getAction(QStringLiteral("actionAdd"))->isEnabled(), mayEdit);
            QCOMPARE(part->getAction(QStringLiteral("actionCopy"))->isEnabled(), mayEdit);
            QStringList writable;
            for (BaseFieldFrame *frame : objectsOf<BaseFieldFrame>(form)) {
                for (const FieldEditPointer &pointer : frame->getFieldEdits()) {
                    auto *edit = qobject_cast<FieldEdit *>(pointer);
                    if (edit && !edit->getReadOnly())
                        writable << edit->getFieldMetaAlias();
                }
            }
            QCOMPARE(writable.contains(QStringLiteral("Номер")), mayEdit);
            if (!mayEdit)
                QVERIFY2(writable.isEmpty(), qPrintable(writable.join(',')));
            if (!mayEdit) {
                form->getWidget()->resize(900, 600);
                zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-committed-order-storekeeper"));
            }
            guiLogicHelper->deleteGuiLogics();
            businessLogicHelper->deleteBusinessLogics();
            db.query(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
        }
    }

    // A user made by the administrator in the users' form: the password
    // typed twice into its editor is stored as a digest, never as typed,
    // and the login takes it (and no other); the user's roles are lines of
    // the form, stored as the rows the rights are read from, and
    // "Администратор" is set by the database while a role with all rights
    // is among them, whatever the form writes. The role's form lists its
    // users.
    void usersFormMakesAUserWhoCanWork()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.dict_users WHERE login = 'petrov'"));
        });
        ObjectWidget *form = nullptr;
        BaseController *controller = shownRecordForm(table(QStringLiteral("Пользователи"), "dict_table"), 0, QSize(900, 700), &form);
        QVERIFY(form && controller);
        BaseDataSource *user = controller->getMainDataSource();
        const auto field = [user](const char *alias, const QVariant &value) {
            putField(user, alias, value, value.toString());
        };
        field("Наименование", QStringLiteral("Петров Пётр"));
        field("Логин", QStringLiteral("petrov"));
        // "Администратор" ticked by hand grants nothing: it is the roles'.
        field("Администратор", true);
        QList<QLineEdit *> masked;
        for (QLineEdit *line : form->getWidget()->findChildren<QLineEdit *>()) {
            if (line->echoMode() == QLineEdit::Password)
                masked << line;
        }
        QCOMPARE(masked.size(), 2);
        // Latin letters: the test's key clicks carry Latin-1 only.
        const QString typed = QStringLiteral("Petrov-Pass9");
        for (QLineEdit *line : masked)
            QTest::keyClicks(line, typed);
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        const QStringList stored = db.query(QStringLiteral(
            "SELECT id::text, coalesce(password_hash, ''), coalesce(salt, ''), is_admin::text FROM s_content.dict_users "
            "WHERE login = 'petrov'")).value(0).split(QLatin1Char('|'));
        QCOMPARE(stored.size(), 4);
        const QString id = stored.at(0);
        QVERIFY2(stored.at(1).startsWith(QLatin1String("pbkdf2-sha256$")), qPrintable(stored.at(1)));
        QVERIFY(!stored.at(1).contains(typed));
        QVERIFY(UsersHelper::passwordMatches(stored.at(2), typed, stored.at(1)));
        QVERIFY(!UsersHelper::passwordMatches(stored.at(2), typed + QLatin1Char('x'), stored.at(1)));
        QCOMPARE(stored.at(3), QStringLiteral("false"));
        // The user of the rights under the same id, with no role yet.
        QCOMPARE(count(QStringLiteral("SELECT login FROM s_service.access_users WHERE id = %1").arg(id)),
                 QStringLiteral("petrov"));

        // The roles: a line of the form per role, stored at once.
        PartTableWidget *part = qobject_cast<PartTableWidget *>(form->findObjectInChildObjects(
            QStringLiteral("partTableWidget_РолиПользователя"), QStringLiteral("*"), QStringLiteral(".")));
        QVERIFY(part && part->getTable());
        BaseTable *roles = part->getTable();
        const auto addRole = [&](DBSerial role, const QString &name) {
            part->getAction(QStringLiteral("actionAdd"))->trigger();
            if (!roles->isInDirectEditing())
                return false;
            for (const FieldEditPointer &pointer : roles->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (!edit || edit->getFieldMetaAlias() != QStringLiteral("Роль"))
                    continue;
                FieldInfo chosen = edit->getField();
                chosen.currentValue = QVariant::fromValue<DBSerial>(role);
                chosen.currentView = name;
                chosen.valid = true;
                edit->setField(chosen);
            }
            return roles->commitAllRows(true, true, true);
        };
        const QString rolesSql =
            QStringLiteral("SELECT string_agg(id_role::text, ',' ORDER BY id_role) FROM s_service.access_roles_user_rel "
                           "WHERE id_user = %1").arg(id);
        const QString adminSql = QStringLiteral("SELECT is_admin::text FROM s_content.dict_users WHERE id = %1").arg(id);
        QVERIFY2(addRole(2, QStringLiteral("Кладовщик")), qPrintable(roles->lastCommitError()));
        QCOMPARE(count(rolesSql), QStringLiteral("2"));
        QCOMPARE(count(adminSql), QStringLiteral("false"));
        QVERIFY2(addRole(1, QStringLiteral("Администратор")), qPrintable(roles->lastCommitError()));
        QCOMPARE(count(rolesSql), QStringLiteral("1,2"));
        QCOMPARE(count(adminSql), QStringLiteral("true"));
        QCOMPARE(roles->model()->rowCount(), 2);
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        zvformtest::savePng(form->getWidget(), QStringLiteral("demoforms-new-user"));

        // A later save of the form keeps the roles and the flag, and the
        // password (its editor untouched).
        field("Наименование", QStringLiteral("Петров П."));
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
        QCOMPARE(count(rolesSql), QStringLiteral("1,2"));
        QCOMPARE(count(adminSql), QStringLiteral("true"));
        QCOMPARE(count(QStringLiteral("SELECT password_hash FROM s_content.dict_users WHERE id = %1").arg(id)),
                 stored.at(1));
        // The role with all rights taken from him: no administrator any more.
        QVERIFY(db.runSql(
            QStringLiteral("DELETE FROM s_content.part_user_roles WHERE link = %1 AND role_id = 1").arg(id)));
        QCOMPARE(count(rolesSql), QStringLiteral("2"));
        QCOMPARE(count(adminSql), QStringLiteral("false"));

        // The storekeeper's role lists him beside the storekeeper.
        ObjectWidget *role = openRecord(table(QStringLiteral("Роли"), "dict_table"), 2);
        QVERIFY(role);
        auto *members = qobject_cast<PartTableWidget *>(role->findObjectInChildObjects(
            QStringLiteral("partTableWidget_ПользователиРоли"), QStringLiteral("*"), QStringLiteral(".")));
        QVERIFY(members && members->getTable());
        BaseTableModel *model = members->getTable()->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->itemValue(row, QStringLiteral("Пользователь")).toString();
        QStringList expectedMembers{QStringLiteral("2"), id};
        shown.sort();
        expectedMembers.sort();
        QCOMPARE(shown, expectedMembers);
        // A user given the role there ("ivanov", who held none) holds it.
        BaseTable *memberRows = members->getTable();
        members->getAction(QStringLiteral("actionAdd"))->trigger();
        QVERIFY(memberRows->isInDirectEditing());
        bool userEdit = false;
        for (const FieldEditPointer &pointer : memberRows->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (!edit || edit->getFieldMetaAlias() != QStringLiteral("Пользователь"))
                continue;
            FieldInfo chosen = edit->getField();
            chosen.currentValue = QVariant::fromValue<DBSerial>(6400);
            chosen.currentView = QStringLiteral("Иванов Пётр");
            chosen.valid = true;
            edit->setField(chosen);
            userEdit = true;
        }
        QVERIFY(userEdit);
        const auto unassign = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 6400"));
        });
        QVERIFY2(memberRows->commitAllRows(true, true, true), qPrintable(memberRows->lastCommitError()));
        QCOMPARE(count(QStringLiteral("SELECT string_agg(id_role::text, ',') FROM s_service.access_roles_user_rel "
                                      "WHERE id_user = 6400")),
                 QStringLiteral("2"));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
    }

    // A user with every right on the users, and none on the roles, who is no
    // administrator, opens his own record: his role lines show the roles'
    // names (they showed the bare ids), and the part offers no new line nor
    // a copy of one (he could not choose its role, and roles are an
    // administrator's to give: such a line ended in "Нет доступа", then "Не
    // заполнены обязательные поля: Роль"). The administrator's form offers
    // both.
    void ownUserRecordOfAUserManager()
    {
        const auto restore = qScopeGuard([this]() {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_role = 3; "
                                     "DELETE FROM s_service.access_objects WHERE id_role = 3; "
                                     "DELETE FROM s_service.access_role WHERE id = 3"));
        });
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                               "INSERT INTO s_service.access_role (id, name_full, super_role) VALUES (3, 'Кадровик', false); "
                               "INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) "
                               "SELECT 3, a.id, 'dict_users', true FROM s_service.access_actions a WHERE a.abbreviation "
                               "IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'VIEW', 'ADD', 'EDIT'); "
                               "INSERT INTO s_service.access_roles_user_rel (id_user, id_role) VALUES (2, 3)"),
                           &error),
                 qPrintable(error));
        const ObjectInfo users = table(QStringLiteral("Пользователи"), "dict_table");
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            zvbizlogictest::MessageRecorder messages;
            const bool administrator = user == zvbizlogictest::adminId;
            ObjectWidget *form = nullptr;
            BaseController *controller = shownRecordForm(users, zvbizlogictest::storekeeperId, QSize(900, 700), &form);
            QVERIFY(form && controller);
            QVERIFY2(!controller->getIsReadOnly(), "his own record is his to change");
            auto *part = qobject_cast<PartTableWidget *>(form->findObjectInChildObjects(
                QStringLiteral("partTableWidget_РолиПользователя"), QStringLiteral("*"), QStringLiteral(".")));
            QVERIFY(part && part->getTable());
            BaseTableModel *model = part->getTable()->model();
            const int role = model->columnOfAlias(QStringLiteral("Роль"));
            QVERIFY(role >= 0);
            QStringList shown;
            for (int row = 0; row < model->rowCount(); ++row)
                shown << model->index(row, role).data(Qt::DisplayRole).toString();
            shown.sort();
            QCOMPARE(shown, (QStringList{QStringLiteral("Кадровик"), QStringLiteral("Кладовщик")}));
            part->getTable()->view()->setCurrentIndex(model->index(0, role));
            part->updateActions();
            QCOMPARE(part->getAction(QStringLiteral("actionAdd"))->isEnabled(), administrator);
            QCOMPARE(part->getAction(QStringLiteral("actionCopy"))->isEnabled(), administrator);
            if (!administrator) {
                // Pressed all the same (a key past the disabled command):
                // no line is begun.
                part->onAdd();
                QCOMPARE(model->rowCount(), 2);
                QVERIFY(!part->getTable()->isInDirectEditing());
            }
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('\n')));
            guiLogicHelper->deleteGuiLogics();
            businessLogicHelper->deleteBusinessLogics();
            db.query(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
        }
    }

    // The selection conditions the demo keeps in "Настройки форм" are
    // meta-query text: each runs over its table as the list runs it (one
    // written with SQL's "<>" was refused by the language).
    // A generated record form labels each field by its caption: no two
    // fields of one table share one (the exchange protocols showed two
    // "Группа:", the group and the group mark), in the platform's tables
    // and in the project's.
    void noTwoFieldsOfATableShareACaption()
    {
        for (const QString &schema : {QStringLiteral("s_meta"), QStringLiteral("s_content_meta")}) {
            const QStringList shared = column(
                QStringLiteral("SELECT t.alias || ': ' || f.name_full || ' (' || string_agg(f.alias, ', ' ORDER BY "
                               "f.alias) || ')' FROM %1.t_table_field f JOIN %1.t_table t ON t.id = f.table_id "
                               "GROUP BY t.alias, f.table_id, f.name_full HAVING count(*) > 1 ORDER BY 1")
                    .arg(schema));
            QVERIFY2(shared.isEmpty(), qPrintable(schema + QLatin1Char('\n') + shared.join(QLatin1Char('\n'))));
        }
    }

    void storedSelectionConditionsRun()
    {
        const QStringList rows = column(QStringLiteral(
            "SELECT metadata_alias || '|' || selection_condition FROM s_content.dict_form_settings "
            "WHERE coalesce(selection_condition, '') <> '' ORDER BY id"));
        QVERIFY(!rows.isEmpty());
        for (const QString &row : rows) {
            const QString alias = row.section(QLatin1Char('|'), 0, 0);
            const QString condition = row.section(QLatin1Char('|'), 1);
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                QStringLiteral("SELECT COUNT(*) AS Количество FROM Справочник.%1 AS %1 WHERE (%2)").arg(alias, condition),
                false, QueryBindValueList(), QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
            QVERIFY2(result.result, qPrintable(row + QLatin1Char('\n') + result.errorStr));
        }
    }

    // A write refused inside its transaction gives the row back before it
    // tells why: while the box waits for the user, another session locks
    // the row at once. A script's write of a store whose row another
    // client wrote after it was read: the stamp is compared with the row
    // locked, and the write is refused in the real box.
    void aRefusedWriteLetsItsRowGoBeforeItsBox()
    {
        const ObjectInfo stores = table(QStringLiteral("Склады"), "dict_table");
        const DataHelper::DataUnit *data = dataHelper->getDataUnit(objectHelper->getDataUnit(stores, ObjectInfo()));
        QVERIFY(data);
        const QString rows = data->schemaName + QLatin1Char('.') + data->tableName;
        const quint64 id = count(QStringLiteral("SELECT min(%1) FROM %2").arg(data->tableId, rows)).toULongLong();
        QVERIFY(id != 0);
        const ObjectInfo record(QStringLiteral("dict_item"), id, 0, QVariantMap());
        auto *item = qobject_cast<DictItemBusinessLogic *>(businessLogicHelper->createBusinessLogic(record, stores));
        QVERIFY(item);
        const QString stamp = item->currentRowStamp(id);
        QVERIFY(!stamp.isEmpty());
        QVERIFY(db.runSql(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = %3").arg(rows, data->tableId).arg(id)));

        if (!guiHelper)
            guiHelper = new GuiHelper();
        const QString ok = QStringLiteral("ОК");
        const QMetaObject::Connection realBox = connect(systemUtils, &SystemUtils::showErrorMessageInGui, guiHelper,
                                                        &GuiHelper::showErrorMessage, Qt::DirectConnection);
        QString told;
        QStringList locked;
        QString lockError;
        bool pressed = false;
        {
            QObject answering;
            zvtest::whenModal<QWidget>(
                &answering, [ok](QWidget *shown) { return zvtest::visibleButton(shown, ok) != nullptr; },
                [&](QWidget *shown) {
                    for (QLabel *label : shown->findChildren<QLabel *>())
                        told += label->text();
                    locked = db.query(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = %3 FOR UPDATE NOWAIT")
                                          .arg(rows, data->tableId)
                                          .arg(id),
                                      &lockError);
                    pressed = zvtest::pressButton(shown, ok);
                });
            item->executeOperation(QStringLiteral("PUT"),
                                   {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id),
                                    BaseBusinessLogic::privateValue(QStringLiteral("expectedRowStamp"), stamp)});
        }
        disconnect(realBox);
        QVERIFY(pressed);
        QVERIFY2(told.contains(QString::fromUtf8(DictItemBusinessLogic::recordChangedText)), qPrintable(told));
        QVERIFY2(lockError.isEmpty(), qPrintable(lockError));
        QCOMPARE(locked, QStringList{QString::number(id)});
        QCOMPARE(item->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        businessLogicHelper->deleteBusinessLogic(item);
    }
};

QTEST_MAIN(TestDbDemoForms)
#include "tst_db_demoforms.moc"
