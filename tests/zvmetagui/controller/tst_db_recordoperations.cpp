// Record operations of a data source on the demo database: what the child
// forms are asked for ("GET", "COPY" with their properties), the group
// question, the deletion and group marks written through the business
// logic, committing a record, the properties and the call back of a child
// form that edits a buffered part-table line.
#include "controllerenv.h"
#include "guirelay.h"
#include "heldchange.h"
#include "modalanswer.h"

#include "bizlogictestenv.h"
#include "containers/basebuttons.h"
#include "datasource/basedatasource.h"
#include "fieldframes/basefieldeditframe.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"
#include "advancedtreewidget.h"
#include "tree/basetreewidget.h"

#include "datahelper.h"
#include "dbutils.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "translator.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <memory>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QSignalSpy>
#include <QToolButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDatabase>
#include "objectdatatestenv.h"
#include <QtTest>

using namespace zvcontrollertest;

namespace {

// Resolves a table by its alias within a purpose and a parent purpose. The defaults fit dictionary
// tables; a function table or a part table needs both names passed, as in tableInfo("Заказы",
// "function_table", "function_tables"). Some callers test the result with isEmpty() before they
// open a form on it.
ObjectHelper::ObjectInfo tableInfo(const QString &alias, const char *purpose = "dict_table",
                                   const char *parentPurpose = "dict_tables")
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QLatin1String(purpose)),
                                          ObjectHelper::ObjectInfo(QLatin1String(parentPurpose)));
}

// Keeps the order of the list, which propertiesOfAPlainSource depends on when it compares the
// leading names. Null pointers are skipped, so the result can be shorter than the list given.
QStringList namesOf(const ObjectPropertyList &properties)
{
    QStringList names;
    for (const ObjectPropertyPointer &property : properties) {
        if (property)
            names << property->name;
    }
    return names;
}

// Gives an invalid QVariant when the list has no property of that name and also when the property
// is not an ObjectQVariantProperty, because the cast then yields null. Converted, such a value
// reads as false, 0 or an empty string, so a comparison with false does not tell a missing
// property from a false one. Where absence itself is the expectation, check isValid(), as
// groupsOfAHierarchy does for parentObjectId.
QVariant valueOf(const ObjectPropertyList &properties, const char *name)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return property ? property->value : QVariant();
}

// Presses the button of the open modal dialog that reads `text`; returns
// whether there was one.
bool pressModalButton(const QString &text)
{
    // Reads the modal window at the moment of the call, so this has to run while the dialog's own
    // event loop is running, from a callback registered with whenModal.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (QToolButton *button : modal->findChildren<QToolButton *>()) {
        // The text must match exactly, and the first matching button in the order of findChildren
        // is pressed.
        if (button->text() == text) {
            // click() runs the connected slots before it returns, and these may close the dialog.
            // The function therefore returns at once and does not go on through a list whose
            // buttons may be gone.
            button->click();
            return true;
        }
    }
    return false;
}

// Runs `act` once a modal dialog (not the wait dialog of the work) is up
// and shows the button `button` (a dialog may show before its parts are
// set up): polled, since the dialog opens after the record work of the
// call, seconds later on a loaded machine. With `dialog`, once that
// component's window is the one up. The poll ends with its context.
void whenModal(QObject *context, const QString &button, std::function<void()> act,
               const QPointer<ObjectWidget> *dialog = nullptr)
{
    // The address of the caller's QPointer is captured, not its content: the component does not
    // exist yet when the polling begins, and watchComponent fills the pointer in later. The lambda
    // looks at it anew on each poll, so the caller's variable has to live as long as the polling
    // does.
    const auto wanted = [button, dialog](QWidget *shown) {
        if (shown->inherits("WaitDialog") || !zvtest::visibleButton(shown, button))
            return false;
        // Without a component any window with the button will do. With one, three things must hold
        // in this order: the pointer is filled, the component has a widget, and that widget's
        // window is the one shown. Testing them left to right keeps a half-built component from
        // being dereferenced.
        return !dialog || (*dialog && (*dialog)->getWidget() && (*dialog)->getWidget()->window() == shown);
    };
    zvtest::whenModal<QWidget>(context, wanted, [act](QWidget *) { act(); });
}

// The object widget of the platform component `name` while it is being
// built (set once, by the first such widget).
QMetaObject::Connection watchComponent(const QString &name, QPointer<ObjectWidget> *found)
{
    // The result is written through a raw pointer, so the variable behind it must outlive the
    // connection. That is why the connection is returned: callers end it with disconnect as soon
    // as the call that opens the dialog is back. Being a QPointer, the variable goes back to null
    // when the widget is deleted.
    return QObject::connect(objectGuiHelper, &ObjectGuiHelper::createObjectStartSignal, [name, found](QObject *object) {
        auto *widget = qobject_cast<ObjectWidget *>(object);
        if (widget && !*found && widget->getObjectName() == name)
            *found = widget;
    });
}

// The parents of the catalogue records 8 and 9 as "8:3,9:3" ("-" at the top).
QString catalogueParents()
{
    // This is the text of the query, not its result; callers pass it to stored() before and after
    // a move. Joining both parents into one string lets a single comparison show that one record
    // moved and the other stayed, as in "8:4,9:3". The cast to text is needed for COALESCE to
    // accept '-' beside an id.
    return QStringLiteral("SELECT string_agg(id || ':' || COALESCE(parent_id::text, '-'), ',' ORDER BY id) FROM "
                          "s_content.dict_catalogue WHERE id IN (8, 9)");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and they share one database.
// Slots therefore add records under ids of their own, such as orders 8, 9, 10, 11 and 14, or put
// back what they changed: movingInTheDialog returns record 8 to group 3, which movingToAGroup
// expects at its start. A new slot has to keep to the same rule, or slots after it see other data.
class TestDbRecordOperations : public QObject
{
    Q_OBJECT

private:
    // Gives the slots direct SQL access beside the program's own connection functions, so that
    // results are checked in the tables and not in the program's caches. A row comes back as one
    // string with its cells joined by '|', which movingInTheDialog splits again.
    zvtest::TestDatabase m_db;
    // Records what the forms ask for: operations collects entries such as "child GET" or "GET"
    // until a slot clears it, and lastProperties holds the properties of the latest request. Slots
    // clear operations right before the step they check.
    GuiRelay *relay = nullptr;
    // Collects the error messages and the questions put to the user, and answers a question with
    // the index set in its answer member. The lists grow over the whole run, so a slot clears them
    // before the step whose messages it compares.
    zvbizlogictest::MessageRecorder *messages = nullptr;

    // Returns the first row as a string, or an empty string when the query gives no row, so an
    // empty value and a missing row look alike; use count(*) where that matters. It also serves
    // statements with RETURNING: favourites inserts three folders and gets the id of the first. A
    // plain boolean column reads as "t" or "f", whereas a boolean joined to text by || reads as
    // "true" or "false".
    QString stored(const QString &sql) { return m_db.query(sql).value(0); }

    // A form over one table, its data source loaded.
    ObjectWidget *openTable(const QString &alias, const QString &extra = QString())
    {
        // The extra text goes inside the data source element, so it has to be property markup,
        // such as showGroups or alwaysAddGroups. The controller names the same source as its main
        // one. The caller owns the form and gives it back through objectGuiHelper->deleteObject().
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseDataWindow\" name=\"Форма\">"
                           "<property name=\"mainDataSourceTemplate\"><string>Таблица</string></property>"
                           "<dataSource class=\"baseDataSource\" name=\"Таблица\">%1</dataSource>"
                           "<controller class=\"baseController\" name=\"Контроллер\">"
                           "<property name=\"mainDataSourceObjectName\"><string>Таблица</string></property>"
                           "</controller></widget>")
                .arg(extra));
        if (!form)
            return nullptr;
        // The markup names no table, so the source is told its table first; only then are the form
        // and the rows refreshed. With the order turned round, the refresh would run on a source
        // without a table.
        if (auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"))) {
            source->setObjectInfo(tableInfo(alias));
            form->refreshWidget();
            source->refresh();
            source->scroll(0, 99);
        }
        return form;
    }

    // As the program's GUI controller does, the form is given the stored
    // record after the insert (the part tables then follow their new
    // owner), until the guard returned goes.
    auto followNewOwner()
    {
        // The connection is direct, so the lambda runs inside the emission and the part tables
        // know their new owner before the save goes on to their lines. A signal with an empty
        // object info, or without a held data source among its properties, is passed over.
        const QMetaObject::Connection newOwner = connect(
            businessLogicHelper, &BusinessLogicHelper::refreshGuiLogicSignal, this,
            [](ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties) {
                const auto source = qSharedPointerObjectCast<ObjectDataSourceProperty>(
                    ObjectProperty::findInList(properties, QStringLiteral("objectDataSource")));
                if (!objectInfo.isEmpty() && source && source->heldDataSource)
                    source->heldDataSource->setNewObjectInfo(objectInfo);
            },
            Qt::DirectConnection);
        // The guard copies the connection handle and disconnects when it is destroyed. The caller
        // must keep it in a named variable for the whole time it saves; a discarded return value
        // would end the connection at once.
        return qScopeGuard([newOwner] { disconnect(newOwner); });
    }

private slots:
    void initTestCase()
    {
        // Stands first, before anything touches the database, because the steps after it depend on
        // one being there.
        ZV_REQUIRE_TEST_DB();
        QString error;
        // Starts the business logic as the administrator, which is the user the slots expect to
        // find. Slots that act as someone else switch back before they end.
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        // Cuts the connections from systemUtils to guiHelper, so that messages announced by
        // systemUtils no longer reach that helper. The slots read them from the recorder created a
        // few lines below.
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        relay = new GuiRelay();
        // The slots look at the recorded requests and play the part of the child form themselves:
        // propertiesOfAPlainSource calls refreshChildData, and bufferedChildForm calls
        // saveChildData with a record it has filled.
        relay->runChildOperations = false;
        messages = new zvbizlogictest::MessageRecorder();
        // The move and favourites dialogs are components of the platform
        // storage, read from its files.
        objectGuiHelper->setUseScriptsFromFiles(true);
        // Comes after the switch to files, because the creators are loaded from the storage chosen
        // there.
        ObjectComponentCreator::loadComponentCreators();
    }

    // Qt Test calls this even when initTestCase ended early. The two pointers are then still null,
    // which delete accepts, and dbUtils is tested before its use.
    void cleanupTestCase()
    {
        delete relay;
        delete messages;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // A plain source: the child form reports back by refreshChildData.
    void propertiesOfAPlainSource()
    {
        ObjectWidget *form = openTable(QStringLiteral("Организации"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const ObjectPropertyList properties = source->getChildOperationProperties();
        // Compares the first five names together with their order; properties that follow them are
        // left open, so adding one at the end does not break this check.
        QCOMPARE(namesOf(properties).mid(0, 5), (QStringList{"refreshReceiver", "refreshMethod", "modal",
                                                             "hasPartnership", "hasSilentPartnership"}));
        // The leading "1" is the code Qt's SLOT() macro puts before a signature. With it the text
        // can be handed to a string-based connect as it is.
        QCOMPARE(valueOf(properties, "refreshMethod").toString(), QStringLiteral("1refreshChildData(ObjectPropertyList)"));
        relay->operations.clear();
        source->edit(1);
        source->view(1);
        source->copy(1);
        // Editing and viewing ask for the same operation, so both appear as "child GET"; copying
        // is the one with an operation name of its own. The object id checked next belongs to the
        // last of the three requests.
        QCOMPARE(relay->operations, (QStringList{"child GET", "child GET", "child COPY"}));
        QCOMPARE(valueOf(relay->lastProperties, "objectId").toULongLong(), 1ULL);
        // The call back of the child form: the rows again and the signals.
        QSignalSpy childChanged(source, SIGNAL(childDataChanged(DBSerial)));
        QSignalSpy refreshData(source, SIGNAL(refreshData()));
        source->refreshChildData(ObjectPropertyList{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(1)))});
        QCOMPARE(childChanged.count(), 1);
        QCOMPARE(refreshData.count(), 1);
        objectGuiHelper->deleteObject(form);
    }

    // A hierarchical catalogue: new records and groups go into the current
    // group; a group opens with the group form; editing the current group
    // itself names no parent.
    void groupsOfAHierarchy()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"),
                                       QStringLiteral("<property name=\"showGroups\"><bool>true</bool></property>"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        // Group 3 is now the current group, and the four requests below are measured against it: a
        // new record and a new group get parent 3, record 7 gets parent 3, and group 3 itself gets
        // none.
        source->setCurrentGroupId(3);
        relay->operations.clear();
        source->add();
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        QCOMPARE(valueOf(relay->lastProperties, "parentObjectId").toULongLong(), 3ULL);
        QCOMPARE(valueOf(relay->lastProperties, "groupMark").toBool(), false);
        // lastProperties is replaced by each request, so the checks after this call describe the
        // new group and no longer the record asked for by add().
        source->addGroup();
        QCOMPARE(valueOf(relay->lastProperties, "groupMark").toBool(), true);
        QCOMPARE(valueOf(relay->lastProperties, "alternativeTemplate").toString(), QStringLiteral("ГруппаСправочника"));
        source->edit(3);
        // Absence is checked, not the value 0: were group 3 opened with itself as the parent,
        // saving it could place it inside itself.
        QVERIFY(!valueOf(relay->lastProperties, "parentObjectId").isValid());
        QCOMPARE(valueOf(relay->lastProperties, "alternativeTemplate").toString(), QStringLiteral("ГруппаСправочника"));
        source->edit(7);
        QCOMPARE(valueOf(relay->lastProperties, "parentObjectId").toULongLong(), 3ULL);
        objectGuiHelper->deleteObject(form);
    }

    // The answer column is the index of the button chosen: 0 for a group, 1 for a record, 2 for
    // cancel. On cancel the mark still comes out true, so callers of askGroupMark have to look at
    // the second result before they use the first. In the last row the answer 1 would mean a
    // record, yet the mark is true and no question is counted, which shows that alwaysAddGroups
    // decides without asking.
    void askGroupMark_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("questions");
        QTest::newRow("group") << QString() << 0 << true << true << 1;
        QTest::newRow("record") << QString() << 1 << false << true << 1;
        QTest::newRow("cancel") << QString() << 2 << true << false << 1;
        QTest::newRow("groups only")
            << QStringLiteral("<property name=\"alwaysAddGroups\"><bool>true</bool></property>") << 1 << true << true
            << 0;
    }

    void askGroupMark()
    {
        QFETCH(QString, extra);
        QFETCH(int, answer);
        QFETCH(bool, group);
        QFETCH(bool, answered);
        QFETCH(int, questions);
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"), extra);
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        messages->questions.clear();
        messages->answer = answer;
        // The start values are the opposite of what some rows expect, so a result that was not
        // written is noticed: "group" needs the mark to turn true, and "cancel" needs askResult to
        // turn false.
        bool groupMark = false;
        bool askResult = true;
        source->askGroupMark(&groupMark, &askResult);
        QCOMPARE(messages->questions.size(), questions);
        // The row with alwaysAddGroups asks nothing, and first() must not be called on an empty
        // list.
        if (questions)
            QCOMPARE(messages->questions.first(), QStringLiteral("Выберите признак группы"));
        QCOMPARE(groupMark, group);
        QCOMPARE(askResult, answered);
        objectGuiHelper->deleteObject(form);
    }

    // The deletion mark and the group mark are written through the business
    // logic; a group with children keeps its mark and the user is told.
    void marksOfARecord()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString mark = QStringLiteral("SELECT deletion_mark FROM s_content.dict_catalogue WHERE id = 6");
        // The mark is read and not assumed, so the check holds for either starting value. delMark
        // works as a switch: after one call the value differs, after the second it is back, which
        // also leaves record 6 as it was for later slots.
        const QString before = stored(mark);
        source->delMark(6);
        QVERIFY(stored(mark) != before);
        source->delMark(6);
        QCOMPARE(stored(mark), before);
        messages->errors.clear();
        // Group 3 is the parent of records 8 and 9, so it cannot become a plain record. The check
        // after the message makes sure that the refusal left is_group alone.
        source->convertType(3);
        QCOMPARE(messages->errors, QStringList{QStringLiteral("У изменяемого элемента присутствуют дочерние записи")});
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 3")), QStringLiteral("t"));
        // Record 6 has no children and switches both ways. The second call below turns it back
        // into a plain record, so the catalogue ends as it began.
        source->convertType(6);
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 6")), QStringLiteral("t"));
        source->convertType(6);
        QCOMPARE(stored(QStringLiteral("SELECT is_group FROM s_content.dict_catalogue WHERE id = 6")), QStringLiteral("f"));
        objectGuiHelper->deleteObject(form);
    }

    // Committing a record and cancelling its commit through the business
    // logic; after each the rows are read again.
    void commitAndCancel()
    {
        QString error;
        // The supplier is inserted uncommitted under an id of its own, so both directions can be
        // seen: commit turns the flag to "t", cancelCommit turns it back to "f".
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_suppliers (id, name, inn, committed) VALUES "
                                            "(801, 'Поставщик восемь', '7700000801', false)"),
                             &error),
                 qPrintable(error));
        ObjectWidget *form = openTable(QStringLiteral("Поставщики"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString committed = QStringLiteral("SELECT committed FROM s_content.dict_suppliers WHERE id = 801");
        // The spy counts over both operations, hence 1 after the commit and 2 after the
        // cancellation: one signal for each.
        QSignalSpy childChanged(source, SIGNAL(childDataChanged()));
        source->commit(801);
        QCOMPARE(stored(committed), QStringLiteral("t"));
        QCOMPARE(childChanged.count(), 1);
        source->cancelCommit(801);
        QCOMPARE(stored(committed), QStringLiteral("f"));
        QCOMPARE(childChanged.count(), 2);
        objectGuiHelper->deleteObject(form);
    }

    // Order lines in the database (no items buffer): moving a row up or
    // down writes nothing (a row's place is changed in the form's buffer
    // only, saved with the owner through the business logic); renumbering
    // them gives 1..n, and the lines' version trigger was never switched
    // off (renumbering switches the announcement off for its own
    // transaction only).
    void serialNumbersInTheDatabase()
    {
        QString error;
        // Prepares the table for the version trigger: the metadata row describes the field, the
        // column stores it, and the trigger fires for each changed line. Order 9 gets three lines
        // numbered 1, 2 and 3. The goods repeat between lines, so the lines are told apart by id
        // and not by their goods.
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                     "name_short, name_full, view_field, view_order) VALUES "
                     "(9298, 2, 1007, 21, 2, 'Версия', 'row_version', 'Версия', false, 9);"
                     "ALTER TABLE s_content.part_order_lines ADD COLUMN row_version timestamp with time zone;"
                     "CREATE TRIGGER trg_part_order_lines_version_changed AFTER INSERT OR UPDATE OR DELETE ON "
                     "s_content.part_order_lines FOR EACH ROW EXECUTE PROCEDURE s_content.tf_version_changed();"
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(9, 'З-0009', DATE '2026-03-03', 1, false);"
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(9, 1, 2, 1, 1.00), (9, 2, 3, 2, 2.00), (9, 3, 2, 3, 3.00)"),
                 &error),
                 qPrintable(error));
        // The SQL above changed the table without the program knowing. Its data units are dropped
        // and the metadata is read again before a form is opened on the table, so that the form
        // works with the field list as it is now.
        objectDataHelper->deleteObjectDataUnitsOfObject(
            tableInfo(QStringLiteral("СтрокиЗаказа"), "part_table", "part_tables"), true);
        zvbizlogictest::reloadMetadata();
        const QStringList ids = m_db.query(QStringLiteral(
            "SELECT id FROM s_content.part_order_lines WHERE link = 9 ORDER BY serialNumber"));
        QCOMPARE(ids.size(), 3);
        // Opened without useItemsBuffer, which is the difference from serialNumbersInTheBuffer:
        // here renumbering goes straight to the table.
        const OrderForm opened = openOrderForm(
            9, QStringLiteral("<property name=\"useSerialNumberColumn\"><bool>true</bool></property>"));
        ObjectWidget *form = opened.form;
        BaseDataSource *order = opened.order;
        BaseDataSource *lines = opened.lines;
        QVERIFY(form && order && lines);
        const ObjectHelper::ObjectInfo linesTable = lines->getObjectInfo();
        // The table shows the lines in the order of their numbers.
        lines->select(QStringList(), {}, QStringList{QStringLiteral("СтрокиЗаказа.ПорядковыйНомер")}, {},
                      QStringLiteral("table"));
        lines->refresh();
        QCOMPARE(lines->getRowCount(), 3);
        // Yields the ids and the numbers, both in the order of the numbers, with a slash between
        // them. Lines with the ids 21, 22 and 23 give "21,22,23/1,2,3"; swapping two of them would
        // change the left part even though the right part stayed the same.
        const QString numbering = QStringLiteral(
            "SELECT string_agg(id::text, ',' ORDER BY serialNumber) || '/' || string_agg(serialNumber::text, ',' "
            "ORDER BY serialNumber) FROM s_content.part_order_lines WHERE link = 9");
        const QString asStored = QStringLiteral("%1,%2,%3/1,2,3").arg(ids.at(0), ids.at(1), ids.at(2));
        QSignalSpy changed(lines, SIGNAL(dataChanged(bool)));
        // The flag false moves a row up and true moves it down. The last row is moved up and the
        // first one down, so both moves have a neighbour to swap with, and an unchanged table is
        // not explained by a row already standing at the edge.
        lines->moveRow(ids.at(2).toULongLong(), false);
        lines->moveRow(ids.at(0).toULongLong(), true);
        QCOMPARE(stored(numbering), asStored);
        QCOMPARE(changed.count(), 0);
        QVERIFY(lines->getItemPointersForState(int(Changed)).isEmpty());
        // A gap in the stored numbers closed by the renumbering.
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.part_order_lines SET serialNumber = 5 WHERE id = %1")
                                 .arg(ids.at(2)),
                             &error),
                 qPrintable(error));
        lines->fillSerialNumbers();
        QCOMPARE(stored(numbering), asStored);
        // In pg_trigger the value 'O' stands for a trigger that is enabled in the usual way, while
        // a disabled one shows 'D'. The query reads the state after the renumbering has ended.
        QCOMPARE(stored(QStringLiteral("SELECT tgenabled FROM pg_trigger WHERE tgname = "
                                       "'trg_part_order_lines_version_changed'")),
                 QStringLiteral("O"));
        // The second argument makes PostgreSQL return null for an unknown setting instead of
        // raising an error, and COALESCE turns that into an empty string. A setting made for one
        // transaction is gone after it, so a leftover value here would mean the announcement
        // stayed switched off.
        QCOMPARE(stored(QStringLiteral("SELECT COALESCE(current_setting('zv.skip_version_changed', true), '')")),
                 QString());
        // The renumbering has to close the transaction it worked in; one left open would hold the
        // changed lines and draw later statements into it.
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        objectGuiHelper->deleteObject(form);
    }

    // Buffered rows numbered 1, 2, 5: only the third is renumbered; a row
    // moved up swaps its number with the row above.
    void serialNumbersInTheBuffer()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(10, 'З-0010', DATE '2026-03-04', 1, false);"
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(10, 1, 2, 1, 1.00), (10, 2, 3, 2, 2.00), (10, 5, 2, 3, 3.00)"),
                 &error),
                 qPrintable(error));
        const QStringList ids = m_db.query(QStringLiteral(
            "SELECT id FROM s_content.part_order_lines WHERE link = 10 ORDER BY serialNumber"));
        const OrderForm opened = openOrderForm(
            10, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"
                               "<property name=\"useSerialNumberColumn\"><bool>true</bool></property>"));
        ObjectWidget *form = opened.form;
        BaseDataSource *order = opened.order;
        BaseDataSource *lines = opened.lines;
        QVERIFY(form && order && lines);
        const ObjectHelper::ObjectInfo linesTable = lines->getObjectInfo();
        QCOMPARE(lines->getRowCount(), 3);
        // Looks the row up by id on each call, because a move or a renumbering may give the line
        // another row index. A remembered index would then read its neighbour.
        const auto numberOf = [lines](const QString &id) {
            return lines->getItemValue(lines->getRowByItemId(id.toULongLong(), false), QStringLiteral("ПорядковыйНомер"))
                .toInt();
        };
        QSignalSpy changed(lines, SIGNAL(dataChanged(bool)));
        // The lines carry 1, 2, 5 and should carry 1, 2, 3. The first two already fit, so the
        // third is the one written and marked Changed. The state -1 of the first line means that
        // the buffer holds no change for it.
        lines->fillSerialNumbers();
        QCOMPARE(numberOf(ids.at(2)), 3);
        QCOMPARE(lines->getItemPointerState(ids.at(2).toULongLong()), int(Changed));
        QCOMPARE(lines->getItemPointerState(ids.at(0).toULongLong()), -1);
        QCOMPARE(changed.count(), 1);
        // A second run finds 1, 2, 3 and has nothing to do, so the signal count stays at 1.
        // Without this the form would be reported as changed by a renumbering that altered
        // nothing.
        lines->fillSerialNumbers();
        QCOMPARE(changed.count(), 1);
        // The second line goes up: it takes number 1 and the first line takes 2. The first line
        // was untouched until now and becomes Changed as well, because both halves of the swap
        // have to be saved.
        lines->moveRow(ids.at(1).toULongLong(), false);
        QCOMPARE(numberOf(ids.at(1)), 1);
        QCOMPARE(numberOf(ids.at(0)), 2);
        QCOMPARE(lines->getItemPointerState(ids.at(0).toULongLong()), int(Changed));
        // Nothing in the database until the form is saved.
        QCOMPARE(stored(QStringLiteral("SELECT string_agg(serialNumber::text, ',' ORDER BY id) FROM "
                                       "s_content.part_order_lines WHERE link = 10")),
                 QStringLiteral("1,2,5"));
        objectGuiHelper->deleteObject(form);
    }

    // A new buffered line takes the number after the highest one: after a
    // line in the middle went, the count of lines plus one is the number of
    // a line still there.
    void newLineAfterADeletedOneTakesAFreeNumber()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(14, 'З-0014', DATE '2026-03-08', 1, false);"
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(14, 1, 2, 1, 1.00), (14, 2, 3, 2, 2.00), (14, 3, 2, 3, 3.00)"),
                 &error),
                 qPrintable(error));
        const QStringList ids = m_db.query(QStringLiteral(
            "SELECT id FROM s_content.part_order_lines WHERE link = 14 ORDER BY serialNumber"));
        const OrderForm opened = openOrderForm(
            14, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"
                               "<property name=\"useSerialNumberColumn\"><bool>true</bool></property>"));
        QVERIFY(opened.form && opened.lines);
        BaseDataSource *lines = opened.lines;
        QCOMPARE(lines->getRowCount(), 3);
        bool deleted = false;
        // The outcome comes back through the pointer, so it starts as false and is checked before
        // the row count. The middle line is the one to delete, since that leaves a gap below the
        // highest number.
        lines->del(ids.at(1).toULongLong(), &deleted);
        QVERIFY(deleted);
        QCOMPARE(lines->getRowCount(), 2);
        QVariantMap fresh;
        // refreshNewItem fills a map with the values of a line to be added and does not add it to
        // the form: the loop below still finds two rows.
        lines->refreshNewItem(&fresh);
        // The map is loaded into an item that was first given the unit of the lines, so the number
        // can then be read by the field's alias.
        ObjectDataUnit::DataItem item;
        item.setObjectDataUnit(lines->getObjectDataUnit());
        item.fromMap(fresh, false);
        QSet<int> taken;
        for (int row = 0; row < lines->getRowCount(); ++row)
            taken << lines->getItemValue(row, QStringLiteral("ПорядковыйНомер")).toInt();
        // Two lines remain, with the numbers 1 and 3. Counting would give 2 + 1 = 3, which is
        // taken; the highest number plus one gives 4.
        QCOMPARE(taken, (QSet<int>{1, 3}));
        QCOMPARE(item.getDataField(QStringLiteral("ПорядковыйНомер")).getValue().toInt(), 4);
        objectGuiHelper->deleteObject(opened.form);
    }

    // A buffered line saved with a new quantity is published to scripts as
    // JSON whose item maps hold the fields by name, the old value and the
    // new one.
    void recordChangeAsJsonNamesTheFields()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(11, 'З-0011', DATE '2026-03-05', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(11, 1, 2, 4, 10.00)"),
                 &error),
                 qPrintable(error));
        const DBSerial lineId =
            stored(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 11")).toULongLong();
        const OrderForm opened = openOrderForm(
            11, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"));
        QVERIFY(opened.form && opened.lines);
        QCOMPARE(opened.lines->getRowCount(), 1);
        // The signal carries the JSON as a single string. The spy is set up before the save, and
        // the text is taken from the first argument of the first emission.
        QSignalSpy published(opened.lines, SIGNAL(objectItemChanged(QString)));
        // The item is filled with the changed field and nothing else. The checks on "Номенклатура"
        // below then show that the published new item also holds fields the caller did not set,
        // taken from the stored line.
        ObjectItem line;
        line.id = lineId;
        line.state = Edited;
        ObjectItem::DataField quantity;
        // Value, shown text and validity are set separately; setting the value does not replace
        // the other two calls.
        quantity.setValue(7);
        quantity.setView(QStringLiteral("7"));
        quantity.setValid(true);
        line.setDataField(QStringLiteral("Количество"), quantity);
        opened.lines->saveObjectItem(&line);
        QCOMPARE(published.count(), 1);
        const QVariantMap json = systemUtils->variantMapFromJson(published.first().first().toString());
        // The JSON holds "newDataItem" and "oldDataItem", each with a "dfmap" that leads from the
        // field name to its parts. A missing key gives an empty map here and no error, so the
        // presence of the field is checked first, with the keys found as the failure text.
        const QVariantMap newFields = json.value(QStringLiteral("newDataItem")).toMap().value(QStringLiteral("dfmap")).toMap();
        const QVariantMap oldFields = json.value(QStringLiteral("oldDataItem")).toMap().value(QStringLiteral("dfmap")).toMap();
        QVERIFY2(newFields.contains(QStringLiteral("Количество")), qPrintable(newFields.keys().join(',')));
        // "vl" the value, "v" the text shown.
        QCOMPARE(newFields.value(QStringLiteral("Количество")).toMap().value(QStringLiteral("vl")).toInt(), 7);
        QCOMPARE(oldFields.value(QStringLiteral("Количество")).toMap().value(QStringLiteral("vl")).toInt(), 4);
        QCOMPARE(newFields.value(QStringLiteral("Номенклатура")).toMap().value(QStringLiteral("vl")).toULongLong(), 2ULL);
        QCOMPARE(newFields.value(QStringLiteral("Номенклатура")).toMap().value(QStringLiteral("v")).toString(),
                 QStringLiteral("Чай чёрный"));
        objectGuiHelper->deleteObject(opened.form);
    }

    // "Копировать" on a record with part-table lines, then the copy's form
    // saved under a number of its own: the copy is stored with every line
    // its form showed (a line edited there with its new value), for lines
    // kept in the form's buffer (an order's) and for lines stored row by
    // row (a delivery's), and as a draft (no commit mark of its committed
    // source). The administrator and the storekeeper alike. A line added,
    // edited or deleted in the copy's form before its save is changed there only
    // (nothing is written by itself), and the save stores what is shown.
    void copyIsStoredWithItsLines_data()
    {
        // In the columns, editedQuantity 0 means that no line is edited, and deletedRow -1 that
        // none is deleted. The lines column is the expected result as goods:quantity pairs in the
        // order of their ids. Its number of pairs also steers the slot: three pairs tell it to add
        // a line. The number has to differ from row to row, because the stored copy is found by
        // it.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("linesTable");
        // Qt Test compares the type of each value with the type of its column, so the id is
        // written as DBSerial(1) in the rows; a plain 1 would be an int.
        QTest::addColumn<DBSerial>("sourceId");
        QTest::addColumn<bool>("buffered");
        QTest::addColumn<quint64>("user");
        QTest::addColumn<int>("editedQuantity");
        QTest::addColumn<int>("deletedRow");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("lines");
        QTest::newRow("order untouched") << "Заказы" << "function_item" << "СтрокиЗаказа" << DBSerial(1) << true
                                         << zvbizlogictest::adminId << 0 << -1 << "Z-0881" << "2:10,3:2";
        QTest::newRow("order, one line edited") << "Заказы" << "function_item" << "СтрокиЗаказа" << DBSerial(1)
                                                << true << zvbizlogictest::adminId << 7 << -1 << "Z-0882" << "2:7,3:2";
        QTest::newRow("order by the storekeeper") << "Заказы" << "function_item" << "СтрокиЗаказа" << DBSerial(1)
                                                  << true << zvbizlogictest::storekeeperId << 0 << -1 << "Z-0883"
                                                  << "2:10,3:2";
        QTest::newRow("delivery, lines row by row") << "Поставки" << "dict_item" << "СтрокиПоставки" << DBSerial(1)
                                                    << false << zvbizlogictest::adminId << 0 << -1 << "Z-0884"
                                                    << "2:50,3:5";
        QTest::newRow("order, a line deleted before the save") << "Заказы" << "function_item" << "СтрокиЗаказа"
                                                               << DBSerial(1) << true << zvbizlogictest::adminId << 0
                                                               << 0 << "Z-0885" << "3:2";
        QTest::newRow("delivery, a line deleted before the save") << "Поставки" << "dict_item" << "СтрокиПоставки"
                                                                  << DBSerial(1) << false << zvbizlogictest::adminId
                                                                  << 0 << 0 << "Z-0886" << "3:5";
        QTest::newRow("delivery, a line edited before the save") << "Поставки" << "dict_item" << "СтрокиПоставки"
                                                                 << DBSerial(1) << false << zvbizlogictest::adminId
                                                                 << 7 << -1 << "Z-0887" << "2:7,3:5";
        // The third pair, 2:9, is the added line. It repeats goods 2 of the first line on purpose
        // of the comparison: lines must not be merged by their goods, and the new one comes last
        // by id.
        QTest::newRow("delivery, a line added before the save") << "Поставки" << "dict_item" << "СтрокиПоставки"
                                                                << DBSerial(1) << false << zvbizlogictest::adminId
                                                                << 0 << -1 << "Z-0888" << "2:50,3:5,2:9";
    }

    void copyIsStoredWithItsLines()
    {
        QFETCH(QString, table);
        QFETCH(QString, purpose);
        QFETCH(QString, linesTable);
        QFETCH(DBSerial, sourceId);
        QFETCH(bool, buffered);
        QFETCH(quint64, user);
        QFETCH(int, editedQuantity);
        QFETCH(int, deletedRow);
        QFETCH(QString, number);
        QFETCH(QString, lines);
        // Orders are a function table and deliveries a dictionary, so this flag chooses the
        // purposes, the table and column names, the link type and the field that holds the number
        // throughout the slot.
        const bool isOrder = purpose == QLatin1String("function_item");
        const ObjectHelper::ObjectInfo owner =
            isOrder ? tableInfo(table, "function_table", "function_tables") : tableInfo(table);
        const ObjectHelper::ObjectInfo partTable = tableInfo(linesTable, "part_table", "part_tables");
        QVERIFY(!owner.isEmpty() && !partTable.isEmpty());
        zvbizlogictest::setUser(user);
        // A failed check leaves the slot with a return, so the administrator is restored by a
        // guard. Otherwise the slots that follow would run with the storekeeper's rights.
        const auto asAdministrator = qScopeGuard([] { zvbizlogictest::setUser(zvbizlogictest::adminId); });

        // Remembers which data units exist before the copy. The raw pointers serve for comparison
        // and are not dereferenced, so it does no harm if a unit is deleted meanwhile.
        QList<ObjectDataUnit *> before;
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits))
            before << unit.data();
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            ObjectHelper::ObjectInfo(purpose, sourceId), owner, QStringLiteral("COPY"), ObjectPropertyList());
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        ObjectHelper::ObjectInfo copy;
        // The record info of the copy is looked for among the data units. The right one is new
        // since the snapshot, carries the unique purpose "copy", and has the purpose of the record
        // itself; the last condition leaves out the unit made for the lines.
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits)) {
            if (unit && !before.contains(unit.data()) && unit->uniqueObjectInfo.objectPurpose == QLatin1String("copy")
                && unit->objectInfo.objectPurpose == purpose)
                copy = unit->objectInfo;
        }
        // An ObjectInfo that was not assigned has no purpose, so this fails when the copy prepared
        // no unit for the record.
        QVERIFY(!copy.objectPurpose.isEmpty());

        // The copy's form, as the copy's "GET" opens it: its units are the
        // ones the copy prepared (the root property "uniqueObjectInfo").
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаКопии\">"
                           "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
                           "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
                           "<dataSource class=\"baseDataSource\" name=\"Строки\">%1</dataSource>"
                           "<controller class=\"baseController\" name=\"Контроллер\">"
                           "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property>"
                           "</controller></widget>")
                .arg(buffered ? QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>")
                              : QString()));
        QVERIFY(form);
        auto *record = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        auto *rows = objectOf<BaseDataSource>(form, QStringLiteral("Строки"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(record && rows && controller);
        // Has to be on the form before refreshWidget(), since the sources then attach to the
        // prepared units of the copy. The lines name the copy as their parent, not the source
        // record, and so does their link.
        form->addProperty(ObjectPropertyPointer(
            new ObjectInfoProperty(QStringLiteral("uniqueObjectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("copy")))));
        record->setObjectInfo(copy);
        record->setParentObjectInfo(owner);
        rows->setObjectInfo(partTable);
        rows->setParentObjectInfo(copy);
        form->refreshWidget();
        rows->setLinkParams(objectHelper->getLinkField(owner, partTable).toMap(), 0,
                            isOrder ? QStringLiteral("СсылкаНаЗаказы") : QStringLiteral("СсылкаНаПоставки"));
        QCOMPARE(rows->getRowCount(), 2);
        // Counts the lines and sums the quantities over the whole table, not for one owner. A line
        // written too early shows up whatever owner it was given: an added line of 9 raises both
        // the count and the sum, and an edit changes the sum.
        const QString allLines = isOrder ? QStringLiteral("SELECT count(*) || '/' || sum(quantity) FROM s_content.part_order_lines")
                                         : QStringLiteral("SELECT count(*) || '/' || sum(quantity) FROM s_content.part_delivery_lines");
        const QString linesBefore = stored(allLines);
        if (editedQuantity != 0 && buffered) {
            // In the buffer, writing the value and marking the line are two steps. The id is taken
            // first, because the state belongs to the id and not to the row index.
            const DBSerial first = rows->getItemId(0);
            rows->setItemValue(0, QStringLiteral("Количество"), editedQuantity);
            rows->setItemPointerStateChanged(first);
        } else if (editedQuantity != 0) {
            // A grid's cell written back, as the table does it.
            ObjectItem line;
            line.id = rows->getItemId(0);
            line.state = Edited;
            ObjectItem::DataField quantity;
            quantity.setValue(editedQuantity);
            quantity.setView(QString::number(editedQuantity));
            quantity.setValid(true);
            line.setDataField(QStringLiteral("Количество"), quantity);
            rows->saveObjectItem(&line);
            // A line saved successfully gets its id in newId; 0 would mean that the change was not
            // accepted.
            QVERIFY(line.newId != 0);
        }
        // Two commas mean three expected lines, one more than the two copied, so this row of the
        // data is the one that adds a line.
        if (lines.count(QLatin1Char(',')) == 2) {
            // A line added in the grid, as the table does it.
            QVariantMap fresh;
            rows->refreshNewItem(&fresh);
            ObjectItem line;
            // The id of the new line comes from the map filled by refreshNewItem. The state Added
            // is what tells saveObjectItem to treat it as a new line and not as a change to an
            // existing one.
            line.id = fresh.value(QStringLiteral("id")).toULongLong();
            line.state = Added;
            // The reference to the goods is given as a DBSerial and the quantity as an int.
            // Together they make the pair 2:9 expected at the end.
            for (const auto &value : {qMakePair(QStringLiteral("Номенклатура"), QVariant::fromValue<DBSerial>(2)),
                                      qMakePair(QStringLiteral("Количество"), QVariant(9))}) {
                ObjectItem::DataField field;
                field.setValue(value.second);
                field.setView(value.second.toString());
                field.setValid(true);
                line.setDataField(value.first, field);
            }
            rows->saveObjectItem(&line);
            QVERIFY(line.newId != 0);
        }
        if (deletedRow >= 0) {
            bool deleted = false;
            rows->del(rows->getItemId(deletedRow), &deleted);
            QVERIFY(deleted);
        }
        // Nothing is written before the copy's save, and what the form
        // shows now is what the save stores.
        QCOMPARE(stored(allLines), linesBefore);
        rows->refresh();
        QCOMPARE(rows->getRowCount(), lines.count(QLatin1Char(',')) + 1);
        // Takes the quantity out of the first expected pair: "2:7,3:5" gives "2:7" and then 7.
        // With the first row deleted the text is "3:2" and the value 2, so the check follows
        // whichever line now stands first.
        QCOMPARE(rows->getItemValue(0, QStringLiteral("Количество")).toInt(),
                 lines.section(QLatin1Char(','), 0, 0).section(QLatin1Char(':'), 1).toInt());
        const int shown = rows->getRowCount();
        // An order is known by its number and a delivery by its name. The field info is a local
        // copy, so the change takes effect through updateField(); value and shown text are set
        // alike.
        FieldInfo numberField = record->getObjectDataUnit()->getObjectFieldInfo(
            isOrder ? QStringLiteral("Номер") : QStringLiteral("Наименование"), 0);
        numberField.currentValue = number;
        numberField.currentView = number;
        record->updateField(numberField);

        // Kept until the end of the slot, so it covers both saves. The first save gives the copy
        // its stored id, and the lines need the new owner before they are written.
        const auto newOwner = followNewOwner();
        messages->errors.clear();
        controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        const QString ownerTable = isOrder ? QStringLiteral("func_orders") : QStringLiteral("dict_deliveries");
        const QString linesOf = isOrder ? QStringLiteral("part_order_lines") : QStringLiteral("part_delivery_lines");
        const QString column = isOrder ? QStringLiteral("number") : QStringLiteral("name");
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.%1 WHERE %2 = '%3'").arg(ownerTable, column, number)),
                 QStringLiteral("1"));
        // The lines are found through the owner's number and put in the order of their ids, which
        // makes the string comparable with the lines column of the data.
        QCOMPARE(stored(QStringLiteral("SELECT string_agg(l.goods || ':' || l.quantity, ',' ORDER BY l.id) FROM "
                                       "s_content.%1 l JOIN s_content.%2 o ON o.id = l.link WHERE o.%3 = '%4'")
                            .arg(linesOf, ownerTable, column, number)),
                 lines);
        // The deliveries are not queried for a commit mark; the source order is committed, so "f"
        // here shows that the mark was not copied along.
        if (isOrder)
            QCOMPARE(stored(QStringLiteral("SELECT committed FROM s_content.func_orders WHERE number = '%1'").arg(number)),
                     QStringLiteral("f"));
        // The source keeps its own lines.
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.%1 WHERE link = %2").arg(linesOf).arg(sourceId)),
                 QStringLiteral("2"));
        // The form goes on with the stored copy: its lines shown under their
        // stored ids, and a second save stores them no second time.
        const QStringList storedIds = m_db.query(
            QStringLiteral("SELECT l.id FROM s_content.%1 l JOIN s_content.%2 o ON o.id = l.link WHERE o.%3 = '%4' "
                           "ORDER BY l.id")
                .arg(linesOf, ownerTable, column, number));
        // Reading the rows again must give the same number as before the save. More rows would
        // mean that the lines of the unsaved copy stand beside the stored ones.
        rows->refresh();
        QCOMPARE(rows->getRowCount(), shown);
        for (const QString &id : storedIds)
            QVERIFY2(rows->getRowByItemId(id.toULongLong(), false) >= 0, qPrintable(id));
        // The number is changed so that the second save has something to write, and the record is
        // then found under the new number: Z-0881 becomes Z-0881a.
        numberField.currentValue = number + QStringLiteral("a");
        numberField.currentView = numberField.currentValue.toString();
        record->updateField(numberField);
        controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        // In the pattern '%4a' the placeholder is %4 and the letter follows it. Had the second
        // save stored the lines again, the first row of the data would read 2:10,3:2,2:10,3:2
        // instead of 2:10,3:2.
        QCOMPARE(stored(QStringLiteral("SELECT string_agg(l.goods || ':' || l.quantity, ',' ORDER BY l.id) FROM "
                                       "s_content.%1 l JOIN s_content.%2 o ON o.id = l.link WHERE o.%3 = '%4a'")
                            .arg(linesOf, ownerTable, column, number)),
                 lines);
        objectGuiHelper->deleteObject(form);
    }

    // "Копировать" of the administrator by a user who may do everything with
    // "Пользователи" but holds no super role gives no one the super role:
    // the copy's save with the role line its form shows is refused whole
    // (no user, no line, no administrator flag); without the line the copy
    // is stored with no role and no password, and that user gives it no
    // password afterwards, by a meta query or by the record's writer.
    void aLimitedUsersCopyOfTheAdministratorIsNoAdministrator_data()
    {
        QTest::addColumn<bool>("buffered");
        QTest::newRow("lines stored row by row") << false;
        QTest::newRow("lines in the form's buffer") << true;
    }

    void aLimitedUsersCopyOfTheAdministratorIsNoAdministrator()
    {
        QFETCH(bool, buffered);
        // Builds the text of a SET clause from the present values, to be used as it is when
        // cleaning up. quote_nullable writes a null as the bare word NULL, so a column that was
        // empty becomes null again and not a text.
        const QString adminRow = stored(QStringLiteral(
            "SELECT 'password_hash = ' || quote_nullable(password_hash) || ', salt = ' || quote_nullable(salt) FROM "
            "s_content.dict_users WHERE id = 1"));
        QString error;
        // Gives record 1 a stored digest and salt, so there is something the copy could take over,
        // and grants role 2 the listed actions on the users' table. The INSERT takes its rows from
        // access_actions, so the ids of the actions need not be known here.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "UPDATE s_content.dict_users SET password_hash = 'stored-digest', salt = 'stored-salt' "
                                 "WHERE id = 1; INSERT INTO s_service.access_objects (id_role, id_action, nameentity, "
                                 "access) SELECT 2, a.id, 'dict_users', true FROM s_service.access_actions a WHERE "
                                 "a.abbreviation IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'VIEW', 'ADD', 'EDIT')"),
                             &error),
                 qPrintable(error));
        // The user is switched back first. The role rows go before the user rows, because they are
        // found through the login of a user who must still exist. The last statement restores the
        // digest and the salt of record 1.
        const auto cleanUp = qScopeGuard([this, adminRow] {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            m_db.runSql(QStringLiteral(
                "DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_users'; "
                "DELETE FROM s_service.access_roles_user_rel WHERE id_user IN (SELECT id FROM s_content.dict_users "
                "WHERE login = 'admin-copy'); DELETE FROM s_content.dict_users WHERE login = 'admin-copy'"));
            m_db.runSql(QStringLiteral("UPDATE s_content.dict_users SET %1 WHERE id = 1").arg(adminRow));
        });
        const ObjectHelper::ObjectInfo owner = tableInfo(QStringLiteral("Пользователи"));
        const ObjectHelper::ObjectInfo partTable =
            tableInfo(QStringLiteral("РолиПользователя"), "part_table", "part_tables");
        QVERIFY(!owner.isEmpty() && !partTable.isEmpty());
        // Lists the ids of users who have the flag or hold role 1. Comparing the list before and
        // after covers both ways of becoming an administrator, for any user and not just for the
        // copy.
        const QString admins = QStringLiteral(
            "SELECT string_agg(u.id::text, ',' ORDER BY u.id) FROM s_content.dict_users u WHERE u.is_admin OR EXISTS "
            "(SELECT 1 FROM s_service.access_roles_user_rel r WHERE r.id_user = u.id AND r.id_role = 1)");
        const QString adminsBefore = stored(admins);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);

        QList<ObjectDataUnit *> before;
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits))
            before << unit.data();
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), owner, QStringLiteral("COPY"), ObjectPropertyList());
        QVERIFY(logic);
        // Making the copy is allowed and succeeds; the refusal is expected later, when the copy is
        // saved together with its role line.
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        ObjectHelper::ObjectInfo copy;
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits)) {
            if (unit && !before.contains(unit.data()) && unit->uniqueObjectInfo.objectPurpose == QLatin1String("copy")
                && unit->objectInfo.objectPurpose == QLatin1String("dict_item"))
                copy = unit->objectInfo;
        }
        QVERIFY(!copy.objectPurpose.isEmpty());
        ObjectWidget *form = zvformtest::buildForm(
            QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаКопии\">"
                           "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
                           "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
                           "<dataSource class=\"baseDataSource\" name=\"Строки\">%1</dataSource>"
                           "<controller class=\"baseController\" name=\"Контроллер\">"
                           "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property>"
                           "</controller></widget>")
                .arg(buffered ? QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>")
                              : QString()));
        QVERIFY(form);
        // Guards are destroyed in reverse order, so the form goes before the rows are cleaned up
        // and while the limited user is still set. The connection guard declared further down ends
        // even earlier, before the form is deleted.
        const auto dropForm = qScopeGuard([form] { objectGuiHelper->deleteObject(form); });
        auto *record = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        auto *rows = objectOf<BaseDataSource>(form, QStringLiteral("Строки"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(record && rows && controller);
        form->addProperty(ObjectPropertyPointer(
            new ObjectInfoProperty(QStringLiteral("uniqueObjectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("copy")))));
        record->setObjectInfo(copy);
        record->setParentObjectInfo(owner);
        rows->setObjectInfo(partTable);
        rows->setParentObjectInfo(copy);
        form->refreshWidget();
        rows->setLinkParams(objectHelper->getLinkField(owner, partTable).toMap(), 0, QStringLiteral("СсылкаНаПользователи"));
        // The login serves as the key for the checks and for the clean-up, so changing it here
        // means changing it in those queries too.
        for (const auto &value : {qMakePair(QStringLiteral("Наименование"), QStringLiteral("Копия администратора")),
                                  qMakePair(QStringLiteral("Логин"), QStringLiteral("admin-copy"))}) {
            FieldInfo field = record->getObjectDataUnit()->getObjectFieldInfo(value.first, 0);
            field.currentValue = value.second;
            field.currentView = value.second;
            field.valid = true;
            record->updateField(field);
        }
        const auto newOwner = followNewOwner();
        messages->errors.clear();
        controller->forceSave();
        // The messages are kept at once, because the list is cleared before the second save, and
        // the table is checked first: what was stored matters more than the wording.
        const QString saved = messages->errors.join(QStringLiteral("|"));
        QCOMPARE(stored(admins), adminsBefore);
        // The role line refuses the whole save: nothing of the copy is stored.
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_users WHERE login = 'admin-copy'")),
                 QStringLiteral("0"));
        QCOMPARE(saved, QStringLiteral("У Вас нет прав на выполнение данной операции!"));
        // After the refusal the form still shows its one role line, so the user can remove it and
        // save the same form again, which is what follows.
        QCOMPARE(rows->getRowCount(), 1);
        // Without the line the copy is stored, with no role and no password.
        bool deleted = false;
        rows->del(rows->getItemId(0), &deleted);
        QVERIFY(deleted);
        messages->errors.clear();
        controller->forceSave();
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join(QStringLiteral("|"))));
        QCOMPARE(stored(admins), adminsBefore);
        const QString copyId = stored(QStringLiteral("SELECT id FROM s_content.dict_users WHERE login = 'admin-copy'"));
        QVERIFY(!copyId.isEmpty());
        // Counts the copy if both columns are null or empty, since coalesce treats the two alike.
        // The result "1" therefore means that the user exists and has neither a digest nor a salt.
        const QString noSecret = QStringLiteral("SELECT count(*) FROM s_content.dict_users WHERE id = %1 AND "
                                                "coalesce(password_hash, '') = '' AND coalesce(salt, '') = ''")
                                     .arg(copyId);
        QCOMPARE(stored(noSecret), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = %1").arg(copyId)),
                 QStringLiteral("0"));
        // No password of his for the stored copy, by a meta query or by the
        // record's writer.
        const QueryExecutor::QueryResult set = queryExecutor->execQuery(
            QStringLiteral("UPDATE Пользователи SET Пароль = 'digest', Соль = 'salt' WHERE Код = %1").arg(copyId),
            QueryExecutor::QueryParams(1, 1), false, QueryBindValueList(), QueryBindValueList(), false, false,
            DBUtils::defaultConnectionName);
        QVERIFY(!set.result);
        // The second attempt bypasses the form's save and hands the field straight to
        // updateObject. Its result reports failure by the text "FAIL", and no exception is
        // expected.
        FieldInfo password = record->getObjectDataUnit()->getObjectFieldInfo(QStringLiteral("Пароль"), 0);
        password.currentValue = QStringLiteral("digest");
        password.currentView = QStringLiteral("digest");
        QCOMPARE(objectDataHelper->updateObject(record->getObjectDataUnit()->getDataPurpose(), copyId.toULongLong(),
                                                {password}, false)
                     .result,
                 QStringLiteral("FAIL"));
        QCOMPARE(stored(noSecret), QStringLiteral("1"));
    }

    // Favourites: the first call writes one row for the current user and
    // opens the favourites dialog of the platform storage, in which the
    // name is changed and a folder chosen; the second call finds the row
    // and writes none (the dialog cancelled); the third removes it.
    void favourites()
    {
        ObjectWidget *form = openTable(QStringLiteral("Организации"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString count = QStringLiteral(
            "SELECT count(*) FROM s_content.dict_favorites WHERE object_alias = 'Организации' AND user_id = %1")
                                  .arg(zvbizlogictest::adminId);
        QCOMPARE(stored(count), QStringLiteral("0"));
        // Two folders of the user and one of another user, which is not offered.
        const QString folder = stored(QStringLiteral(
            "INSERT INTO s_content.dict_favorites (name, user_id, is_group) VALUES ('Справочники', %1, true), "
            "('Документы', %1, true), ('Чужая папка', %1 + 1, true) RETURNING id").arg(zvbizlogictest::adminId));
        QVERIFY(!folder.isEmpty());
        QSignalSpy features(source, SIGNAL(featureChanged(QString,bool)));
        messages->errors.clear();
        QStringList details;
        // Collects the detail text of messages as they are emitted, for use in the failure text
        // below; it takes no part in the comparisons.
        const QMetaObject::Connection detailWatch = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&details](QString, QString, QString detail, QString, int, int) { details << detail; }, Qt::DirectConnection);

        QPointer<ObjectWidget> dialog;
        // Connected before addToFavorites(), because the component is built during that call.
        QMetaObject::Connection watch = watchComponent(QStringLiteral("ДиалогДобавленияВИзбранное"), &dialog);
        QString offeredName;
        QStringList offeredFolders;
        bool saved = false;
        QObject answering;
        // Registered before the call that opens the dialog, since that call does not return until
        // the dialog is closed. The lambda captures the local variables by reference, which is
        // sound because they live until the end of the slot.
        whenModal(&answering, QStringLiteral("Сохранить"), [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            auto *name = qobject_cast<BaseFieldEditFrame *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseFieldEditFrame"), QStringLiteral("НаименованиеИзбранного")));
            auto *folders = qobject_cast<BaseFieldEditFrame *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseFieldEditFrame"), QStringLiteral("ПапкаИзбранного")));
            if (!name || !folders)
                return;
            offeredName = name->getValue(QStringLiteral("fieldEditCurrentValue"), QString()).toString();
            // The items are one string with ';' between them, each in the form id#name.
            offeredFolders =
                folders->getValue(QStringLiteral("fieldEditItems"), QString()).toString().split(QLatin1Char(';'));
            name->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), QStringLiteral("Мои организации"));
            // The folder field keeps the id and the shown name apart, so both are set, as a choice
            // by the user would do.
            folders->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), folder);
            folders->setValue(QStringLiteral("fieldEditCurrentView"), QString(), QStringLiteral("Справочники"));
            zvformtest::savePng(modal, QStringLiteral("recordoperations-favourites-dialog"));
            saved = pressModalButton(QStringLiteral("Сохранить"));
        }, &dialog);
        source->addToFavorites();
        disconnect(watch);
        disconnect(detailWatch);
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|") + details.join("|")));
        QVERIFY(saved);
        QCOMPARE(offeredName, QStringLiteral("Организации"));
        qDebug() << "FOLDERS" << offeredFolders;
        // The entry for no folder comes first with the id 0, followed by the user's folders by
        // name: "Документы" stands before "Справочники" although its id is higher. The folder of
        // the other user is missing, which is the point of having inserted it.
        QCOMPARE(offeredFolders, (QStringList{QStringLiteral("0#(без папки)"), QString::number(folder.toULongLong() + 1)
                                                  + QStringLiteral("#Документы"),
                                              folder + QStringLiteral("#Справочники")}));
        QCOMPARE(stored(count), QStringLiteral("1"));
        // Name, folder and purpose are read as one string, which shows that the dialog's answer
        // went into the row the first insert had made.
        QCOMPARE(stored(QStringLiteral("SELECT name || ':' || parent_id || ':' || object_purpose FROM "
                                       "s_content.dict_favorites WHERE object_alias = 'Организации'")),
                 QStringLiteral("Мои организации:%1:dict_table").arg(folder));
        // The insert and the dialog's answer both report the mark.
        QCOMPARE(features.count(), 2);
        QCOMPARE(features.at(0).at(0).toString(), QStringLiteral("isFavorites"));
        QCOMPARE(features.at(1), (QList<QVariant>{QStringLiteral("isFavorites"), true}));

        // Again: the row is found, none written; the dialog cancelled.
        bool cancelled = false;
        // No component is given this time, as the watch has ended; the visible button "Отмена" is
        // enough to know the dialog.
        whenModal(&answering, QStringLiteral("Отмена"),
                  [&]() { cancelled = pressModalButton(QStringLiteral("Отмена")); });
        source->addToFavorites();
        QVERIFY(cancelled);
        QCOMPARE(stored(count), QStringLiteral("1"));
        // Finding the row and cancelling reports nothing, so the count stays at the two signals of
        // the first call.
        QCOMPARE(features.count(), 2);
        QCOMPARE(stored(QStringLiteral("SELECT name FROM s_content.dict_favorites WHERE object_alias = 'Организации'")),
                 QStringLiteral("Мои организации"));

        // Removed from the favourites in the dialog.
        bool removed = false;
        whenModal(&answering, QStringLiteral("Удалить из избранного"),
                  [&]() { removed = pressModalButton(QStringLiteral("Удалить из избранного")); });
        source->addToFavorites();
        QVERIFY(removed);
        QCOMPARE(stored(count), QStringLiteral("0"));
        QCOMPARE(features.last(), (QList<QVariant>{QStringLiteral("isFavorites"), false}));
        // Removes the folders of both users, so the next slot starts without any.
        m_db.query(QStringLiteral("DELETE FROM s_content.dict_favorites WHERE is_group"));
        objectGuiHelper->deleteObject(form);
    }

    // A session without an application user keeps its favourites without
    // a user: the dialog finds the row the data source wrote and saves the
    // name into it, and removes it again. (The session's rights are a
    // super role's, given to "no user" here: the favourites' writes pass
    // the rights like every write.)
    void favouritesWithoutAnApplicationUser()
    {
        QString error;
        // The row with id 0 stands for a session without a user, and it is given one of the roles
        // marked as super role, whichever the query finds first.
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_users (id, login) VALUES (0, 'zv_no_user'); "
                                            "INSERT INTO s_service.access_roles_user_rel (id_user, id_role) "
                                            "SELECT 0, id FROM s_service.access_role WHERE super_role LIMIT 1"),
                             &error),
                 qPrintable(error));
        // The user is copied before the change, and the copy is put back at the end of the slot.
        // The second copy differs from it in the id alone.
        const UserInfo user = globalProjectSettings.getUser();
        UserInfo nobody = user;
        nobody.id = 0;
        globalProjectSettings.setUser(nobody);
        // The session's access is read for it, as the login does.
        objectTranslator->setAccessOn();
        ObjectWidget *form = openTable(QStringLiteral("Организации"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        // Gives the count and the name in one string. max() over no rows is null, and joining a
        // null would make the whole string null, so coalesce turns it into an empty text: "0:" for
        // no row, "1:Без пользователя" for the saved one. The condition IS NULL shows that the row
        // is stored without a user and not under the id 0.
        const QString row = QStringLiteral(
            "SELECT count(*) || ':' || coalesce(max(name), '') FROM s_content.dict_favorites "
            "WHERE object_alias = 'Организации' AND user_id IS NULL");
        QCOMPARE(stored(row), QStringLiteral("0:"));
        messages->errors.clear();
        QPointer<ObjectWidget> dialog;
        QMetaObject::Connection watch = watchComponent(QStringLiteral("ДиалогДобавленияВИзбранное"), &dialog);
        bool saved = false;
        QObject answering;
        whenModal(&answering, QStringLiteral("Сохранить"), [&]() {
            auto *name = qobject_cast<BaseFieldEditFrame *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseFieldEditFrame"), QStringLiteral("НаименованиеИзбранного")));
            if (!name)
                return;
            name->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), QStringLiteral("Без пользователя"));
            saved = pressModalButton(QStringLiteral("Сохранить"));
        }, &dialog);
        source->addToFavorites();
        disconnect(watch);
        QVERIFY2(saved, qPrintable(messages->errors.join("|")));
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        QCOMPARE(stored(row), QStringLiteral("1:Без пользователя"));
        bool removed = false;
        whenModal(&answering, QStringLiteral("Удалить из избранного"),
                  [&]() { removed = pressModalButton(QStringLiteral("Удалить из избранного")); });
        source->addToFavorites();
        QVERIFY(removed);
        QCOMPARE(stored(row), QStringLiteral("0:"));
        objectGuiHelper->deleteObject(form);
        // The user is set first and the access read afterwards, since the access is read for the
        // user then in force. The row with the id 0 is removed last, once the session no longer
        // uses it.
        globalProjectSettings.setUser(user);
        objectTranslator->setAccessOn();
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_users WHERE id = 0"), &error));
    }

    // The move dialog of the platform storage: a form script offers the
    // catalogue's groups and records, the user drags a record into another
    // group, and the rows the dialog answers with are written by the script.
    void movingInTheDialog()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString parents = catalogueParents();
        QCOMPARE(stored(parents), QStringLiteral("8:3,9:3"));
        // Keeps the group of each record as it was offered, by id and as text. The handler for the
        // answer compares with it to find out what was moved.
        QMap<QString, QString> before;
        connect(source, &BaseDataSource::requestColumnsAndRowsForMove, this, [&](QObject *object) {
            auto *data = qobject_cast<ColumnsAndRows *>(object);
            if (!data)
                return;
            data->addColumn(QVariantMap{{"name", "Наименование"}, {"caption", "Наименование"}});
            // Groups come before records, and within them the top level comes first, because a
            // missing parent counts as 0. The limit on the id leaves the 15 records that the
            // dialog is expected to show.
            const QStringList rows = m_db.query(QStringLiteral(
                "SELECT id, COALESCE(parent_id::text, ''), is_group, name FROM s_content.dict_catalogue "
                "WHERE id <= 15 ORDER BY is_group DESC, COALESCE(parent_id, 0), id"));
            for (const QString &row : rows) {
                const QStringList cells = row.split(QLatin1Char('|'));
                before.insert(cells.at(0), cells.at(1));
                // A row is named by its record id, and its group is the name of the row above it,
                // so both have to be built from the same text. For a record at the top the group
                // is an empty string.
                data->addRow(QVariantMap{{"name", cells.at(0)},
                                         {"id", cells.at(0).toULongLong()},
                                         {"group", cells.at(1)},
                                         {"isGroup", cells.at(2) == QLatin1String("t")},
                                         {"columns", QVariantList{QVariantMap{{"caption", cells.at(3)}}}}});
            }
            data->setIsFilled(true);
        });
        QStringList written;
        connect(source, &BaseDataSource::moveColumnsAndRows, this, [&](QObject *object) {
            auto *data = qobject_cast<ColumnsAndRows *>(object);
            if (!data)
                return;
            for (const QVariant &value : data->rows) {
                const QVariantMap row = value.toMap();
                const QString id = row.value("name").toString();
                const QString group = row.value("group").toString();
                // The dialog hands back the complete list, so unchanged rows are sorted out here.
                // For record 8 the group was "3" and is now "4", which gives one move and the
                // entry "8:4". An empty group converts to 0, which moveToGroup takes as the top
                // level.
                if (before.contains(id) && before.value(id) != group) {
                    source->moveToGroup(id.toULongLong(), group.toULongLong());
                    written << id + QLatin1Char(':') + group;
                }
            }
            data->setIsFilled(true);
        });
        QPointer<ObjectWidget> dialog;
        QMetaObject::Connection watch = watchComponent(QStringLiteral("ОкноПеремещенияЗаписей"), &dialog);
        bool moved = false;
        bool treeFound = false;
        int shown = 0;
        QObject answering;
        whenModal(&answering, QStringLiteral("Переместить"), [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            auto *tree = qobject_cast<BaseTreeWidget *>(objectGuiHelper->getObjectWidgetByName(
                dialog, QStringLiteral("baseTreeWidget"), QStringLiteral("ДеревоЗаписей")));
            treeFound = tree != nullptr;
            // What a drag does: record 8 ("Кофе в зёрнах") into group 4.
            QTreeWidgetItem *coffee = nullptr;
            QTreeWidgetItem *sweets = nullptr;
            // The items are found by the record id stored in the first column, not by their
            // captions.
            for (QTreeWidgetItemIterator it(tree ? tree->tree() : nullptr); tree && *it; ++it) {
                const DBSerial id = (*it)->data(0, BaseTreeWidget::ItemIdRole).toULongLong();
                if (id == 8)
                    coffee = *it;
                else if (id == 4)
                    sweets = *it;
            }
            shown = tree ? tree->getRowsFromTree().size() : 0;
            // If an item is missing, the dialog is cancelled so that the waiting call returns; the
            // checks after it then report the failure. The parent is tested because the record is
            // taken out of it next.
            if (!coffee || !sweets || !coffee->parent()) {
                pressModalButton(QStringLiteral("Отмена"));
                return;
            }
            // An item can have one parent at a time, and addChild() ignores an item that still has
            // one, so it is removed from the old group first.
            coffee->parent()->removeChild(coffee);
            sweets->addChild(coffee);
            zvformtest::savePng(modal, QStringLiteral("recordoperations-move-dialog"));
            moved = pressModalButton(QStringLiteral("Переместить"));
        }, &dialog);
        source->moveRecords();
        disconnect(watch);
        QVERIFY(treeFound);
        // Counted before the record was dragged, and equal to the number of rows given to the
        // dialog: groups and records both appear.
        QCOMPARE(shown, 15);
        QVERIFY(moved);
        QCOMPARE(written, QStringList{QStringLiteral("8:4")});
        QCOMPARE(stored(parents), QStringLiteral("8:4,9:3"));

        // Cancelled: nothing is written.
        written.clear();
        bool cancelled = false;
        whenModal(&answering, QStringLiteral("Отмена"),
                  [&]() { cancelled = pressModalButton(QStringLiteral("Отмена")); });
        source->moveRecords();
        QVERIFY(cancelled);
        QVERIFY(written.isEmpty());
        // Puts record 8 back into group 3, since the next slot starts from "8:3,9:3".
        source->moveToGroup(8, 3);
        QCOMPARE(stored(parents), QStringLiteral("8:3,9:3"));
        objectGuiHelper->deleteObject(form);
    }

    // Two records moved into another group through the business logic; an
    // empty list moves nothing; group 0 is the top level.
    void movingToAGroup()
    {
        ObjectWidget *form = openTable(QStringLiteral("КаталогТоваров"));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        QVERIFY(source);
        const QString parents = catalogueParents();
        QCOMPARE(stored(parents), QStringLiteral("8:3,9:3"));
        // Counts how often the tree is asked to be read again. Two records moved in one call give
        // one signal, and the empty list below adds none.
        QSignalSpy moved(source, SIGNAL(refreshedAllTree(DBSerial,int)));
        source->moveItemsToGroup(QList<DBSerial>{8, 9}, 4);
        QCOMPARE(stored(parents), QStringLiteral("8:4,9:4"));
        QCOMPARE(moved.count(), 1);
        source->moveItemsToGroup(QList<DBSerial>(), 3);
        QCOMPARE(moved.count(), 1);
        // Group 0 is stored as a null parent, which the query shows as "-".
        source->moveToGroup(9, 0);
        QCOMPARE(stored(parents), QStringLiteral("8:4,9:-"));
        source->moveItemsToGroup(QList<DBSerial>{8, 9}, 3);
        QCOMPARE(stored(parents), QStringLiteral("8:3,9:3"));
        // Choosing the group: the dictionary's form is asked for without the
        // moving record and what lies below it.
        relay->operations.clear();
        // With a single argument the method moves nothing yet: it asks for the form in which the
        // group is chosen, so the request is checked and not the table.
        source->moveToGroup(3);
        QCOMPARE(relay->operations, QStringList{QStringLiteral("GET")});
        QCOMPARE(valueOf(relay->lastProperties, "movingObjectId").toULongLong(), 3ULL);
        // The condition names a parameter, and the property of the same name checked above
        // supplies its value, so the two have to stay in step. contains() leaves room for other
        // conditions in the list.
        QVERIFY(valueOf(relay->lastProperties, "additionalWhereConditions")
                    .toStringList()
                    .contains(QStringLiteral("NOT КаталогТоваров.Код ВИЕРАРХИИ(:movingObjectId)")));
        objectGuiHelper->deleteObject(form);
    }

    // The orders' commit register: one button under the registers button,
    // made once; pressing it opens the register filtered to the order.
    void commitRegisters()
    {
        // The tool button has to bear this name, because the controller gets no reference to it:
        // fillCommitRegisters() puts the menu on the button found here by the same name.
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"Форма\">"
            "<property name=\"mainDataSourceTemplate\"><string>Таблица</string></property>"
            "<widget class=\"baseToolButton\" name=\"КнопкаРегистровФиксации\">"
            "<property name=\"buttonText\"><string>Регистры</string></property></widget>"
            "<dataSource class=\"baseDataSource\" name=\"Таблица\"/>"
            "<controller class=\"baseController\" name=\"Контроллер\">"
            "<property name=\"mainDataSourceObjectName\"><string>Таблица</string></property></controller>"
            "</widget>"));
        QVERIFY(form);
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Таблица"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(source && controller);
        source->setObjectInfo(tableInfo(QStringLiteral("Заказы"), "function_table", "function_tables"));
        form->refreshWidget();
        source->refresh();
        source->scroll(0, 99);
        // Called twice to show that a repeated filling does not double the entries: the menu must
        // hold one action afterwards.
        controller->fillCommitRegisters();
        controller->fillCommitRegisters();
        auto *registers = objectOf<BaseToolButton>(form, QStringLiteral("КнопкаРегистровФиксации"));
        QVERIFY(registers);
        auto *registersButton = qobject_cast<QToolButton *>(registers->getWidget());
        QVERIFY(registersButton && registersButton->menu());
        QCOMPARE(registersButton->menu()->actions().size(), 1);
        QCOMPARE(registersButton->menu()->actions().first()->text(), QStringLiteral("Остатки товаров"));
        relay->operations.clear();
        // The id is taken from the first row shown and not assumed. For a first order with the id
        // 1 the filter would read "ОстаткиТоваров.Регистратор = 1::СсылкаНаЗаказы".
        const DBSerial first = source->getItemId(0);
        registersButton->menu()->actions().first()->trigger();
        QCOMPARE(relay->operations, QStringList{QStringLiteral("GET")});
        QCOMPARE(valueOf(relay->lastProperties, "additionalWhereConditions").toStringList(),
                 QStringList{QStringLiteral("ОстаткиТоваров.Регистратор = %1::СсылкаНаЗаказы").arg(first)});
        // Called directly, not from a button: nothing.
        relay->operations.clear();
        controller->showCommitRegister();
        QVERIFY(relay->operations.isEmpty());
        objectGuiHelper->deleteObject(form);
    }

    // An archived catalogue record: archiving it again is refused, taking it
    // out of the archive clears the flag and the end date in the database.
    void archiveAndRestore()
    {
        QString error;
        // Adds the archive flag and the end date to the metadata and to the table, then archives
        // record 13 in the database itself, so that the first call already meets an archived
        // record.
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                     "name_short, name_full, view_field, view_order) VALUES "
                     "(9296, 2, 1065, 18, 1, 'ПризнакАрхивнойЗаписи', 'archived', 'Архивная', false, 10), "
                     "(9297, 2, 1065, 21, 1, 'ДатаПрекращенияДействия', 'valid_until', 'Действует до', false, 11);"
                     "ALTER TABLE s_content.dict_catalogue ADD COLUMN archived boolean DEFAULT false, "
                     "ADD COLUMN valid_until timestamp with time zone;"
                     "UPDATE s_content.dict_catalogue SET archived = true, valid_until = now() WHERE id = 13;"),
                 &error),
                 qPrintable(error));
        objectDataHelper->deleteObjectDataUnitsOfObject(tableInfo(QStringLiteral("КаталогТоваров")), true);
        zvbizlogictest::reloadMetadata();
        ObjectWidget *form = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"Форма\">"
            "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
            "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
            "<controller class=\"baseController\" name=\"Контроллер\">"
            "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
            "</widget>"));
        QVERIFY(form);
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        QVERIFY(source && controller);
        source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 13));
        source->setParentObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        form->refreshWidget();
        // Joins the flag and the question whether the end date is empty: "true:false" is an
        // archived record with a date, "false:true" a restored one without. One comparison thus
        // covers both columns.
        const QString state = QStringLiteral(
            "SELECT archived || ':' || (valid_until IS NULL) FROM s_content.dict_catalogue WHERE id = 13");
        QCOMPARE(stored(state), QStringLiteral("true:false"));
        messages->errors.clear();
        controller->showInArchive();
        QCOMPARE(messages->errors, QStringList{QStringLiteral("Выбранная запись является архивной.")});
        messages->errors.clear();
        // Another user renames the record and has not committed yet when
        // this one restores it: the restore waits for the rename and keeps
        // it (it wrote the whole record as read before, the rename lost).
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 13");
        {
            zvtest::HeldChange other(
                m_db, {QStringLiteral("UPDATE s_content.dict_catalogue SET name = 'Переименована другим' WHERE id = 13")});
            QVERIFY2(other.start(), qPrintable(other.error()));
            controller->showRestore();
            QVERIFY2(other.finish(), qPrintable(other.error()));
        }
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join("|")));
        QCOMPARE(stored(state), QStringLiteral("false:true"));
        // Both changes have to be there at the end: the cleared flag of this user and the new name
        // of the other. Checking the flag alone would not show a rename that was overwritten.
        QCOMPARE(stored(name), QStringLiteral("Переименована другим"));
        controller->showRestore();
        QCOMPARE(messages->errors, QStringList{QStringLiteral("Выбранная запись не является архивной.")});
        // The demo brings none of the successor windows: each names what is
        // missing.
        messages->errors.clear();
        // The expected messages follow the order of these four calls, so the calls and the list
        // have to be changed together.
        controller->showInArchive();
        controller->showInheritanceList();
        controller->showInheritanceHistory();
        controller->showAssignment();
        QCOMPARE(messages->errors,
                 (QStringList{
                     QStringLiteral("Окно не может быть открыто: в хранилище проекта нет компонента "
                                    "«positionInheritanceArchive»."),
                     QStringLiteral("Окно не может быть открыто: в хранилище проекта нет компонента "
                                    "«positionInheritanceList»."),
                     QStringLiteral("Окно не может быть открыто: в хранилище проекта нет компонента "
                                    "«positionInheritanceGraph»."),
                     QStringLiteral("Окно не может быть открыто: в хранилище проекта нет компонента "
                                    "«positionInheritanceAssignment».")}));
        objectGuiHelper->deleteObject(form);
        // A record not saved yet has no UUID: each of the five asks for the
        // save first and looks nothing else up.
        ObjectWidget *unsaved = zvformtest::buildForm(QStringLiteral(
            "<widget class=\"baseDataWindow\" name=\"Форма\">"
            "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
            "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
            "<controller class=\"baseController\" name=\"Контроллер\">"
            "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
            "</widget>"));
        QVERIFY(unsaved);
        auto *newSource = objectOf<BaseDataSource>(unsaved, QStringLiteral("Элемент"));
        auto *newController = objectOf<BaseController>(unsaved, QStringLiteral("Контроллер"));
        QVERIFY(newSource && newController);
        // The id 0 marks a record that has not been stored; the table is still given as the
        // parent.
        newSource->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 0));
        newSource->setParentObjectInfo(tableInfo(QStringLiteral("КаталогТоваров")));
        unsaved->refreshWidget();
        messages->errors.clear();
        newController->showInArchive();
        newController->showRestore();
        newController->showInheritanceList();
        newController->showInheritanceHistory();
        newController->showAssignment();
        const QString saveFirst = QStringLiteral("Необходимо сохранить запись");
        // Five equal messages for five calls: none of them falls silent, and none adds a second
        // message after the first.
        QCOMPARE(messages->errors, (QStringList{saveFirst, saveFirst, saveFirst, saveFirst, saveFirst}));
        objectGuiHelper->deleteObject(unsaved);
    }

    // A buffered part table: the child form gets a copy of the line in a
    // unit of its own and reports back by saveChildData, which takes the
    // child's values into the buffer and marks the form changed.
    void bufferedChildForm()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                     "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
                     "(8, 'З-0008', DATE '2026-03-02', 1, false); "
                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
                     "(8, 1, 2, 4, 10.00)"),
                 &error),
                 qPrintable(error));
        const DBSerial lineId =
            stored(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 8")).toULongLong();
        const OrderForm opened = openOrderForm(
            8, QStringLiteral("<property name=\"useItemsBuffer\"><bool>true</bool></property>"));
        ObjectWidget *form = opened.form;
        BaseDataSource *order = opened.order;
        BaseDataSource *lines = opened.lines;
        QVERIFY(form && order && lines);
        const ObjectHelper::ObjectInfo linesTable = lines->getObjectInfo();
        QCOMPARE(lines->getRowCount(), 1);

        // The line is opened for editing, and what the child form would receive is read from the
        // relay: the mark "buffered", the method to call back, and the unique info under which the
        // copy of the line is kept.
        relay->operations.clear();
        lines->edit(lineId);
        QCOMPARE(relay->operations, QStringList{QStringLiteral("child GET")});
        const ObjectPropertyList properties = relay->lastProperties;
        QVERIFY(valueOf(properties, "buffered").toBool());
        QCOMPARE(valueOf(properties, "refreshMethod").toString(), QStringLiteral("1saveChildData(ObjectPropertyList)"));
        const auto unique = qSharedPointerObjectCast<ObjectInfoProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("uniqueObjectInfo")));
        QVERIFY(unique);
        QCOMPARE(unique->objectInfo.objectPurpose, QStringLiteral("buffer"));
        // The copy the child form works on holds the line's values.
        const ObjectHelper::ObjectInfo lineRecord(objectHelper->getTableItemPurpose(linesTable), lineId, 0, QVariantMap());
        ObjectDataUnit *copy = objectDataHelper->getContentDataUnit(lineRecord, linesTable, unique->objectInfo);
        QVERIFY(copy);
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Количество"), 0).toInt(), 4);

        // The child form saved: its record (a unit of its own) comes back.
        const ObjectHelper::ObjectInfo childRecord(objectHelper->getTableItemPurpose(linesTable), lineId, 0,
                                                   QVariantMap{{QStringLiteral("uuid"), QStringLiteral("child-8")}});
        ObjectDataUnit *child = objectDataHelper->getContentDataUnit(childRecord, linesTable, ObjectHelper::ObjectInfo());
        QVERIFY(child);
        child->refresh(false);
        // The unit needs a row before values can be written into row 0. It then takes over the
        // fields of the copy, and the quantity is changed last, from 4 to 9, so that the copied
        // value does not overwrite it.
        child->setDataItemsCount(1, true);
        for (FieldInfo field : copy->getObjectFieldsWithValues(0))
            child->setObjectFieldInfo(field, 0, false);
        child->setObjectFieldValue(QStringLiteral("Количество"), 9, 0, false);
        // Checked right before the call back, so that the changed mark found afterwards can be put
        // down to saveChildData.
        QVERIFY(!lines->getDataChanged());
        // The object id names the line to be replaced, while the two infos lead to the unit that
        // holds the child's values. Without them the values could not be found, as they are not
        // passed themselves.
        lines->saveChildData(ObjectPropertyList{
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(lineId))),
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), childRecord)),
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), linesTable))});
        QCOMPARE(lines->getItemValue(lines->getRowByItemId(lineId, false), QStringLiteral("Количество")).toInt(), 9);
        // A line taken over from a child form gets the state Edited, whereas renumbering and
        // moving leave the state Changed.
        QCOMPARE(lines->getItemPointerState(lineId), int(Edited));
        QVERIFY(lines->getDataChanged());
        // Nothing reached the database yet.
        QCOMPARE(stored(QStringLiteral("SELECT quantity FROM s_content.part_order_lines WHERE link = 8")),
                 QStringLiteral("4"));
        objectGuiHelper->deleteObject(form);
    }
};

// Creates the application object and runs the slots. The include after it is needed because a
// class with Q_OBJECT is declared in a .cpp, so its generated code has to be compiled together
// with it.
QTEST_MAIN(TestDbRecordOperations)
#include "tst_db_recordoperations.moc"
