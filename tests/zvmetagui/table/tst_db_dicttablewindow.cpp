// The list window of a dictionary on the demo database, opened the way the
// program opens it: the dictionary's GUI logic "SHOW" builds the window
// from the dictionary's template (data source and controller from the
// business logic), the window adds its table and shows the rows. Opening a
// record goes through the dictionary's child operation "GET" to the
// record's form; the form's save reloads the list and makes the record
// current. Deleting selected records runs in one transaction: a refused
// record keeps all of them.
#include "filedialoganswer.h"
#include "formtestutil.h"
#include "guirelay.h"

#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "guilogichelper.h"

#include "basebusinesslogic.h"
#include "containers/basebuttons.h"
#include "businesslogichelper.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "excel/excelbase.h"
#include "fieldedits/fieldedit.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"
#include "table/dicttablewindow.h"
#include "table/columnwidths.h"
#include "fieldshelper/fieldshelper.h"
#include "usersettings.h"
#include "groupstree/basegroupstree.h"
#include "hierarchicaltable.h"
#include "treetable/dicttreetablewindow.h"
#include "parttable/parttablewidget.h"

#include "dbutils.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "recordingexecutor.h"
#include "advancedlineedit.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QTimer>
#include <QLabel>
#include <QFileDialog>
#include <QApplication>
#include <QMenu>
#include <QClipboard>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QHeaderView>
#include <QFrame>
#include <QVBoxLayout>
#include <QSqlError>
#include <QSplitter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <functional>

typedef ObjectHelper::ObjectInfo ObjectInfo;

using zvtest::RecordingExecutor;

// The longest wait for a state (a window shown or closed, a reconnection):
// a loaded machine takes seconds an idle one needs none for.
static const int stateWait = 60000;

// The record form's field container, while the form layer has no class of
// its own for it: a frame that takes the field frames given to it.
class StandInFieldFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit StandInFieldFrame(const ObjectPropertyList &properties)
    {
        frame = new QFrame();
        new QVBoxLayout(frame);
        ObjectWidget::setProperties(properties);
    }
    ~StandInFieldFrame() override { delete frame.data(); }

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QLayout *getLayout() const override { return frame ? frame->layout() : nullptr; }

private:
    QPointer<QFrame> frame;
};

// The opener of a selection form: the method it names takes the choice.
class ChoiceReceiver : public QObject
{
    Q_OBJECT

public slots:
    void chosen(DBSerial id) { ids << id; }

public:
    QList<DBSerial> ids;
};

// Deletes the whole list window when a signal reaches it, as a script of
// the form may (objectGuiHelper.deleteObject).
class FormDeleter : public QObject
{
    Q_OBJECT

public:
    QPointer<ObjectWidget> form;

public slots:
    void deleteForm()
    {
        if (form)
            objectGuiHelper->deleteObject(form.data());
    }
};

class TestDbDictTableWindow : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;
    ObjectInfo stores;
    const ObjectInfo tables{QStringLiteral("dict_tables")};
    GuiRelay *relay = nullptr;
    zvbizlogictest::MessageRecorder *messages = nullptr;

    QString stored(const QString &sql) { return db.query(sql).value(0); }

    DictTableWindow *openStores() { return openDictionary(stores); }

    DictTableWindow *openDictionary(const ObjectHelper::ObjectInfo &dictionary)
    {
        BaseGuiLogic *logic =
            BaseGuiLogic::executeOperation(dictionary, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        if (!logic || logic->getObjectWidgets().isEmpty())
            return nullptr;
        return qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
    }

    // The form's controller.
    static BaseController *controllerOf(ObjectBase *window)
    {
        for (const ObjectBasePointer &object : window->getAllChildObjects()) {
            if (auto *controller = qobject_cast<BaseController *>(object.data()))
                return controller;
        }
        return nullptr;
    }

    // A visible top-level window of that title.
    static QWidget *shownWindow(const QString &title)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == title)
                return top;
        }
        return nullptr;
    }

    // The record form the window opened for a record (0: a new one).
    ObjectWidget *recordForm(DBSerial id)
    {
        if (!guiLogicHelper)
            return nullptr;
        for (BaseGuiLogic *logic : guiLogicHelper->getGuiLogics()) {
            if (!logic || logic->getObjectInfo().objectPurpose != QLatin1String("dict_item"))
                continue;
            if (logic->getObjectInfo().objectId != id)
                continue;
            if (!logic->getObjectWidgets().isEmpty())
                return logic->getObjectWidgets().last().data();
        }
        return nullptr;
    }

    // The cells the CSV exports are tried on: a delivery's complex link to
    // an organisation and to goods, and the missing price of the goods
    // group "Продукты", each with the text the export writes for it.
    static void addCsvCellRows(const QString &linkToOrganisation, const QString &linkToGoods, const QString &nullPrice)
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cell");
        QTest::newRow("complex link") << QStringLiteral("Поставки") << QStringLiteral("П-0001")
                                      << QStringLiteral("Контрагент") << linkToOrganisation;
        QTest::newRow("complex link to goods") << QStringLiteral("Поставки") << QStringLiteral("П-0002")
                                               << QStringLiteral("Контрагент") << linkToGoods;
        QTest::newRow("null price") << QStringLiteral("Номенклатура") << QStringLiteral("Продукты")
                                    << QStringLiteral("Цена") << nullPrice;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvguilogictest::startUp(db, &error), qPrintable(error));
        // The theme's sheets, as the program has them (required fields).
        if (!guiHelper)
            guiHelper = new GuiHelper();
        if (!styleHelper)
            new StyleHelper();
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("baseFieldFrame")))
            ObjectWidgetCreator::addObjectWidgetCreator(
                new zvformtest::WidgetCreator<StandInFieldFrame>(QStringLiteral("baseFieldFrame")));
        stores = zvbizlogictest::dictionary(QStringLiteral("Склады"));
        QVERIFY(stores.objectId != 0);
        // What the program's GUI controller does: operations to the business
        // logic, and its GUI operations ("SHOW") to the GUI logics.
        relay = new GuiRelay();
        connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, relay,
                [](ObjectInfo objectInfo, ObjectInfo parentObjectInfo, QString operation,
                   ObjectPropertyList properties, ObjectOperationResult &result) {
                    BaseGuiLogic *logic =
                        BaseGuiLogic::executeOperation(objectInfo, parentObjectInfo, operation, properties);
                    if (logic)
                        result = logic->operationResult;
                },
                Qt::DirectConnection);
        messages = new zvbizlogictest::MessageRecorder();
        // The demo prints stores with its office templates; here the stores
        // have no print form, so "Печать" says so.
        QVERIFY2(db.runSql(QStringLiteral("DELETE FROM s_content.dict_print_form_mapping WHERE dict_alias = 'Склады'"),
                           &error),
                 qPrintable(error));
        // The stores and organisations here are listed in the order they
        // were made (their names give no default sort).
        QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content_meta.t_table_field SET properties = 'sortByCode' "
                                          "WHERE id IN (2011, 2031)"),
                           &error),
                 qPrintable(error));
        // The project gives help and the link search forms of their own (rows
        // of the templates dictionary): their procedures show those forms
        // (the plug-ins' own windows show web pages, which this test does not
        // start).
        QVERIFY2(db.runSql(QStringLiteral(
                               "INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, script_text, "
                               "folder) SELECT 'Процедура.' || p, false, true, "
                               "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\"><widget "
                               "class=\"baseDataWindow\" name=\"Окно\"><property name=\"windowTitle\"><string>' || t "
                               "|| '</string></property></widget></gui>', 'templates' FROM (VALUES ('Help', 'Справка по "
                               "складу'), ('FindLinks', 'Ссылки на склад')) v(p, t)"),
                           &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (guiLogicHelper)
            guiLogicHelper->deleteGuiLogics();
        delete relay;
        delete messages;
    }

    // "Экспорт в Excel": the save dialog's name typed without an extension
    // gets ".xlsx", the workbook is written there and the status line says
    // so.
    void excelExportSaysWhereInTheStatusLine()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        QTemporaryDir dir;
        const QString typed = dir.filePath(QStringLiteral("stores"));
        QTimer answer;
        answer.setInterval(20);
        bool asked = false;
        connect(&answer, &QTimer::timeout, this, [typed, &asked]() {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            asked = true;
            zvtest::answerFileDialog(dialog, typed);
        });
        answer.start();
        // The program's file dialog (this set-up does not join the system
        // utilities to the GUI helper).
        const QMetaObject::Connection dialogs = connect(systemUtils, &SystemUtils::getFileNameInGui, guiHelper,
                                                        &GuiHelper::getFileName, Qt::DirectConnection);
        QVERIFY(window->getAction(QStringLiteral("actionExportExcel")));
        window->getAction(QStringLiteral("actionExportExcel"))->trigger();
        disconnect(dialogs);
        answer.stop();
        QVERIFY(asked);
        QVERIFY(QFile::exists(typed + QStringLiteral(".xlsx")));
        QVERIFY(!QFile::exists(typed));
        auto *status = window->getWidget()->window()->findChild<QLabel *>(QStringLiteral("statusBarLabel"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Список выгружен в файл %1.xlsx").arg(typed));
    }

    // "SHOW" of the dictionary builds the window with its table over the
    // dictionary's rows.
    void showsTheDictionaryRows()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        QCOMPARE(window->getObjectClass(), QStringLiteral("dictTableWindow"));
        QVERIFY(window->getTable());
        QCOMPARE(window->getTable()->getObjectName(), DictTableWindow::tableObjectName());
        QVERIFY(window->getDataSource());
        BaseTableModel *model = window->getTable()->model();
        QCOMPARE(model->rowCount(), stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt());
        QVERIFY(model->columnCount() > 0);
        QVERIFY(window->getWidget()->isVisible());
        QVERIFY(window->getWidget()->windowTitle().contains(QStringLiteral("Склады")));
        QVERIFY(window->getCurrentObjectId() != 0);
        QVERIFY(window->getAction(QStringLiteral("actionEdit"))->isEnabled());
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-stores"));
        guiLogicHelper->deleteGuiLogics();
    }

    // A list opened to pick a record for a field (the field's "…": the
    // root holds the field's line edit and the method to call back) is a
    // selection form: "Выбрать", Enter and a double click hand the row back
    // and close the window, Escape closes it with no choice. A list opened
    // on its own offers no "Выбрать" and a double click opens the record.
    void selectionFormHandsTheRowBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Выбрать") << "button";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("double click") << "double click";
        QTest::newRow("Escape") << "escape";
    }

    void selectionFormHandsTheRowBack()
    {
        QFETCH(QString, how);
        AdvancedLineEdit field;
        ChoiceReceiver receiver;
        ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), &field)),
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &receiver)),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                             QStringLiteral("1chosen(DBSerial)")))};
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), properties);
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getTable() && window->getTable()->model());
        QVERIFY(window->isSelectMode());
        QAction *select = window->getAction(QStringLiteral("actionSelect"));
        QVERIFY(select && select->isVisible() && select->isEnabled());
        QVERIFY(!window->getAction(QStringLiteral("actionSelectRoot"))->isVisible());
        BaseController *controller = controllerOf(window);
        QVERIFY(controller);
        QSignalSpy closing(controller, SIGNAL(close()));
        QSignalSpy opened(window, &DictTableWindow::recordFormRequested);
        BaseTableModel *model = window->getTable()->model();
        QVERIFY(model->rowCount() >= 2);
        QTableView *view = window->getTable()->view();
        // Not the first row: the row the user points at.
        const QModelIndex second = model->index(1, 0);
        view->setCurrentIndex(second);
        const DBSerial expected = model->rowId(1);
        QVERIFY(expected != 0 && expected != model->rowId(0));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-selection"));
        if (how == QLatin1String("button")) {
            select->trigger();
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(view, Qt::Key_Return);
        } else if (how == QLatin1String("double click")) {
            const QPoint at = view->visualRect(second).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTest::keyClick(view, Qt::Key_Escape);
        }
        // No record form: neither the window's nor the table's own.
        QCOMPARE(opened.count(), 0);
        QVERIFY(!recordForm(expected));
        QCOMPARE(closing.count(), 1);
        if (how == QLatin1String("escape"))
            QVERIFY(receiver.ids.isEmpty());
        else
            QCOMPARE(receiver.ids, QList<DBSerial>{expected});
        guiLogicHelper->deleteGuiLogics();

        // The list of its own.
        DictTableWindow *plain = openStores();
        QVERIFY(plain);
        QVERIFY(!plain->isSelectMode());
        QVERIFY(!plain->getAction(QStringLiteral("actionSelect"))->isVisible());
        guiLogicHelper->deleteGuiLogics();
    }

    // "Переместить в группу" opens one move form of the catalogue: it offers
    // "Выбрать" and "В корень"; a plain record is refused as the target, the
    // group chosen in its tree takes the record (the row's parent in the
    // database), "В корень" puts it at the top.
    void moveFormMovesIntoTheChosenGroup()
    {
        const ObjectInfo catalogue = zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров"));
        DictTableWindow *window = openDictionary(catalogue);
        QVERIFY(window && window->getDataSource());
        const QString parentOf6 = QStringLiteral("SELECT coalesce(parent_id::text, 'top') FROM s_content.dict_catalogue "
                                                 "WHERE id = 6");
        QCOMPARE(stored(parentOf6), QStringLiteral("3"));
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 2")),
                 QStringLiteral("t"));
        const auto moveForm = [window]() -> DictTreeTableWindow * {
            for (BaseGuiLogic *logic : guiLogicHelper->getGuiLogics()) {
                for (const ObjectWidgetPointer &widget : logic ? logic->getObjectWidgets() : QList<ObjectWidgetPointer>()) {
                    auto *found = qobject_cast<DictTreeTableWindow *>(widget.data());
                    if (found && found != window && found->isSelectMode())
                        return found;
                }
            }
            return nullptr;
        };
        window->getDataSource()->moveItemsToGroup({6});
        DictTreeTableWindow *form = moveForm();
        QVERIFY(form && form->getGroupsTree() && form->getTable());
        QVERIFY(form->getAction(QStringLiteral("actionSelect"))->isVisible());
        QVERIFY(form->getAction(QStringLiteral("actionSelectRoot"))->isVisible());
        form->getWidget()->show();

        // A plain record of the list: refused, nothing moved, the form open.
        BaseController *controller = controllerOf(form);
        QVERIFY(controller);
        QSignalSpy closing(controller, SIGNAL(close()));
        form->getGroupsTree()->scrollToItem(7, -1);
        BaseTableModel *rows = form->getTable()->model();
        int plain = -1;
        for (int row = 0; row < rows->rowCount() && plain < 0; ++row) {
            if (stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = %1")
                           .arg(rows->rowId(row))) == QLatin1String("f"))
                plain = row;
        }
        QVERIFY(plain >= 0);
        form->getTable()->view()->setFocus();
        form->getTable()->view()->setCurrentIndex(rows->index(plain, 0));
        const int boxes = messages->errors.size();
        form->getAction(QStringLiteral("actionSelect"))->trigger();
        QCOMPARE(closing.count(), 0);
        QCOMPARE(stored(parentOf6), QStringLiteral("3"));
        QVERIFY(messages->errors.size() > boxes);
        QVERIFY2(messages->errors.last().contains(QStringLiteral("только в группу")), qPrintable(messages->errors.last()));

        // Group 2 chosen in the tree.
        form->getGroupsTree()->selectGroup(2);
        form->getGroupsTree()->tree()->setFocus();
        zvformtest::savePng(form->getWidget(), QStringLiteral("dicttablewindow-move-form"));
        form->getAction(QStringLiteral("actionSelect"))->trigger();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(stored(parentOf6), QStringLiteral("2"));
        guiLogicHelper->deleteGuiLogics();

        // "В корень".
        window = openDictionary(catalogue);
        QVERIFY(window);
        window->getDataSource()->moveItemsToGroup({6});
        form = moveForm();
        QVERIFY(form);
        form->getAction(QStringLiteral("actionSelectRoot"))->trigger();
        QCOMPARE(stored(parentOf6), QStringLiteral("top"));
        guiLogicHelper->deleteGuiLogics();
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = 3 WHERE id = 6")));

        // In "Иерархия" the command moves the tree's record, not the hidden
        // list's current one.
        auto *tree = qobject_cast<DictTreeTableWindow *>(openDictionary(catalogue));
        QVERIFY(tree && tree->getGroupsTree() && tree->getTable());
        tree->setHierarchyMode();
        tree->getGroupsTree()->setCurrentObjectIdInTree(7, 0);
        BaseTableModel *list = tree->getTable()->model();
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->rowId(row) != 7) {
                tree->getTable()->view()->setCurrentIndex(list->index(row, 0));
                break;
            }
        }
        QVERIFY(tree->DictTableWindow::getCurrentObjectId() != 7);
        tree->getAction(QStringLiteral("actionMoveToGroup"))->trigger();
        form = moveForm();
        QVERIFY(form);
        const auto moving = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(form->getAllProperties(), QStringLiteral("movingObjectIds")));
        QVERIFY(moving);
        QCOMPARE(moving->value.toStringList(), QStringList{QStringLiteral("7")});
        tree->setExplorerMode();
        guiLogicHelper->deleteGuiLogics();
    }

    // A list opens on one count and one page of its rows: the record
    // version the form's controller reads when it is set up (the first
    // row's) comes from that page, read after the count, not from a page
    // read of its own before it; the edit mode the user's settings hold is
    // not written again on each open.
    void opensOnOneCountAndOnePage()
    {
        const ObjectInfo inbox = zvbizlogictest::dictionary(QStringLiteral("ЖурналВходящихСообщений"));
        QVERIFY(inbox.objectId != 0);
        QString error;
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_mail_inbox (row_version) SELECT "
                                          "timestamp '2026-03-01 10:00:00' - g * interval '1 hour' FROM "
                                          "generate_series(1, 150) g"),
                           &error),
                 qPrintable(error));
        const int rows = stored(QStringLiteral("SELECT count(*) FROM s_content.dict_mail_inbox")).toInt();
        QVERIFY(rows > 100);
        const QDateTime first = QDateTime::fromString(
            stored(QStringLiteral("SELECT to_char(row_version, 'YYYY-MM-DD\"T\"HH24:MI:SS') FROM "
                                  "s_content.dict_mail_inbox ORDER BY id LIMIT 1")),
            Qt::ISODate);
        QVERIFY(first.isValid());
        // The first open makes the user's settings of the list.
        QVERIFY(openDictionary(inbox));
        guiLogicHelper->deleteGuiLogics();
        const QString modeRow = QStringLiteral("SELECT xmin::text || ' ' || setting_data FROM s_content.dict_user_settings "
                                               "WHERE name = 's_content.dict_mail_inbox.editMode'");
        const QString modeBefore = stored(modeRow);
        QVERIFY2(modeBefore.endsWith(QLatin1String(" formedit")), qPrintable(modeBefore));

        RecordingExecutor recorder;
        DictTableWindow *window = openDictionary(inbox);
        QVERIFY(window);
        const QList<RecordingExecutor::Statement> read = recorder.of(QStringLiteral("FROM Справочник.ЖурналВходящихСообщений AS"));
        QStringList texts;
        int counts = 0;
        int pages = 0;
        for (const RecordingExecutor::Statement &statement : read) {
            texts << statement.text;
            if (RecordingExecutor::isCount(statement)) {
                ++counts;
            } else {
                ++pages;
                QCOMPARE(statement.rows, 100);
            }
        }
        QVERIFY2(counts == 1 && pages == 1, qPrintable(texts.join(QStringLiteral("\n----\n"))));
        QVERIFY(RecordingExecutor::isCount(read.first()));
        QCOMPARE(window->getTable()->model()->rowCount(), rows);
        BaseController *controller = controllerOf(window);
        QVERIFY(controller);
        QCOMPARE(controller->getVersionDateTime(), first);
        QCOMPARE(stored(modeRow), modeBefore);

        // A mode the user chooses is stored, and the next open starts in it.
        controller->setEditMode(QStringLiteral("directedit"));
        QVERIFY(stored(modeRow).endsWith(QLatin1String(" directedit")));
        guiLogicHelper->deleteGuiLogics();
        window = openDictionary(inbox);
        QVERIFY(window);
        controller = controllerOf(window);
        QVERIFY(controller);
        QCOMPARE(controller->getEditMode(), QStringLiteral("directedit"));
        controller->setEditMode(QStringLiteral("formedit"));
        guiLogicHelper->deleteGuiLogics();
        QVERIFY2(db.runSql(QStringLiteral("DELETE FROM s_content.dict_mail_inbox"), &error), qPrintable(error));
    }

    // A hidden field (a user's password salt) is no column of the list, in
    // no cell of it, in no copied cell and in no column of the CSV export of
    // its rows; the password itself is a password field that nobody reads,
    // the administrator neither: its cell is empty.
    void hiddenFieldsAreNeverShown()
    {
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET password_hash = 'HASH-MARK-' || id, "
                                         "salt = 'SALT-MARK-' || id")));
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(QStringLiteral("Пользователи")));
        QVERIFY(window);
        BaseTableModel *model = window->getTable()->model();
        QVERIFY(model->rowCount() > 0);
        QVERIFY(columnOf(model, QStringLiteral("Логин")) >= 0);
        const int password = columnOf(model, QStringLiteral("Пароль"));
        QVERIFY(password >= 0);
        QCOMPARE(model->index(0, password).data().toString(), QString());
        QCOMPARE(columnOf(model, QStringLiteral("Соль")), -1);
        QStringList cells;
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString() << model->index(r, c).data(Qt::EditRole).toString();
        QVERIFY(cells.join(QLatin1Char(' ')).contains(QStringLiteral("admin")));
        QVERIFY(!cells.join(QLatin1Char(' ')).contains(QStringLiteral("-MARK-")));
        // Every cell copied: the view's copy takes the current cell.
        QTableView *view = window->getTable()->view();
        for (int c = 0; c < model->columnCount(); ++c) {
            view->setCurrentIndex(model->index(0, c));
            QApplication::clipboard()->clear();
            QTest::keySequence(view, QKeySequence::Copy);
            QVERIFY2(!QApplication::clipboard()->text().contains(QStringLiteral("-MARK-")), qPrintable(model->columnAlias(c)));
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("users.csv"));
        QVERIFY(ExcelBase::exportToCsv(window->getDataSource()->getObjectDataUnit(), file, QList<QStandardItem *>(),
                                       QList<uint>()));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(csv.readAll());
        QVERIFY(written.contains(QStringLiteral("admin")));
        QVERIFY(!written.contains(QStringLiteral("-MARK-")));
        QVERIFY(!written.contains(QStringLiteral("Соль пароля")));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-users"));
        guiLogicHelper->deleteGuiLogics();
    }

    // The list's search box searches what the list shows: never a user's
    // password digest or salt. A user who is no administrator reads them as
    // nothing and may name them in no condition, so a search over them
    // failed his whole search of the users; the administrator's found users
    // by a text in their digest, which the list shows as "******".
    void theUsersSearchTakesNoDigest_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::newRow("administrator") << quint64(zvbizlogictest::adminId);
        QTest::newRow("reader of the users") << quint64(zvbizlogictest::storekeeperId);
    }

    void theUsersSearchTakesNoDigest()
    {
        QFETCH(quint64, user);
        const QString secretsSql = QStringLiteral(
            "SELECT string_agg(format('UPDATE s_content.dict_users SET password_hash = %L, salt = %L WHERE id = %s', "
            "password_hash, salt, id), '; ') FROM s_content.dict_users");
        const QString restoreUsers = stored(secretsSql);
        QVERIFY(db.runSql(QStringLiteral(
            "UPDATE s_content.dict_users SET password_hash = 'HASH-MARK-' || id, salt = 'SALT-MARK-' || id; "
            "INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) SELECT 2, a.id, "
            "'dict_users', true FROM s_service.access_actions a WHERE a.abbreviation IN ('SELECT', 'VIEW')")));
        const auto restore = qScopeGuard([this, restoreUsers] {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            db.runSql(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                     "'dict_users'; ")
                      + restoreUsers);
            guiLogicHelper->deleteGuiLogics();
        });
        zvbizlogictest::setUser(user);
        messages->errors.clear();
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(QStringLiteral("Пользователи")));
        QVERIFY(window);
        BaseDataSource *source = window->getDataSource();
        const int all = source->getRowCount();
        QVERIFY(all > 1);
        bool result = true;
        source->search(QStringLiteral("storek"), 0, 0, &result);
        QCOMPARE(source->getRowCount(), 1);
        QCOMPARE(source->getItemId(0), DBSerial(zvbizlogictest::storekeeperId));
        source->search(QStringLiteral("MARK"), 0, 0, &result);
        QCOMPARE(source->getRowCount(), 0);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        source->search(QString(), 0, 0, &result);
        QCOMPARE(source->getRowCount(), all);
    }

    // The widths have one store, the column widths of the table's own
    // setting, which the fields helper writes with the user's first
    // display setting and reads again. A stored width below 1 (the fields'
    // own, at first) fits the column to its caption and the rows shown,
    // none beyond them read for it. Without a stored width the columns are
    // sized from their fields: each fits its caption, a time stamp its
    // dd.MM.yyyy hh:mm:ss, a flag is narrower than a name, and no cell is
    // read for it. A width the user drags survives a reload and is his on
    // the next open, for the fields helper too; the frozen column follows.
    // The name is the list's filling column: it takes its width or the
    // room the other columns leave in the view, whichever is more (which
    // of the two depends on the machine's fonts), and its own width once
    // the view is narrower than the columns.
    void columnsSizedFromTheirFields()
    {
        const ObjectInfo users = zvbizlogictest::dictionary(QStringLiteral("Пользователи"));
        DictTableWindow *window = openDictionary(users);
        QVERIFY(window);
        // The name's width as the list gives it: its own, or the room the
        // others leave.
        const auto filled = [](BaseTableView *view, int column, int own) {
            int others = 0;
            for (int c = 0; c < view->horizontalHeader()->count(); ++c)
                if (c != column && !view->isColumnHidden(c))
                    others += view->columnWidth(c);
            return qMax(own, view->viewport()->width() - others);
        };
        // Narrower than its columns: the room is gone, the name its own
        // width.
        const auto narrowed = [](DictTableWindow *shown) {
            shown->getWidget()->resize(320, 400);
            shown->getWidget()->show();
            return QTest::qWaitForWindowExposed(shown->getWidget());
        };
        const QString setting = window->getTable()->getFieldsHelper()->getSetting();
        const QString formerStore =
            window->getTable()->getFieldsHelper()->getTableSettingName(QStringLiteral("columnWidths"));
        {
            BaseTableModel *model = window->getTable()->model();
            BaseTableView *view = window->getTable()->view();
            const QVariantMap stored = systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(setting, 0));
            const int name = columnOf(model, QStringLiteral("Наименование"));
            QVERIFY(name >= 0);
            QVERIFY2(stored.contains(QStringLiteral("Наименование")), qPrintable(globalUserSettings.getSettingValue(setting, 0)));
            QVERIFY(stored.value(QStringLiteral("Наименование")).toInt() < 1);
            QVERIFY(model->rowCount() > 0);
            auto *items = static_cast<QAbstractItemView *>(view);
            int fit = view->horizontalHeader()->sectionSizeHint(name);
            for (int r = 0; r < model->rowCount(); ++r)
                fit = qMax(fit, items->sizeHintForIndex(model->index(r, name)).width());
            fit += zvtable::fitMargin() + (view->showGrid() ? 1 : 0);
            QCOMPARE(view->columnWidth(name), filled(view, name, fit));
            QVERIFY(narrowed(window));
            QCOMPARE(view->columnWidth(name), fit);
        }
        guiLogicHelper->deleteGuiLogics();

        // No stored width: the widths the fields give.
        globalUserSettings.setSettingValue(setting, QStringLiteral("{}"), 0, QString());
        window = openDictionary(users);
        QVERIFY(window);
        BaseTable *table = window->getTable();
        QVERIFY(table->getFieldsHelper());
        QVERIFY(globalUserSettings.getSettingValue(formerStore, 0).isEmpty());
        BaseTableModel *model = table->model();
        BaseTableView *view = table->view();
        const int name = columnOf(model, QStringLiteral("Наименование"));
        const int from = columnOf(model, QStringLiteral("АктивенС"));
        const int admin = columnOf(model, QStringLiteral("Администратор"));
        QVERIFY(name >= 0 && from >= 0 && admin >= 0);
        const QFontMetrics captions = view->horizontalHeader()->fontMetrics();
        const int maximum = zvtable::maximumColumnWidth(view->fontMetrics());
        QCOMPARE(view->columnWidth(name), filled(view, name, maximum));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-column-widths"));
        QVERIFY(narrowed(window));
        for (int c = 0; c < model->columnCount() - 1; ++c) {
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(view->columnWidth(c) >= qMin(captions.horizontalAdvance(caption), maximum), qPrintable(caption));
            QVERIFY2(view->columnWidth(c) <= maximum, qPrintable(caption));
        }
        QCOMPARE(view->columnWidth(name), maximum);
        QVERIFY(view->columnWidth(from) >= view->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")));
        QVERIFY(view->columnWidth(admin) < view->columnWidth(name));

        // A drag on the header (a press held while the width changes).
        QHeaderView *header = view->horizontalHeader();
        const auto drag = [header](int section, int width) {
            QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            header->resizeSection(section, width);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        };
        drag(name, 333);
        // Not a choice of the user's: a script's resize.
        header->resizeSection(from, 71);
        table->refreshTable();
        QCOMPARE(view->columnWidth(name), 333);
        QTRY_VERIFY(globalUserSettings.getSettingValue(setting, 0).contains(QStringLiteral("333")));
        QVERIFY(!globalUserSettings.getSettingValue(setting, 0).contains(QStringLiteral("71")));
        table->setFrozenColumnCount(name + 1);
        QVERIFY(view->frozenView());
        QCOMPARE(view->frozenView()->columnWidth(name), 333);
        guiLogicHelper->deleteGuiLogics();

        window = openDictionary(users);
        QVERIFY(window);
        QCOMPARE(window->getTable()->view()->columnWidth(name), 333);
        QVERIFY(window->getTable()->view()->columnWidth(from) != 71);
        // One store: no second setting beside the table's, and the fields
        // helper reads the same width.
        QVERIFY(globalUserSettings.getSettingValue(formerStore, 0).isEmpty());
        bool helperHasIt = false;
        for (const FieldInfo &field : window->getTable()->getFieldsHelper()->getDisplayedFieldsList())
            if (field.fieldMetaAlias == QStringLiteral("Наименование")) {
                QCOMPARE(field.fieldWidth, 333);
                helperHasIt = true;
            }
        QVERIFY(helperHasIt);
        guiLogicHelper->deleteGuiLogics();
        globalUserSettings.setSettingValue(setting, QStringLiteral("{}"), 0, QString());
    }

    // A password field (its digest with the salt) shows "******" in its
    // cell, its tool tip, a copied cell and the CSV export; an empty one
    // shows nothing.
    void passwordFieldsAreMasked()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral("DELETE FROM s_content.dict_server_links; "
                                          "INSERT INTO s_content.dict_server_links (name, password) VALUES "
                                          "('С паролем', 'pbkdf2-sha256$1000$U0FMVC1NQVJL$S0VZLU1BUks='), "
                                          "('Без пароля', NULL)"),
                           &error),
                 qPrintable(error));
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(QStringLiteral("ПодключенияКСерверам")));
        QVERIFY(window);
        BaseTableModel *model = window->getTable()->model();
        QCOMPARE(model->rowCount(), 2);
        const int password = columnOf(model, QStringLiteral("Пароль"));
        const int name = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(password >= 0 && name >= 0);
        QTableView *view = window->getTable()->view();
        for (int r = 0; r < model->rowCount(); ++r) {
            const bool set = model->index(r, name).data().toString() == QStringLiteral("С паролем");
            const QModelIndex cell = model->index(r, password);
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)})
                QCOMPARE(cell.data(role).toString(), set ? QStringLiteral("******") : QString());
            view->setCurrentIndex(cell);
            QApplication::clipboard()->clear();
            QTest::keySequence(view, QKeySequence::Copy);
            QCOMPARE(QApplication::clipboard()->text(), set ? QStringLiteral("******") : QString());
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("links.csv"));
        QVERIFY(ExcelBase::exportToCsv(window->getDataSource()->getObjectDataUnit(), file, QList<QStandardItem *>(),
                                       QList<uint>()));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(csv.readAll());
        QVERIFY(written.contains(QStringLiteral("******")));
        QVERIFY2(!written.contains(QStringLiteral("pbkdf2")) && !written.contains(QStringLiteral("U0FMVC1NQVJL")),
                 qPrintable(written));
        guiLogicHelper->deleteGuiLogics();
        QVERIFY2(db.runSql(QStringLiteral("DELETE FROM s_content.dict_server_links"), &error), qPrintable(error));
    }

    // Edit opens the record's form; its save is in PostgreSQL and the list
    // shows it with the record current. Add opens an empty form; its save
    // adds the row and makes it current.
    void recordFormsSaveIntoTheList()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        BaseTableModel *model = window->getTable()->model();
        const DBSerial id = window->getCurrentObjectId();
        QVERIFY(id != 0);
        QSignalSpy requested(window, &DictTableWindow::recordFormRequested);

        // Enter on the table edits the current record.
        messages->errors.clear();
        QTest::keyClick(window->getTable()->view(), Qt::Key_Return);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().at(0).value<DBSerial>(), id);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('|'))));
        ObjectWidget *form = recordForm(id);
        QVERIFY(form);
        QVERIFY(saveName(form, QStringLiteral("Главный склад")));
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = %1").arg(id)),
                 QStringLiteral("Главный склад"));
        QCOMPARE(window->getCurrentObjectId(), id);
        const int nameColumn = columnOf(model, QStringLiteral("Наименование"));
        QVERIFY(nameColumn >= 0);
        QCOMPARE(model->index(window->getTable()->view()->currentIndex().row(), nameColumn).data().toString(),
                 QStringLiteral("Главный склад"));

        // Insert adds: a new record's form; saved, the row is in the list
        // and current.
        const int before = model->rowCount();
        QTest::keyClick(window->getTable()->view(), Qt::Key_Insert);
        QCOMPARE(requested.size(), 2);
        QCOMPARE(requested.last().at(0).value<DBSerial>(), DBSerial(0));
        ObjectWidget *added = recordForm(0);
        QVERIFY(added);
        QVERIFY(saveName(added, QStringLiteral("Склад у моря")));
        const DBSerial newId =
            stored(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Склад у моря'")).toULongLong();
        QVERIFY(newId != 0);
        QCOMPARE(model->rowCount(), before + 1);
        QCOMPARE(window->getCurrentObjectId(), newId);
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-added"));
        guiLogicHelper->deleteGuiLogics();
    }

    // "Копировать" (the bar, the table's context menu, Ctrl+D) opens the
    // record's form as an unsaved copy of the current record ("%1 (копия)"),
    // saved as a new record beside the source; a user without the add
    // rights finds the command disabled and gets no form.
    void copyCommandOpensAnUnsavedCopy()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        QAction *copy = window->getAction(QStringLiteral("actionCopy"));
        QVERIFY(copy);
        QVERIFY(copy->isVisible());
        QVERIFY(copy->isEnabled());
        const DBSerial source = window->getCurrentObjectId();
        QVERIFY(source != 0);
        const QString sourceName =
            stored(QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = %1").arg(source));
        const QString countSql = QStringLiteral("SELECT count(*) FROM s_content.dict_stores");
        const int before = stored(countSql).toInt();
        QSignalSpy requested(window, &DictTableWindow::recordFormRequested);

        // The context menu offers it among the record commands.
        const QPoint centre = window->getTable()->view()->viewport()->rect().center();
        emit window->getTable()->customContextMenuStarted(centre.x(), centre.y());
        QMenu *menu = window->getTable()->view()->findChild<QMenu *>(QStringLiteral("dictTableContextMenu"));
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(copy));
        menu->close();

        // Ctrl+D: the form of an unsaved copy.
        messages->errors.clear();
        QTest::keyClick(window->getTable()->view(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(requested.size(), 1);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        ObjectWidget *form = recordForm(0);
        QVERIFY(form);
        auto *formSource = objectOfClass<BaseDataSource>(form, "baseDataSource");
        QVERIFY(formSource && formSource->getObjectDataUnit());
        QCOMPARE(formSource->getObjectDataUnit()->getObjectFieldInfo(QStringLiteral("Наименование"), 0).currentValue.toString(),
                 QStringLiteral("%1 (копия)").arg(sourceName));
        QCOMPARE(stored(countSql).toInt(), before);
        QVERIFY(saveName(form, QStringLiteral("Копия склада")));
        const DBSerial copyId =
            stored(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Копия склада'")).toULongLong();
        QVERIFY(copyId != 0 && copyId != source);
        QCOMPARE(stored(countSql).toInt(), before + 1);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = %1").arg(source)), sourceName);
        QCOMPARE(window->getCurrentObjectId(), copyId);
        guiLogicHelper->deleteGuiLogics();

        // The storekeeper reads the stores only: the command is disabled, and
        // the bar's command and the key open nothing.
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        DictTableWindow *readOnly = openStores();
        QVERIFY(readOnly);
        QVERIFY(readOnly->getCurrentObjectId() != 0);
        QAction *refused = readOnly->getAction(QStringLiteral("actionCopy"));
        QVERIFY(refused && refused->isVisible());
        QVERIFY(!refused->isEnabled());
        QSignalSpy none(readOnly, &DictTableWindow::recordFormRequested);
        readOnly->onCopy();
        QTest::keyClick(readOnly->getTable()->view(), Qt::Key_D, Qt::ControlModifier);
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(none.size(), 0);
        QVERIFY(!recordForm(0));
        // The read-only list says why nothing opens, as for "Добавить".
        QVERIFY2(!messages->errors.isEmpty() && messages->errors.first().contains(QStringLiteral("только для просмотра")),
                 qPrintable(joined(messages->errors)));
        messages->errors.clear();
        guiLogicHelper->deleteGuiLogics();
    }

    // A list opened with a condition of its opener ("additionalSelection",
    // as a link field's choice list passes the field's own) shows only the
    // rows the condition lets through; another list of the same dictionary
    // opened without one shows them all.
    void openersConditionHoldsTheListBack()
    {
        const int all = stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt();
        QVERIFY(all >= 2);
        ObjectPropertyList properties{ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("additionalSelection"), QStringLiteral("Склады.Наименование = 'Склад №2'")))};
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), properties);
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getTable() && window->getTable()->model());
        BaseTableModel *model = window->getTable()->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data(BaseTableModel::IdRole).toULongLong(),
                 stored(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Склад №2'")).toULongLong());
        // A reload keeps it; the user's own filters are not touched by it.
        window->getTable()->refreshTable();
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(!window->getTable()->getFieldsHelper()->haveEditableFilters());
        guiLogicHelper->deleteGuiLogics();

        DictTableWindow *plain = openStores();
        QVERIFY(plain);
        QCOMPARE(plain->getTable()->model()->rowCount(), all);
        guiLogicHelper->deleteGuiLogics();
    }

    // The filters an opener hands the list ("additionalFilters" as filter
    // fields, "additionalFilterMaps" as their maps) are laid on its rows,
    // stay over a reload and are none of the user's to remove; the next
    // opening without them shows every row again, and a filter the user set
    // himself stays through both.
    void openersFiltersHoldTheListBack()
    {
        const int all = stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt();
        QVERIFY(all >= 2);
        const FieldInfo only = FieldInfo::getCustomFilter(QStringLiteral("Склады.Наименование = 'Склад №2'"), false,
                                                          true, QStringLiteral("{5a1c0e2b-0000-4000-8000-00000000a001}"),
                                                          false);
        const ObjectPropertyPointer asFields(
            new ObjectFieldsProperty(QStringLiteral("additionalFilters"), QList<FieldInfo>{only}));
        const ObjectPropertyPointer asMaps(new ObjectQVariantProperty(QStringLiteral("additionalFilterMaps"),
                                                                      QVariantList{only.toMap()}));
        // The user's own filter lets another store through: the two together
        // leave nothing, his alone that store.
        const QString other = stored(QStringLiteral(
            "SELECT name FROM s_content.dict_stores WHERE name <> 'Склад №2' ORDER BY id LIMIT 1"));
        QVERIFY(!other.isEmpty());
        QString quoted = other;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        const QString mine = QStringLiteral("Склады.Наименование = '%1'").arg(quoted);
        const int main =
            stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE name = '%1'").arg(quoted)).toInt();
        const DBSerial second =
            stored(QStringLiteral("SELECT id FROM s_content.dict_stores WHERE name = 'Склад №2'")).toULongLong();
        for (const ObjectPropertyPointer &opener : {asFields, asMaps}) {
            BaseGuiLogic *logic =
                BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList{opener});
            QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
            auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
            QVERIFY(window && window->getTable() && window->getTable()->model());
            BaseTable *table = window->getTable();
            QCOMPARE(table->model()->rowCount(), 1);
            QCOMPARE(table->model()->index(0, 0).data(BaseTableModel::IdRole).toULongLong(), second);
            table->refreshTable();
            QCOMPARE(table->model()->rowCount(), 1);
            QVERIFY2(!table->getFieldsHelper()->haveEditableFilters(), qPrintable(opener->name));
            table->addCustomFilter(mine, true, false, QString(), false);
            QCOMPARE(table->model()->rowCount(), 0);
            guiLogicHelper->deleteGuiLogics();

            DictTableWindow *plain = openStores();
            QVERIFY(plain);
            QCOMPARE(plain->getTable()->model()->rowCount(), main);
            plain->getAction(QStringLiteral("actionClearFilter"))->trigger();
            QCOMPARE(plain->getTable()->model()->rowCount(), all);
            guiLogicHelper->deleteGuiLogics();
        }
    }

    // A free condition of the filter editor, stored as the editor stores it
    // (no field, the user's meta-query text): the list shows only its rows,
    // "Снять фильтр" is offered, a list opened anew reads it back, and
    // "Снять фильтр" takes it away.
    void freeConditionFiltersTheList()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        const int all = stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt();
        QVERIFY(all >= 2);
        const QString condition = QStringLiteral("Склады.Наименование = 'Склад №2'");
        const QVariantMap element{{QStringLiteral("af"), true},
                                  {QStringLiteral("fma"), QString()},
                                  {QStringLiteral("tma"), QStringLiteral("Склады")},
                                  {QStringLiteral("a"), true},
                                  {QStringLiteral("e"), true},
                                  {QStringLiteral("p"), false},
                                  {QStringLiteral("uuid"), QStringLiteral("{0f1e2d3c-0000-4000-8000-000000000006}")},
                                  {QStringLiteral("fieldO"), QStringLiteral("arbitrary")},
                                  {QStringLiteral("cmSQL"), condition},
                                  {QStringLiteral("cpSQL"), condition},
                                  {QStringLiteral("cshow"), condition},
                                  {QStringLiteral("c"), QVariantList{QVariantMap{{QStringLiteral("v"), condition}}}},
                                  {QStringLiteral("nsdb"), false}};
        window->getTable()->getFieldsHelper()->saveFilters(
            QVariantList{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                     {QStringLiteral("ch"), QVariantList{element}}}});
        // What the editor's procedure calls after its save.
        window->getTable()->refreshTable();
        window->onRefresh();
        QCOMPARE(window->getTable()->model()->rowCount(), 1);
        QVERIFY(window->getAction(QStringLiteral("actionClearFilter"))->isEnabled());
        guiLogicHelper->deleteGuiLogics();

        DictTableWindow *again = openStores();
        QVERIFY(again);
        QCOMPARE(again->getTable()->model()->rowCount(), 1);
        QVERIFY(again->getAction(QStringLiteral("actionClearFilter"))->isEnabled());
        again->getAction(QStringLiteral("actionClearFilter"))->trigger();
        QCOMPARE(again->getTable()->model()->rowCount(), all);
        QVERIFY(!again->getAction(QStringLiteral("actionClearFilter"))->isEnabled());
        guiLogicHelper->deleteGuiLogics();
    }

    // An optional field unique in its table (the organisations' INN) left
    // empty in the record form is stored NULL, so any number of
    // organisations may leave it empty (a second empty text was refused as
    // a duplicate); a typed INN is stored as typed.
    void emptyOptionalUniqueFieldStoredAsNull()
    {
        const ObjectHelper::ObjectInfo organisations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        QVERIFY(organisations.objectId != 0);
        const QString maxId = stored(QStringLiteral("SELECT max(id) FROM s_content.dict_organizations"));
        const struct
        {
            const char *name;
            const char *inn;
        } records[] = {{"Без ИНН 1", ""}, {"Без ИНН 2", ""}, {"С ИНН", "7701009999"}};
        for (const auto &record : records) {
            DictTableWindow *window = openDictionary(organisations);
            QVERIFY(window);
            window->openRecord(0, false);
            ObjectWidget *form = recordForm(0);
            QVERIFY(form);
            auto *source = objectOfClass<BaseDataSource>(form, "baseDataSource");
            QVERIFY(source && source->getObjectDataUnit());
            FieldInfo inn = source->getObjectDataUnit()->getObjectFieldInfo(QStringLiteral("ИНН"), 0);
            // The editor's empty text, not a null value.
            const QString typed = *record.inn ? QString::fromUtf8(record.inn) : QStringLiteral("");
            inn.currentValue = typed;
            inn.currentView = typed;
            source->updateField(inn);
            QVERIFY2(saveName(form, QString::fromUtf8(record.name)), qPrintable(joined(messages->errors)));
            guiLogicHelper->deleteGuiLogics();
        }
        QCOMPARE(db.query(QStringLiteral("SELECT name || ':' || coalesce(inn, 'NULL') FROM s_content.dict_organizations "
                                         "WHERE id > %1 ORDER BY id").arg(maxId))
                     .join(QLatin1Char(',')),
                 QStringLiteral("Без ИНН 1:NULL,Без ИНН 2:NULL,С ИНН:7701009999"));
        QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id > %1").arg(maxId)));
    }

    // Delete of the selected records: one transaction, so a record that
    // cannot be deleted keeps all of them; without it all are gone.
    void deleteSelectedAllOrNothing()
    {
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                     "INSERT INTO s_content.dict_stores (id, name) VALUES "
                     "(901, 'Удалить 1'), (902, 'Нельзя удалить'), (903, 'Удалить 2'); "
                     "CREATE FUNCTION s_content.tf_refuse_store_delete() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN IF OLD.name LIKE 'Нельзя%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN OLD; END $$; "
                     "CREATE TRIGGER trg_refuse_store_delete BEFORE DELETE ON s_content.dict_stores "
                     "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_refuse_store_delete()"),
                 &error),
                 qPrintable(error));
        DictTableWindow *window = openStores();
        QVERIFY(window);
        const QString count =
            QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE id IN (901, 902, 903)");
        QCOMPARE(stored(count).toInt(), 3);
        QSignalSpy deleted(window, &DictTableWindow::recordsDeleted);
        const struct
        {
            QList<DBSerial> ids;
            bool success;
            int left;
        } cases[] = {{{901, 902, 903}, false, 3}, {{901, 903}, true, 1}};
        for (const auto &c : cases) {
            select(window, c.ids);
            QCOMPARE(window->getSelectedObjectIds(), c.ids);
            messages->answer = 1;
            messages->errors.clear();
            messages->questions.clear();
            QTest::keyClick(window->getTable()->view(), Qt::Key_Delete);
            QCOMPARE(messages->questions.size(), 1);
            QCOMPARE(deleted.last().at(1).toBool(), c.success);
            QCOMPARE(stored(count).toInt(), c.left);
            // A refusal is one box (the refusal's own, the window adds no
            // second one in a row).
            QVERIFY2(messages->errors.size() == (c.success ? 0 : 1), qPrintable(joined(messages->errors)));
            QVERIFY(!dbUtils->isHaveTransaction());
            QCOMPARE(window->getTable()->model()->rowCount(),
                     stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt());
        }
        // A "no" to the question deletes nothing.
        select(window, {902});
        messages->answer = 0;
        const int signals_ = deleted.size();
        QTest::keyClick(window->getTable()->view(), Qt::Key_Delete);
        QCOMPARE(deleted.size(), signals_);
        QCOMPARE(stored(count).toInt(), 1);
        messages->answer = 1;
        guiLogicHelper->deleteGuiLogics();
    }

    // Delete acts on the record the user is on: a click on the first row,
    // Ctrl+End to the last (the current row moves, the selection stays on
    // the first row, off screen), "Удалить" asks for the last row by its
    // name and deletes it alone. Several rows selected with the current
    // among them are asked for by their count and go together.
    void deleteActsOnTheCurrentRecord()
    {
        // The demo's stores write no versions: the insert announces nothing
        // that would reload the list under the test.
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (id, name) "
                                         "SELECT 1000 + g, 'Склад для удаления ' || g FROM generate_series(1, 60) g")));
        DictTableWindow *window = openStores();
        QVERIFY(window);
        window->getWidget()->window()->resize(700, 400);
        window->getWidget()->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->getWidget()->window()));
        BaseTable *table = window->getTable();
        QTableView *view = table->view();
        BaseTableModel *model = table->model();
        QVERIFY(model->rowCount() > 60);
        const QString exists = QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE id = %1");
        const QString nameOf = QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = %1");

        // The first row chosen as a click chooses it: current and selected.
        table->setRowIsCurrent(0, 1, true, true, true);
        const DBSerial first = model->rowId(0);
        QCOMPARE(table->getCurrentObjectId(), first);
        QCOMPARE(window->getSelectedObjectIds(), QList<DBSerial>{first});
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        const DBSerial last = table->getCurrentObjectId();
        // The selection stayed on the first row.
        QCOMPARE(table->getSelectedObjectIds(), QList<DBSerial>{first});
        QVERIFY(last != first && last != 0);
        zvformtest::savePng(window->getWidget()->window(), QStringLiteral("dicttablewindow-delete-after-ctrl-end"));
        QCOMPARE(window->getSelectedObjectIds(), QList<DBSerial>{last});
        const QString lastName = stored(nameOf.arg(last));
        QVERIFY(!lastName.isEmpty());
        messages->answer = 1;
        messages->questions.clear();
        window->getAction(QStringLiteral("actionDelete"))->trigger();
        QCOMPARE(messages->questions, QStringList{QStringLiteral("Удалить запись «%1»?").arg(lastName)});
        QCOMPARE(stored(exists.arg(last)), QStringLiteral("0"));
        QCOMPARE(stored(exists.arg(first)), QStringLiteral("1"));

        // Two rows selected, the current one of them: both, by their count.
        const DBSerial a = 1010, b = 1011;
        select(window, {a, b});
        QCOMPARE(table->getCurrentObjectId(), b);
        messages->questions.clear();
        window->getAction(QStringLiteral("actionDelete"))->trigger();
        QCOMPARE(messages->questions, QStringList{QStringLiteral("Удалить выделенные записи (количество: 2)?")});
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE id IN (1010, 1011)")),
                 QStringLiteral("0"));
        QVERIFY(!stored(nameOf.arg(first)).isEmpty());
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_stores WHERE id > 1000 AND id <= 1060"));
        guiLogicHelper->deleteGuiLogics();
    }

    // The record form's command bar: "Сохранить" stores the record and
    // keeps the form, "Сохранить и закрыть" stores and closes, "Закрыть"
    // closes (asking only when something was typed); a form opened for
    // viewing offers no save; a new record nobody typed into closes without
    // a question; the commands of later features say so.
    void recordFormCommandBar()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        const DBSerial id = window->getCurrentObjectId();
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = %1").arg(id);
        messages->errors.clear();
        messages->questions.clear();
        window->openRecord(id, false);
        QPointer<ObjectWidget> form = recordForm(id);
        QVERIFY(form);
        form->getWidget()->window()->resize(900, 300);
        for (const char *button : {"КнопкаСохранитьИЗакрыть", "КнопкаСохранить", "КнопкаЗакрыть", "КнопкаСправки",
                                   "КнопкаНайтиСсылки"}) {
            QVERIFY2(commandButton(form, button), button);
            QVERIFY2(commandButton(form, button)->isVisibleTo(form->getWidget()->window()), button);
        }

        // The required name is marked before any save: its editor has the
        // theme's colour of a required field.
        QLineEdit *line = nameLine(form);
        QVERIFY(line);
        QCoreApplication::processEvents();
        const QColor background = line->grab().toImage().pixelColor(line->width() - 6, line->height() / 2);
        QCOMPARE(background.name(), QStringLiteral("#fff4d6"));

        // Save: in PostgreSQL, the form stays open, nothing asked.
        QVERIFY(typeName(form, QStringLiteral("Склад с кнопкой")));
        zvformtest::savePng(form->getWidget()->window(), QStringLiteral("dicttablewindow-record-commands"));
        commandButton(form, "КнопкаСохранить")->click();
        QCOMPARE(stored(name), QStringLiteral("Склад с кнопкой"));
        QVERIFY(form && form->getWidget()->window()->isVisible());
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        QVERIFY(messages->questions.isEmpty());

        // Save and close.
        QVERIFY(typeName(form, QStringLiteral("Склад закрыт")));
        commandButton(form, "КнопкаСохранитьИЗакрыть")->click();
        QCOMPARE(stored(name), QStringLiteral("Склад закрыт"));
        QVERIFY(closedSoon(form));
        QVERIFY(messages->questions.isEmpty());

        // Close: nothing typed, nothing asked; typed, asked ("Нет": not stored).
        const struct
        {
            const char *typed;
            int questions;
        } closes[] = {{nullptr, 0}, {"Не сохранять", 1}};
        for (const auto &c : closes) {
            window->openRecord(id, false);
            form = recordForm(id);
            QVERIFY(form);
            if (c.typed)
                QVERIFY(typeName(form, QString::fromUtf8(c.typed)));
            messages->questions.clear();
            messages->answer = 1;
            commandButton(form, "КнопкаЗакрыть")->click();
            QVERIFY(closedSoon(form));
            QCOMPARE(messages->questions.size(), c.questions);
            QCOMPARE(stored(name), QStringLiteral("Склад закрыт"));
        }

        // Viewing: no save commands, close only.
        window->openRecord(id, true);
        form = recordForm(id);
        QVERIFY(form);
        QVERIFY(!commandButton(form, "КнопкаСохранить")->isVisibleTo(form->getWidget()->window()));
        QVERIFY(!commandButton(form, "КнопкаСохранитьИЗакрыть")->isVisibleTo(form->getWidget()->window()));
        QVERIFY(commandButton(form, "КнопкаЗакрыть")->isVisibleTo(form->getWidget()->window()));

        // Help and the link search open their procedures' forms.
        for (const auto &button : {std::make_pair("КнопкаСправки", "Справка по складу"),
                                   std::make_pair("КнопкаНайтиСсылки", "Ссылки на склад")}) {
            messages->errors.clear();
            commandButton(form, button.first)->click();
            QTRY_VERIFY2_WITH_TIMEOUT(shownWindow(QString::fromUtf8(button.second)), button.first, stateWait);
            QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
            shownWindow(QString::fromUtf8(button.second))->close();
        }
        commandButton(form, "КнопкаЗакрыть")->click();
        QVERIFY(closedSoon(form));

        // A new record nobody typed into closes without a question, and
        // nothing is added.
        const QString count = QStringLiteral("SELECT count(*) FROM s_content.dict_stores");
        const QString before = stored(count);
        window->openRecord(0, false);
        form = recordForm(0);
        QVERIFY(form);
        messages->questions.clear();
        commandButton(form, "КнопкаЗакрыть")->click();
        QVERIFY(closedSoon(form));
        QVERIFY2(messages->questions.isEmpty(), qPrintable(joined(messages->questions)));
        QCOMPARE(stored(count), before);

        // "Сохранить и закрыть" once "Сохранить" has stored what was typed
        // (a new record, then an existing one opened and left as it is):
        // nothing is left to save, the form closes and the row is there once.
        const QString named = QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE name = '%1'");
        for (const DBSerial opened : {DBSerial(0), id}) {
            window->openRecord(opened, false);
            form = recordForm(opened);
            QVERIFY(form);
            const QString typed = opened == 0 ? QStringLiteral("Склад сохранён") : QStringLiteral("Склад ещё раз");
            QVERIFY(typeName(form, typed));
            commandButton(form, "КнопкаСохранить")->click();
            QCOMPARE(stored(named.arg(typed)), QStringLiteral("1"));
            QVERIFY(form && form->getWidget()->window()->isVisible());
            messages->questions.clear();
            commandButton(form, "КнопкаСохранитьИЗакрыть")->click();
            QVERIFY2(closedSoon(form), qPrintable(typed));
            QVERIFY2(messages->questions.isEmpty(), qPrintable(joined(messages->questions)));
            QCOMPARE(stored(named.arg(typed)), QStringLiteral("1"));
        }
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_stores WHERE name = 'Склад сохранён'"));
        guiLogicHelper->deleteGuiLogics();
    }

    // A one-line text stops at what its column holds ("Наименование":
    // "character varying(150)"): typed letters beyond it are not taken, and a
    // longer value put in by other means is refused by the save with the
    // field's name and limit, nothing written.
    void textStopsAtColumnLength()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        window->openRecord(0, false);
        QPointer<ObjectWidget> form = recordForm(0);
        QVERIFY(form);
        QLineEdit *line = nameLine(form);
        QVERIFY(line);
        QCOMPARE(line->maxLength(), 150);
        line->setFocus();
        QTest::keyClicks(line, QString(160, QLatin1Char('k')));
        QCOMPARE(line->text().length(), 150);
        line->clear();

        FieldEdit *edit = nullptr;
        for (const ObjectBasePointer &object : form->getAllChildObjects()) {
            if (auto *widget = qobject_cast<ObjectWidget *>(object.data())) {
                for (FieldEditPointer pointer : widget->getFieldEdits()) {
                    auto *candidate = qobject_cast<FieldEdit *>(pointer);
                    if (candidate && candidate->getFieldMetaAlias() == QStringLiteral("Наименование"))
                        edit = candidate;
                }
            }
        }
        QVERIFY(edit);
        const QString tooLong(151, QLatin1Char('w'));
        edit->setValue(tooLong);
        messages->errors.clear();
        commandButton(form, "КнопкаСохранить")->click();
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores WHERE name = '%1'").arg(tooLong)),
                 QStringLiteral("0"));
        QCOMPARE(messages->errors.size(), 1);
        QVERIFY2(messages->errors.first().contains(QStringLiteral("Наименование"))
                     && messages->errors.first().contains(QStringLiteral("не более 150 символов")),
                 qPrintable(messages->errors.first()));
        guiLogicHelper->deleteGuiLogics();
    }

    // The list window's commands: each one does something the user sees or
    // says that its feature comes later; the export writes the rows.
    void listWindowCommands()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        window->getWidget()->resize(1100, 400);
        for (const char *name : {"actionAdd", "actionEdit", "actionView", "actionDelete", "actionRefresh",
                                 "actionFilter", "actionClearFilter", "actionPrint", "actionFindLinks",
                                 "actionFavorites", "actionExportExcel", "actionExportCsv", "actionSearch",
                                 "actionHelp"})
            QVERIFY2(window->getAction(QString::fromUtf8(name)) && window->getAction(QString::fromUtf8(name))->isVisible(),
                     name);
        // Groups and moves belong to hierarchical dictionaries only.
        for (const char *name : {"actionAddGroup", "actionMoveToGroup"})
            QVERIFY2(!window->getAction(QString::fromUtf8(name))->isVisible(), name);
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-commands"));
        // Where the search's plug-in is built the command opens its window
        // (a web page: tested with the plug-in, tst_db_fulltextsearch and
        // tests/zvapp/list_filter_search_road.sh); without it it says so.
        const ObjectHelper::ObjectInfo search = objectHelper->getObjectByAlias(
            QStringLiteral("Search"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
            ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
        const bool searchBuilt =
            businessLogicHelper
            && businessLogicHelper->findCreator(
                QStringLiteral("%1.Search").arg(objectHelper->fillObjectTypeAlias(search, false, DBUtils::defaultConnectionName)));
        for (const char *name : {"actionPrint", "actionSearch"}) {
            if (searchBuilt && qstrcmp(name, "actionSearch") == 0)
                continue;
            messages->errors.clear();
            window->getAction(QString::fromUtf8(name))->trigger();
            QCOMPARE(messages->errors.size(), 1);
            QVERIFY2(messages->errors.first().contains(qstrcmp(name, "actionPrint") == 0 ? printAnswer() : QStringLiteral("пока недоступ")),
                     qPrintable(messages->errors.first()));
        }
        // The link search and help run their procedures (their forms here).
        for (const auto &command : {std::make_pair("actionFindLinks", "Ссылки на склад"),
                                    std::make_pair("actionHelp", "Справка по складу")}) {
            messages->errors.clear();
            window->getAction(QString::fromUtf8(command.first))->trigger();
            QTRY_VERIFY2_WITH_TIMEOUT(shownWindow(QString::fromUtf8(command.second)), command.first, stateWait);
            QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
            shownWindow(QString::fromUtf8(command.second))->close();
        }
        // A filter by the current value keeps that record current and the
        // status bar says that a filter is set; a sort keeps it current too.
        const DBSerial current = window->getCurrentObjectId();
        QVERIFY(current != 0);
        QVERIFY(!window->getStatusBarFilterLabel()->isVisibleTo(window->getWidget()));
        window->getAction(QStringLiteral("actionFilter"))->trigger();
        QCOMPARE(window->getCurrentObjectId(), current);
        QVERIFY(window->getStatusBarFilterLabel()->isVisibleTo(window->getWidget()));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-filtered"));
        // It is the user's filter: kept for him, the list opens with it
        // again, and "Снять фильтр" takes it away for good.
        const int filteredRows = window->getTable()->model()->rowCount();
        QVERIFY(filteredRows < stored(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")).toInt());
        QVERIFY(window->getTable()->getFieldsHelper()->haveEditableFilters());
        QVERIFY(!window->getTable()->model()->haveFilters());
        const QString keptFilter = QStringLiteral(
            "SELECT count(*) FROM s_content.reg_table_settings WHERE table_name LIKE 's_content.dict_stores%' "
            "AND column_filters LIKE '%cmSQL%'");
        QCOMPARE(stored(keptFilter), QStringLiteral("1"));
        {
            DictTableWindow *again = openStores();
            QVERIFY(again && again != window);
            QCOMPARE(again->getTable()->model()->rowCount(), filteredRows);
            QVERIFY(again->getStatusBarFilterLabel()->isVisibleTo(again->getWidget()));
            again->getWidget()->close();
        }
        window->getAction(QStringLiteral("actionClearFilter"))->trigger();
        QVERIFY(!window->getStatusBarFilterLabel()->isVisibleTo(window->getWidget()));
        QCOMPARE(window->getCurrentObjectId(), current);
        QCOMPARE(stored(keptFilter), QStringLiteral("0"));
        window->getTable()->model()->sort(0, Qt::DescendingOrder);
        QCOMPARE(window->getCurrentObjectId(), current);
        window->getTable()->model()->sort(0, Qt::AscendingOrder);
        QCOMPARE(window->getCurrentObjectId(), current);

        // The CSV export writes every row of the list.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stores.csv"));
        const QMetaObject::Connection chosen = connect(
            systemUtils, &SystemUtils::getFileNameInGui, this,
            [file](QString *fileName, QString, QString, QString, bool, bool) { *fileName = file; }, Qt::DirectConnection);
        messages->errors.clear();
        window->getAction(QStringLiteral("actionExportCsv"))->trigger();
        disconnect(chosen);
        QVERIFY2(QFile::exists(file), qPrintable(joined(messages->errors)));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        for (const QString &store : db.query(QStringLiteral("SELECT name FROM s_content.dict_stores")))
            QVERIFY2(text.contains(store), qPrintable(store));
        guiLogicHelper->deleteGuiLogics();
    }

    // The list's CSV export holds what the list shows: its visible columns
    // under their captions (no column of its own), a link of a complex
    // type by the name the cell shows (a delivery's "Контрагент", an
    // organisation or goods), a missing price empty (the goods group
    // "Продукты").
    void csvHoldsWhatTheListShows_data()
    {
        addCsvCellRows(QStringLiteral("ООО «Ромашка»"), QStringLiteral("Чай чёрный"), QString());
    }

    void csvHoldsWhatTheListShows()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, cell);
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(dictionary));
        QVERIFY(window);
        BaseTableModel *model = window->getTable()->model();
        QTableView *view = window->getTable()->view();
        QStringList captions;
        QList<int> columns;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            columns << c;
            captions << model->headerData(c, Qt::Horizontal).toString().simplified();
        }
        const int named = columns.indexOf(columnOf(model, column));
        QVERIFY(named >= 0);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.csv"));
        const QMetaObject::Connection chosen = connect(
            systemUtils, &SystemUtils::getFileNameInGui, this,
            [file](QString *fileName, QString, QString, QString, bool, bool) { *fileName = file; }, Qt::DirectConnection);
        messages->errors.clear();
        window->getAction(QStringLiteral("actionExportCsv"))->trigger();
        disconnect(chosen);
        QFile csv(file);
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(joined(messages->errors)));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto cells = [](const QString &line) {
            QStringList values = line.split(QLatin1Char(';'));
            for (QString &value : values) {
                if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                    value = value.mid(1, value.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            }
            return values;
        };
        QVERIFY(!lines.isEmpty());
        QCOMPARE(cells(lines.first()), captions);
        QCOMPARE(lines.size() - 1, model->rowCount());
        QStringList line;
        for (int r = 1; r < lines.size(); ++r) {
            QCOMPARE(cells(lines.at(r)).size(), columns.size());
            if (cells(lines.at(r)).contains(row))
                line = cells(lines.at(r));
        }
        QVERIFY2(!line.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(line.at(named), cell);
        guiLogicHelper->deleteGuiLogics();
    }

    // The data unit's CSV export (the classifier procedure's, the table's
    // "Экспорт в CSV"), unlike the list window's, writes each field's
    // display text: a complex field by its own value (the linked record's
    // id), a missing price empty as the field shows it (not "0").
    void dataUnitCsvHoldsTheFieldsDisplayTexts_data()
    {
        addCsvCellRows(QStringLiteral("1"), QStringLiteral("2"), QString());
    }

    void dataUnitCsvHoldsTheFieldsDisplayTexts()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, cell);
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(dictionary));
        QVERIFY(window);
        ObjectDataUnit *unit = window->getDataSource()->getObjectDataUnit();
        QString caption;
        for (const FieldInfo &field : unit->getObjectFields(false)) {
            if (field.fieldMetaAlias == column)
                caption = field.comment;
        }
        QVERIFY(!caption.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("unit.csv"));
        QVERIFY(ExcelBase::exportToCsv(unit, file, QList<QStandardItem *>(), QList<uint>()));
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const int named = lines.first().split(QLatin1Char(';')).indexOf(caption);
        QVERIFY2(named > 0, qPrintable(lines.first()));
        QStringList line;
        for (int r = 1; r < lines.size(); ++r) {
            if (lines.at(r).split(QLatin1Char(';')).contains(row))
                line = lines.at(r).split(QLatin1Char(';'));
        }
        QVERIFY2(!line.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(line.value(named), cell);
        guiLogicHelper->deleteGuiLogics();
    }

    // A list fitted to its rows (the stored width below 1 the fields give
    // at first) leaves every shown value its whole text, its row's picture
    // and the cell's margins on both sides: the organisations' first column
    // drew «ООО «Ромашка»» against its border.
    void fittedColumnsHoldTheirValues()
    {
        DictTableWindow *window = openDictionary(zvbizlogictest::dictionary(QStringLiteral("Организации")));
        QVERIFY(window);
        window->getWidget()->resize(900, 500);
        window->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->getWidget()));
        BaseTableModel *model = window->getTable()->model();
        BaseTableView *view = window->getTable()->view();
        QVERIFY(model->rowCount() > 0);
        const QFontMetrics cells = view->fontMetrics();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data(Qt::DisplayRole).toString();
                const int picture = index.data(Qt::DecorationRole).isNull() ? 0 : view->iconSize().width();
                const int needed = cells.horizontalAdvance(text) + picture + 2 * cells.averageCharWidth();
                QVERIFY2(view->columnWidth(c) >= needed,
                         qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(text).arg(view->columnWidth(c)).arg(needed)));
            }
        }
        guiLogicHelper->deleteGuiLogics();
    }

    // A list at a common screen's width gives its spare room to its widest
    // text column (the name), not to the last column (the tax number), and
    // fills the view without a sideways scroll; the room follows the
    // window; a width the user drags stays his while the name takes up the
    // difference.
    void spareRoomGoesToTheNameColumn()
    {
        const ObjectInfo organisations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        DictTableWindow *window = openDictionary(organisations);
        QVERIFY(window);
        const QString setting = window->getTable()->getFieldsHelper()->getSetting();
        const QString before = globalUserSettings.getSettingValue(setting, 0);
        auto restore = qScopeGuard([&] {
            guiLogicHelper->deleteGuiLogics();
            globalUserSettings.setSettingValue(setting, before, 0, QString());
        });
        window->getWidget()->resize(1280, 700);
        window->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->getWidget()));
        BaseTableView *view = window->getTable()->view();
        BaseTableModel *model = window->getTable()->model();
        const int name = columnOf(model, QStringLiteral("Наименование"));
        const int inn = columnOf(model, QStringLiteral("ИНН"));
        QVERIFY(name >= 0 && inn >= 0);
        const auto total = [view, model] {
            int sum = 0;
            for (int c = 0; c < model->columnCount(); ++c)
                if (!view->isColumnHidden(c))
                    sum += view->columnWidth(c);
            return sum;
        };
        QTRY_COMPARE(total(), view->viewport()->width());
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-spare-room"));
        QVERIFY2(view->columnWidth(name) > 2 * view->columnWidth(inn),
                 qPrintable(QStringLiteral("name %1 px, tax number %2 px")
                                .arg(view->columnWidth(name))
                                .arg(view->columnWidth(inn))));
        const int innWidth = view->columnWidth(inn);
        QVERIFY(innWidth < zvtable::maximumColumnWidth(view->fontMetrics()));

        // A narrower window: the name gives the room back, the tax number
        // keeps its width.
        const int wide = view->columnWidth(name);
        window->getWidget()->resize(1000, 700);
        QTRY_COMPARE(total(), view->viewport()->width());
        QCOMPARE(view->columnWidth(inn), innWidth);
        QCOMPARE(view->columnWidth(name), wide - 280);

        // The user's drag of the tax number: his width, stored; the name
        // takes the difference.
        QHeaderView *header = view->horizontalHeader();
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        header->resizeSection(inn, innWidth + 60);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(view->columnWidth(inn), innWidth + 60);
        QCOMPARE(total(), view->viewport()->width());
        QTRY_COMPARE(systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(setting, 0))
                         .value(QStringLiteral("ИНН"))
                         .toInt(),
                     innWidth + 60);
        QVERIFY(systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(setting, 0))
                    .value(QStringLiteral("Наименование"))
                    .toInt()
                < 1);
        guiLogicHelper->deleteGuiLogics();
        window = openDictionary(organisations);
        QVERIFY(window);
        window->getWidget()->resize(1280, 700);
        window->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window->getWidget()));
        view = window->getTable()->view();
        QCOMPARE(view->columnWidth(inn), innWidth + 60);
        QTRY_COMPARE(view->columnWidth(name), wide - 60);

        // The name dragged by the user: his width, kept when the window
        // widens (the room stays empty).
        header = view->horizontalHeader();
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        header->resizeSection(name, 400);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        window->getWidget()->resize(1400, 700);
        QTRY_VERIFY(view->viewport()->width() > 1300);
        QCOMPARE(view->columnWidth(name), 400);
        QTRY_COMPARE(systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(setting, 0))
                         .value(QStringLiteral("Наименование"))
                         .toInt(),
                     400);
    }

    // An order's lines edited in place at a common screen's width: the
    // goods column leaves its editor room for a name beside the editor's
    // buttons, and is wider than the number columns, which keep their own
    // widths.
    void orderLinesGiveTheGoodsTheirRoom()
    {
        if (!guiHelper)
            guiHelper = new GuiHelper();
        QString error;
        QVERIFY2(db.runSql(QStringLiteral(
                               "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) "
                               "VALUES (91, 'З-0091', DATE '2026-05-01', 1, false); "
                               "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                               "VALUES (91, 1, 2, 3, 45.00)"),
                           &error),
                 qPrintable(error));
        auto drop = qScopeGuard([this] {
            guiLogicHelper->deleteGuiLogics();
            db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = 91"));
        });
        const ObjectInfo orders = objectHelper->getObjectByAlias(
            QStringLiteral("Заказы"), ObjectInfo(QStringLiteral("function_table")), ObjectInfo(QStringLiteral("function_tables")));
        BaseBusinessLogic *logic =
            businessLogicHelper->createBusinessLogic(orders, ObjectInfo(QStringLiteral("function_tables")));
        QVERIFY(logic);
        ObjectPropertyList properties;
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(91)));
        logic->executeChildOperation(QStringLiteral("GET"), properties);
        PartTableWidget *part = nullptr;
        ObjectWidget *form = nullptr;
        for (BaseGuiLogic *guiLogic : guiLogicHelper->getGuiLogics())
            for (const ObjectWidgetPointer &shown : guiLogic->getObjectWidgets())
                if (shown)
                    for (const ObjectBasePointer &child : shown->getAllChildObjects())
                        if (auto *found = qobject_cast<PartTableWidget *>(child.data())) {
                            part = found;
                            form = shown.data();
                        }
        QVERIFY(part && part->getTable() && form);
        form->getWidget()->resize(1280, 720);
        form->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form->getWidget()));
        BaseTable *lines = part->getTable();
        BaseTableView *view = lines->view();
        BaseTableModel *model = lines->model();
        QVERIFY(lines->isDirectEdit());
        QCOMPARE(model->rowCount(), 1);
        const int goods = columnOf(model, QStringLiteral("Номенклатура"));
        const int quantity = columnOf(model, QStringLiteral("Количество"));
        const int price = columnOf(model, QStringLiteral("Цена"));
        QVERIFY(goods >= 0 && quantity >= 0 && price >= 0);
        QVERIFY2(view->columnWidth(goods) > view->columnWidth(quantity) && view->columnWidth(goods) > view->columnWidth(price),
                 qPrintable(QStringLiteral("goods %1, quantity %2, price %3")
                                .arg(view->columnWidth(goods))
                                .arg(view->columnWidth(quantity))
                                .arg(view->columnWidth(price))));
        const int maximum = zvtable::maximumColumnWidth(view->fontMetrics());
        QVERIFY(view->columnWidth(quantity) < maximum && view->columnWidth(price) < maximum);

        view->setCurrentIndex(model->index(0, goods));
        part->getAction(QStringLiteral("actionEdit"))->trigger();
        QVERIFY(lines->isInDirectEditing());
        FieldEdit *goodsEdit = nullptr;
        for (const FieldEditPointer &pointer : lines->getFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(pointer);
            if (edit && edit->getFieldMetaAlias() == QStringLiteral("Номенклатура"))
                goodsEdit = edit;
        }
        QVERIFY(goodsEdit);
        auto *line = qobject_cast<AdvancedLineEdit *>(goodsEdit->focusWidget());
        QVERIFY(line && guiHelper->getEditButton(line));
        QTRY_VERIFY(line->isVisible());
        zvformtest::savePng(form->getWidget(), QStringLiteral("dicttablewindow-order-line-goods"));
        // Room for some twenty letters of the goods' name.
        const int letters = line->fontMetrics().averageCharWidth() * 20;
        QVERIFY2(line->width() >= letters,
                 qPrintable(QStringLiteral("the goods' editor shows %1 px of text, %2 px wanted, column %3 px")
                                .arg(line->width())
                                .arg(letters)
                                .arg(view->columnWidth(goods))));
        // A window too narrow for spare room: the goods column keeps its
        // own width, which holds the editor's buttons beside the name.
        form->getWidget()->resize(560, 720);
        QTRY_VERIFY(view->viewport()->width() < 560);
        const int name = line->fontMetrics().horizontalAdvance(line->text()) + 2 * line->fontMetrics().averageCharWidth();
        QTRY_VERIFY2(line->width() >= name,
                     qPrintable(QStringLiteral("narrow: the goods' editor shows %1 px of text, %2 px wanted, column %3 px")
                                    .arg(line->width())
                                    .arg(name)
                                    .arg(view->columnWidth(goods))));
        lines->commitAllRows(false, false, false);
    }

    // A delete the database refuses because other records refer to the
    // record: one box says why and offers the search of the references
    // (answered "Отмена" here); no error box follows it, the record stays
    // and the list still shows it.
    void aRecordOthersReferToIsRefusedInOneBox()
    {
        const ObjectInfo organisations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        const QString referred = QStringLiteral("SELECT min(organization) FROM s_content.func_orders");
        const DBSerial id = stored(referred).toULongLong();
        QVERIFY(id != 0);
        DictTableWindow *window = openDictionary(organisations);
        QVERIFY(window);
        QVERIFY(window->selectObjectId(id));
        // The program's GUI controller answers the refusal with its box, a
        // question offering the search of the references.
        const QMetaObject::Connection explained = connect(
            objectDataHelper, &ObjectDataHelper::showErrorMessageWithFindLinks, this,
            [](const QString &, const QList<DBSerial> &) {
                systemUtils->showQuestionMessage(QStringLiteral("Удаление выбранной записи невозможно, так как на нее "
                                                                "ссылаются другие записи."),
                                                 QString(), QString(), QStringLiteral("Удаление невозможно"),
                                                 QStringList{QStringLiteral("Поиск ссылок на запись"),
                                                             QStringLiteral("Отмена")},
                                                 0, 2, true);
            },
            Qt::DirectConnection);
        const auto unexplain = qScopeGuard([explained]() { disconnect(explained); });
        messages->errors.clear();
        messages->questions.clear();
        messages->answer = 1;
        QVERIFY(!window->deleteRecords(QList<DBSerial>{id}));
        QCOMPARE(messages->questions.size(), 1);
        QVERIFY2(messages->questions.first().contains(QStringLiteral("ссылаются другие записи")),
                 qPrintable(messages->questions.first()));
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('\n'))));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE id = %1").arg(id)),
                 QStringLiteral("1"));
        QCOMPARE(window->getCurrentObjectId(), id);
        guiLogicHelper->deleteGuiLogics();
    }

    // Orders keep a commit mark: their list offers "Зафиксировать" and
    // "Отменить фиксацию" on its bar and in the table's context menu, each
    // enabled by the current order's mark, and each changes the stored
    // mark with the order kept current. A list without the mark offers
    // neither.
    void commitAndCancelCommitFromTheList()
    {
        const ObjectInfo orders = objectHelper->getObjectByAlias(
            QStringLiteral("Заказы"), ObjectInfo(QStringLiteral("function_table")),
            ObjectInfo(QStringLiteral("function_tables")));
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(orders, ObjectInfo(QStringLiteral("function_tables")),
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window);
        window->getWidget()->resize(1100, 400);
        window->getWidget()->show();
        QVERIFY(window->selectObjectId(1));
        QAction *commit = window->getAction(QStringLiteral("actionCommit"));
        QAction *cancel = window->getAction(QStringLiteral("actionCancelCommit"));
        QVERIFY(commit && cancel);
        QVERIFY(commit->isVisible() && cancel->isVisible());
        const QString mark = QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 1");
        QCOMPARE(stored(mark), QStringLiteral("t"));
        QVERIFY(!commit->isEnabled());
        QVERIFY(cancel->isEnabled());
        // The context menu of the row holds both commands.
        BaseTable *table = window->getTable();
        const QRect cell = table->view()->visualRect(table->view()->currentIndex());
        emit table->view()->customContextMenuRequested(cell.center());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(commit));
        QVERIFY(menu->actions().contains(cancel));
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttablewindow-commitmenu"));
        messages->errors.clear();
        menu->close();
        cancel->trigger();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        QCOMPARE(stored(mark), QStringLiteral("f"));
        QCOMPARE(window->getCurrentObjectId(), DBSerial(1));
        QVERIFY(commit->isEnabled());
        QVERIFY(!cancel->isEnabled());
        commit->trigger();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(joined(messages->errors)));
        QCOMPARE(stored(mark), QStringLiteral("t"));
        QVERIFY(!commit->isEnabled());
        QVERIFY(cancel->isEnabled());
        // Another user cancels the commit, or commits again, meanwhile:
        // after "Обновить" each command works on the order as it is stored
        // now (not refused as changed by another user).
        struct Step
        {
            const char *otherClient;
            QAction *command;
            const char *stored;
        };
        const Step steps[] = {{"UPDATE s_content.func_orders SET committed = false WHERE id = 1", commit, "t"},
                              {"UPDATE s_content.func_orders SET committed = false WHERE id = 1", commit, "t"},
                              {"UPDATE s_content.func_orders SET number = 'З-0001д' WHERE id = 1", cancel, "f"},
                              {"UPDATE s_content.func_orders SET committed = true WHERE id = 1", cancel, "f"}};
        for (const Step &step : steps) {
            QVERIFY(db.runSql(QString::fromUtf8(step.otherClient)));
            window->getAction(QStringLiteral("actionRefresh"))->trigger();
            QVERIFY(window->selectObjectId(1));
            QVERIFY2(step.command->isEnabled(), step.otherClient);
            step.command->trigger();
            QVERIFY2(messages->errors.isEmpty(), qPrintable(step.otherClient + QStringLiteral(": ")
                                                             + joined(messages->errors)));
            QCOMPARE(stored(mark), QString::fromLatin1(step.stored));
        }
        QCOMPARE(stored(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")),
                 QStringLiteral("З-0001д"));
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.func_orders SET committed = true, number = 'З-0001' WHERE id = 1")));
        DictTableWindow *storesWindow = openStores();
        QVERIFY(storesWindow);
        QVERIFY(!storesWindow->getAction(QStringLiteral("actionCommit"))->isVisible());
        QVERIFY(!storesWindow->getAction(QStringLiteral("actionCancelCommit"))->isVisible());
        guiLogicHelper->deleteGuiLogics();
    }

    // "Удалить" on the orders' list follows the user's rights: the
    // storekeeper (no DELETE on orders) is not offered it, the
    // administrator is.
    void deleteIsOfferedByTheRights()
    {
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::adminId); });
        const ObjectInfo orders = objectHelper->getObjectByAlias(
            QStringLiteral("Заказы"), ObjectInfo(QStringLiteral("function_table")),
            ObjectInfo(QStringLiteral("function_tables")));
        for (const quint64 user : {zvbizlogictest::storekeeperId, zvbizlogictest::adminId}) {
            zvbizlogictest::setUser(user);
            BaseGuiLogic *logic = BaseGuiLogic::executeOperation(orders, ObjectInfo(QStringLiteral("function_tables")),
                                                                 QStringLiteral("SHOW"), ObjectPropertyList());
            QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
            auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
            QVERIFY(window);
            QVERIFY(window->selectObjectId(1));
            QCOMPARE(window->getAction(QStringLiteral("actionDelete"))->isEnabled(), user == zvbizlogictest::adminId);
            QVERIFY(window->getAction(QStringLiteral("actionEdit"))->isEnabled());
            // The Delete key is the command: the storekeeper is told at once
            // which right he lacks and asked nothing; the administrator is
            // asked (and answers "Нет").
            messages->questions.clear();
            messages->errors.clear();
            messages->answer = 0;
            QTest::keyClick(window->getTable()->view(), Qt::Key_Delete);
            if (user == zvbizlogictest::adminId) {
                QCOMPARE(messages->questions.size(), 1);
                QVERIFY2(messages->questions.first().startsWith(QStringLiteral("Удалить запись")),
                         qPrintable(messages->questions.first()));
                QVERIFY(messages->errors.isEmpty());
            } else {
                QCOMPARE(messages->questions, QStringList());
                QCOMPARE(messages->errors.size(), 1);
                QVERIFY2(messages->errors.first().contains(QStringLiteral("нет права удалять записи")),
                         qPrintable(messages->errors.first()));
            }
            QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE id = 1")), QStringLiteral("1"));
            messages->answer = 1;
            guiLogicHelper->deleteGuiLogics();
        }
    }

    // Help and the link search run their procedures (here the project's
    // forms of them) from F1, the button and the slot, and nothing is
    // announced as a later feature; printing without print forms says so.
    void helpAndLinksRunTheirProcedures()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        const DBSerial id = window->getCurrentObjectId();
        window->openRecord(id, true);
        QPointer<ObjectWidget> form = recordForm(id);
        QVERIFY(form);
        BaseController *controller = nullptr;
        for (const ObjectBasePointer &object : form->getAllChildObjects()) {
            if (!controller)
                controller = qobject_cast<BaseController *>(object.data());
        }
        QVERIFY(controller);
        const struct
        {
            const char *what;
            const char *window;
            std::function<void()> run;
        } roads[] = {
            {"F1", "Справка по складу", [&] { controller->keyPressed(Qt::Key_F1, Qt::NoModifier); }},
            {"button", "Справка по складу", [&] { commandButton(form, "КнопкаСправки")->click(); }},
            {"slot", "Справка по складу", [&] { controller->showHelp(); }},
            {"links", "Ссылки на склад", [&] { controller->findLinks(id); }},
        };
        for (const auto &road : roads) {
            messages->errors.clear();
            road.run();
            QTRY_VERIFY2_WITH_TIMEOUT(shownWindow(QString::fromUtf8(road.window)), road.what, stateWait);
            QVERIFY2(messages->errors.isEmpty(), qPrintable(road.what + QStringLiteral(": ") + joined(messages->errors)));
            shownWindow(QString::fromUtf8(road.window))->close();
            QTRY_VERIFY_WITH_TIMEOUT(!shownWindow(QString::fromUtf8(road.window)), stateWait);
        }
        messages->errors.clear();
        controller->print();
        QCOMPARE(messages->errors.size(), 1);
        QVERIFY2(messages->errors.first().contains(printAnswer()), qPrintable(messages->errors.first()));
        commandButton(form, "КнопкаЗакрыть")->click();
        QVERIFY(closedSoon(form));
        guiLogicHelper->deleteGuiLogics();
    }

    // A handler of the list's start signals that deletes the whole window
    // (a flat list and a tree list): the window's own refresh ends there.
    // It went on in the deleted window (asking whether it stood in the
    // template editor, binding its table and tree) and crashed.
    void aStartHandlerDeletingTheListEndsItsRefresh_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("signal");
        for (const char *dictionary : {"Склады", "КаталогТоваров"}) {
            for (const char *signal : {"loadingStarted", "executed", "loadingFinished", "showAndRaise",
                                       "formIsReadyAndShown"})
                QTest::addRow("%s, %s", dictionary, signal) << QString::fromUtf8(dictionary) << QString::fromLatin1(signal);
        }
    }

    void aStartHandlerDeletingTheListEndsItsRefresh()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, signal);
        const ObjectInfo object = zvbizlogictest::dictionary(dictionary);
        QVERIFY(object.objectId != 0);
        BaseGuiLogic *logic = guiLogicHelper->createGuiLogic(object, tables, false);
        QVERIFY(logic);
        ObjectBaseTemplate *objectTemplate = logic->getObjectTemplate(ObjectPropertyList());
        QVERIFY(objectTemplate);
        QPointer<ObjectWidget> form =
            ObjectWidgetCreator::createObjectWidget(objectTemplate, ObjectPropertyList(), nullptr, nullptr, true);
        QVERIFY(qobject_cast<DictTableWindow *>(form.data()));
        BaseController *controller = controllerOf(form);
        QVERIFY(controller);
        FormDeleter deleter;
        deleter.form = form;
        const QByteArray signature = "2" + signal.toLatin1() + "()";
        QVERIFY(connect(controller, signature.constData(), &deleter, SLOT(deleteForm())));
        form->refreshWidget();
        QVERIFY(form.isNull());
        guiLogicHelper->deleteGuiLogics();
    }

    // The list window keeps its size and position: moved and resized,
    // closed and opened again it stands where it was left (a place within
    // the screen: one beyond it is pulled back onto it).
    void listWindowKeepsItsPlace()
    {
        DictTableWindow *window = openStores();
        QVERIFY(window);
        QWidget *top = window->getWidget()->window();
        const QRect room = top->screen()->availableGeometry();
        top->setGeometry(QRect(room.left() + 40, room.top() + 60, qMin(700, room.width() - 80),
                               qMin(430, room.height() - 100)));
        QCoreApplication::processEvents();
        const QRect left = top->geometry();
        QPointer<DictTableWindow> closing(window);
        QVERIFY(top->close());
        QCoreApplication::processEvents();
        guiLogicHelper->deleteGuiLogics();
        QCoreApplication::processEvents();
        DictTableWindow *again = openStores();
        QVERIFY(again);
        QCoreApplication::processEvents();
        QCOMPARE(again->getWidget()->window()->geometry(), left);
        guiLogicHelper->deleteGuiLogics();
    }

    // The table's delete mark: the selected records marked after the
    // question in one transaction, the same command again takes the mark
    // off, a "no" changes nothing.
    void deleteMarkOfTheSelected()
    {
        // The catalogue holds the deletion mark; its own window is the
        // groups tree's, so the table stands alone here over its rows.
        ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\"><widget class=\"baseTable\" "
            "name=\"table\"><dataSource class=\"baseDataSource\" name=\"catalogue\"/></widget></gui>");
        ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
        auto *table = qobject_cast<BaseTable *>(form);
        auto *source =
            form ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("catalogue"))) : nullptr;
        QVERIFY(table && source);
        source->setObjectInfo(zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров")));
        form->refreshObject();
        table->setDataSource(source);
        source->refresh();
        const QString marked = QStringLiteral(
            "SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM s_content.dict_catalogue "
            "WHERE id IN (6, 7, 8) AND deletion_mark");
        QVERIFY(stored(marked).isEmpty());
        const struct
        {
            int answer;
            QString after;
        } cases[] = {{0, QString()}, {1, QStringLiteral("6,7")}, {1, QString()}};
        for (const auto &c : cases) {
            selectRows(table, {6, 7});
            QCOMPARE(table->getSelectedObjectIds(), (QList<DBSerial>{6, 7}));
            messages->answer = c.answer;
            messages->questions.clear();
            table->onDeleteMark();
            QCOMPARE(messages->questions.size(), 1);
            QVERIFY(messages->questions.first().contains(QStringLiteral("(количество: 2)")));
            QCOMPARE(stored(marked), c.after);
            QVERIFY(!dbUtils->isHaveTransaction());
        }
        // Nothing selected: no question, no change.
        table->view()->clearSelection();
        messages->questions.clear();
        table->onDeleteMark();
        QVERIFY(messages->questions.isEmpty());
        messages->answer = 1;
        objectGuiHelper->deleteObject(form);
    }

    // The connection lost under an open list: a page read inside data() (as
    // a paint makes it) asks nothing and shows nothing, the cell stays
    // empty, and the list reloads after the paint, where the reconnect
    // question is asked once; answered "Да", the rows are read again on the
    // new connection. (Last: it ends every connection of the program.)
    void lostConnectionReloadsAfterThePaint()
    {
        QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) "
                                         "SELECT 'Склад ' || lpad(g::text, 4, '0') FROM generate_series(1, 450) g")));
        DictTableWindow *window = openStores();
        QVERIFY(window);
        BaseTableModel *model = window->getTable()->model();
        QVERIFY(model->rowCount() > 420);
        const QString far = stored(QStringLiteral("SELECT name FROM s_content.dict_stores ORDER BY id OFFSET 420 LIMIT 1"));
        messages->questions.clear();
        messages->errors.clear();
        messages->answer = 1;
        QVERIFY(db.runSql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()")));
        QTest::qWait(300);
        QVERIFY(!model->index(420, 0).data().isValid());
        QVERIFY(!model->index(421, 0).data().isValid());
        QVERIFY2(messages->questions.isEmpty(), qPrintable(messages->questions.join(QLatin1Char('\n'))));
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(!messages->questions.isEmpty(), stateWait);
        QVERIFY(messages->questions.first().contains(QStringLiteral("Соединение с базой данных потеряно")));
        QTRY_COMPARE_WITH_TIMEOUT(model->index(420, 0).data().toString(), far, stateWait);
        QCOMPARE(messages->questions.size(), 1);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QLatin1Char('\n'))));
        guiLogicHelper->deleteGuiLogics();
    }

private:
    static int columnOf(const BaseTableModel *model, const QString &alias)
    {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->columnAlias(c) == alias)
                return c;
        }
        return -1;
    }

    template<class T>
    static T *objectOfClass(ObjectBase *root, const char *objectClass)
    {
        for (const ObjectBasePointer &object : root->getAllChildObjects()) {
            if (object && object->getObjectClass() == QLatin1String(objectClass))
                return qobject_cast<T *>(object.data());
        }
        return nullptr;
    }

    // The record's name typed into its field editor when the form has one
    // (the user's way: the text, then leaving the field), else changed in
    // the form's data source; then the form's save.
    bool saveName(ObjectWidget *form, const QString &name)
    {
        auto *source = objectOfClass<BaseDataSource>(form, "baseDataSource");
        auto *controller = objectOfClass<BaseController>(form, "baseController");
        if (!source || !controller || !source->getObjectDataUnit())
            return false;
        QLineEdit *line = nullptr;
        for (const ObjectBasePointer &object : form->getAllChildObjects()) {
            auto *widget = qobject_cast<ObjectWidget *>(object.data());
            if (!widget || line)
                continue;
            for (FieldEditPointer pointer : widget->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QStringLiteral("Наименование"))
                    line = qobject_cast<QLineEdit *>(edit->focusWidget());
            }
        }
        relay->operations.clear();
        if (line) {
            line->setFocus();
            line->selectAll();
            line->insert(name);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(line, &out);
            zvformtest::savePng(form->getWidget(), QStringLiteral("dicttablewindow-record"));
            controller->prepareForSave();
        } else {
            FieldInfo field = source->getObjectDataUnit()->getObjectFieldInfo(QStringLiteral("Наименование"), 0);
            field.currentValue = name;
            field.currentView = name;
            source->updateField(field);
            // Forced: stand-in field frames hold no field editors to report
            // the change.
            controller->prepareForSave(true);
        }
        // The form's controller and data source found each other by the
        // connection file (their names hold no spaces): the save reached
        // the business logic.
        return messages->errors.isEmpty() && !relay->operations.isEmpty();
    }


    // The record form's command button of that name (null when the form
    // has none).
    static QAbstractButton *commandButton(ObjectWidget *form, const char *name)
    {
        auto *button = form ? qobject_cast<BaseToolButton *>(form->findObjectInChildObjects(QString::fromUtf8(name)))
                            : nullptr;
        return button ? qobject_cast<QAbstractButton *>(button->getWidget()) : nullptr;
    }

    // The line editor of the record's name.
    static QLineEdit *nameLine(ObjectWidget *form)
    {
        for (const ObjectBasePointer &object : form->getAllChildObjects()) {
            auto *widget = qobject_cast<ObjectWidget *>(object.data());
            if (!widget)
                continue;
            for (FieldEditPointer pointer : widget->getFieldEdits()) {
                auto *edit = qobject_cast<FieldEdit *>(pointer);
                if (edit && edit->getFieldMetaAlias() == QStringLiteral("Наименование"))
                    return qobject_cast<QLineEdit *>(edit->focusWidget());
            }
        }
        return nullptr;
    }

    // Types a name into the record form's name editor as the user does.
    static bool typeName(ObjectWidget *form, const QString &name)
    {
        QLineEdit *line = nameLine(form);
        if (!line)
            return false;
        line->setFocus();
        line->selectAll();
        line->insert(name);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(line, &out);
        return true;
    }

    // The form is gone or hidden (as soon as that is so, within a wait a
    // loaded machine needs).
    static bool closedSoon(const QPointer<ObjectWidget> &form)
    {
        return QTest::qWaitFor(
            [&form]() { return !form || !form->getWidget() || !form->getWidget()->window()->isVisible(); }, stateWait);
    }

    static QString joined(const QStringList &texts) { return texts.join(QLatin1Char('|')); }

    // What printing a store answers: with the report executor's plug-in in
    // the build the procedure runs and finds that stores have no print
    // forms; without it printing comes later.
    static QString printAnswer()
    {
        const bool executor = businessLogicHelper && objectHelper
                              && businessLogicHelper->findCreator(
                                  objectHelper->getObjectTypeAlias(QStringLiteral("procedure"))
                                  + QStringLiteral(".ReportExecuter"));
        return executor ? QStringLiteral("не предусмотрена возможность печати") : QStringLiteral("Печать пока недоступна");
    }

    static void select(DictTableWindow *window, const QList<DBSerial> &ids) { selectRows(window->getTable(), ids); }

    static void selectRows(BaseTable *table, const QList<DBSerial> &ids)
    {
        QTableView *view = table->view();
        view->clearSelection();
        BaseTableModel *model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!ids.contains(model->rowId(row)))
                continue;
            view->selectionModel()->select(model->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            view->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
        }
    }
};

QTEST_MAIN(TestDbDictTableWindow)
#include "tst_db_dicttablewindow.moc"
