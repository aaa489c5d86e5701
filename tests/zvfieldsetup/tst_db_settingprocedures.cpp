// The displayed-fields procedure "displayedTableFields" and the sort
// procedure "sortTable" as a table runs them, on the demo database: the
// plug-ins from the build's storage, their dialogs from the storage's
// components. A dialog opened over the dialog of another table saves for
// its own table and refreshes that table alone, closes itself, and leaves
// the first dialog open; a displayed-fields save without a ticked column
// stores nothing and keeps the dialog open; "По умолчанию" of the sort
// window puts the unit's own sorts into that window's editor.
#include "filterframesenv.h"

#include "advancedtreewidget.h"

#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "dbutils.h"
#include "fieldsetupdialog.h"
#include "fieldshelper/fieldshelper.h"
#include "hierarchicaltable.h"
#include "modalanswer.h"
#include "objects/objectcomponent.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPluginLoader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <memory>

// The caller of a procedure: a table's refresh slot, counted.
class RefreshCounter : public QObject
{
    Q_OBJECT

public:
    // Raised by both slots, so 1 means that the caller was told exactly once and 0 that it was
    // left alone.
    int refreshed = 0;
    // Stays empty until takeList runs. It holds a copy, so the choice can be read after the dialog
    // is gone.
    QVariantMap chosen;

public slots:
    // Reached by its signature as text, "1refreshTable()", so renaming it means changing
    // callerProperties too.
    void refreshTable() { ++refreshed; }
    // Its signature has to match the text "1takeList(QVariantMap)" that the tests with given lists
    // pass.
    void takeList(QVariantMap choice)
    {
        ++refreshed;
        chosen = choice;
    }
};

namespace {

// What a procedure needs to know of one table. The helper is given the addresses of the view and
// the model, so a Table is filled in place and passed by reference. Members are destroyed in
// reverse order, which ends the helper before the view and the model.
struct Table
{
    HierarchicalTableView view;
    HierarchicalTableModel model;
    std::unique_ptr<FieldsHelper> helper;
    RefreshCounter receiver;
};

// Passes plain pointers into the table, which therefore has to outlive the call. "modal" makes
// executeOperation return after the dialog has closed, and the tests rely on that when they check
// results right behind the call.
ObjectPropertyList callerProperties(Table &table)
{
    // The leading 1 in the method's text is the code that Qt's SLOT() macro puts before a slot's
    // signature.
    return ObjectPropertyList{
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("fieldsHelperObject"), table.helper.get())),
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &table.receiver)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"), QStringLiteral("1refreshTable()"))),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))};
}

// The procedure comes from a plug-in, so its method is called by name through the meta-object. The
// result is null if the call fails or gives something other than an ObjectWidget. Callers ask as
// soon as a dialog appears and keep the answer, because the same procedure is asked again for a
// second dialog.
ObjectWidget *dialogOf(QObject *procedure)
{
    QObject *dialog = nullptr;
    QMetaObject::invokeMethod(procedure, "currentDialog", Q_RETURN_ARG(QObject *, dialog));
    return qobject_cast<ObjectWidget *>(dialog);
}

// A null dialog counts as not shown, so a QPointer cleared by the dialog's deletion reads as
// closed.
bool shown(ObjectWidget *dialog)
{
    QWidget *widget = dialog ? dialog->getWidget() : nullptr;
    // The dialog's widget may sit inside a top-level window, so the window is what is asked.
    return widget && widget->window()->isVisible();
}

// False means that there is no such button. Callers then press the cancel button instead, since a
// modal dialog left open would keep executeOperation from returning. A disabled button is found,
// so it gives true, but its click does nothing.
bool press(ObjectWidget *dialog, const QString &button)
{
    QAbstractButton *pressed = zvfieldsetup::buttonOf(dialog, button);
    if (!pressed)
        return false;
    pressed->click();
    return true;
}

// Unticks the ticked field rows the user may untick: all of them, or the
// first one only. Returns the names of the rows unticked.
QStringList untick(ObjectWidget *dialog, bool all)
{
    QStringList names;
    QTreeWidget *tree = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоПолей"));
    if (!tree)
        return names;
    // The walk covers rows at every depth, so fields inside groups are reached as well.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        // Partly ticked rows are passed over as well as unticked ones. The state is read when the
        // walk arrives, so a row that an earlier change has already unticked is not listed.
        if (item->checkState(0) != Qt::Checked || item->isDisabled())
            continue;
        item->setCheckState(0, Qt::Unchecked);
        names << item->data(0, zvfieldsetup::treeNameRole).toString();
        if (!all)
            break;
    }
    return names;
}

// Drags a row of the dialog's tree under parent (null: the top level) at
// row, through the tree's own drag payload and drop. False when refused.
bool dragRow(ObjectWidget *dialog, const QString &name, const QString &parentName, int row)
{
    // The cast gives null both for a missing tree and for one of another class, and the drag then
    // counts as refused.
    auto *tree = qobject_cast<AdvancedTreeWidget *>(zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоПолей")));
    if (!tree)
        return false;
    QTreeWidgetItem *item = nullptr;
    QTreeWidgetItem *parent = nullptr;
    // Both rows are looked up by name in one pass over the whole tree. There is no early stop, so
    // the last match counts if a name occurs twice.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString itemName = (*it)->data(0, zvfieldsetup::treeNameRole).toString();
        if (itemName == name)
            item = *it;
        if (!parentName.isEmpty() && itemName == parentName)
            parent = *it;
    }
    // A named parent that is not found has to end here. Otherwise the null parent would turn into
    // an invalid index below and the row would be dropped at the top level.
    if (!item || (!parentName.isEmpty() && !parent))
        return false;
    // mimeData hands its object over to the caller, so the scoped pointer deletes it, and not
    // before the drop has read it.
    QScopedPointer<QMimeData> data(tree->model()->mimeData(QModelIndexList{tree->indexFromItem(item)}));
    return tree->model()->dropMimeData(data.data(), Qt::MoveAction, row, 0,
                                       parent ? tree->indexFromItem(parent) : QModelIndex());
}

// The names of the top-level rows of the dialog's tree, in order.
QStringList topRows(ObjectWidget *dialog)
{
    // A missing tree gives an empty list. Rows inside groups are not listed.
    QStringList names;
    if (QTreeWidget *tree = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоПолей"))) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->data(0, zvfieldsetup::treeNameRole).toString();
    }
    return names;
}

// The sort keys of a table as "field direction" texts.
QStringList keysOf(const QList<FieldInfo> &sorts)
{
    // Keeps the order of the keys, so comparing two lists also compares which key sorts first. A
    // field "Код" with "so" set to "DESC" becomes "Код DESC".
    QStringList keys;
    for (const FieldInfo &sort : sorts)
        keys << QStringLiteral("%1 %2").arg(sort.fieldMetaAlias, sort.properties.value(QStringLiteral("so")).toString());
    return keys;
}

} // namespace

// The tests react to modal dialogs, so each registers its handler with whenModal before calling
// executeOperation, which blocks until the dialog closes. Findings are gathered in local variables
// inside the handler and checked after the call, when no dialog is open any more.
class DbSettingProceduresTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QPluginLoader m_displayedLoader;
    QPluginLoader m_sortLoader;
    // This pointer and the next one refer to the root objects of the loaded libraries. They belong
    // to the loaders' plug-ins, are not deleted here and would dangle if a library were unloaded.
    BaseBusinessLogicCreator *m_displayed = nullptr;
    BaseBusinessLogicCreator *m_sort = nullptr;
    // Numbers the helpers over the whole run, so each table gets a suffix not used before and the
    // stored choices of one test do not reach the next. In a full run the first test uses
    // "_settings_1" for the stores and "_settings_2" for the organisations.
    int m_runs = 0;

    // A failed QVERIFY returns from this method alone, not from the test that called it. Each
    // caller therefore checks currentTestFailed() before it uses the helper, which may still be
    // null.
    void makeTable(Table &table, const QString &alias)
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        // The model is set on the view before the helper is made with both of them.
        table.view.setModel(&table.model);
        table.helper.reset(FieldsHelper::fillFieldsHelper(unit->getDataPurpose(), nullptr, nullptr, &table.view,
                                                          &table.model, QStringLiteral("_settings_%1").arg(++m_runs),
                                                          QString(), nullptr, QList<FieldInfo>(), false, false));
        QVERIFY(table.helper);
    }

    // Returns null when the library does not load and also when its root object is no
    // BaseBusinessLogicCreator. Just the first case is logged.
    static BaseBusinessLogicCreator *load(QPluginLoader &loader, const QString &library)
    {
        // Builds the file name in the Linux form, for example
        // "libsortsetupprocedurebusinesslogic.so" for the sort procedure.
        loader.setFileName(systemUtils->getDataDir(0) + QStringLiteral("/plugins/business/lib%1.so").arg(library));
        if (!loader.load()) {
            qWarning() << loader.errorString();
            return nullptr;
        }
        return qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfiltertest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        // The id is changed in a local variable and has to be set back with setUser to take
        // effect. The settings cache is emptied after that.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        // The program reads every component file when it runs from files;
        // the test takes the two dialogs by hand.
        for (const QString &file : {QStringLiteral("SelectDisplayedFieldsDialog.gui"), QStringLiteral("setSortsDialog.gui")})
            ObjectComponentCreator::loadComponentCreator(
                systemUtils->getDataDir(0) + QStringLiteral("/templates/components/") + file, QString(), false);
        m_displayed = load(m_displayedLoader, QStringLiteral("visiblefieldssetupprocedurebusinesslogic"));
        QVERIFY(m_displayed);
        // The alias confirms that the library really holds the wanted procedure. The pointer is
        // checked first because this line follows it.
        QCOMPARE(m_displayed->getDestinationAlias(), QStringLiteral("displayedTableFields"));
        m_sort = load(m_sortLoader, QStringLiteral("sortsetupprocedurebusinesslogic"));
        QVERIFY(m_sort);
        QCOMPARE(m_sort->getDestinationAlias(), QStringLiteral("sortTable"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The organisations' columns dialog opened over the stores' one: a
    // column unticked there is stored for the organisations alone, only
    // they are refreshed and their dialog closes. In the stores' dialog,
    // with every column unticked, "Применить" is refused with a message:
    // nothing is stored and the dialog stays open.
    void displayedFieldsDialogsSaveForTheirOwnTable()
    {
        // Two tables of different names are needed so that a choice saved to the wrong one can be
        // seen in the settings and in the counters.
        Table stores;
        makeTable(stores, QStringLiteral("Склады"));
        Table organisations;
        makeTable(organisations, QStringLiteral("Организации"));
        if (QTest::currentTestFailed())
            return;
        // One procedure object opens both dialogs, so whatever it keeps for a dialog must not be
        // overwritten by the second call.
        std::unique_ptr<BaseBusinessLogic> procedure(
            m_displayed->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);
        const QString organisationsSetting = organisations.helper->getSetting();
        const QString storesSetting = stores.helper->getSetting();
        // The stored text before any dialog opens, whatever it is. The refused save must leave it
        // exactly so.
        const QString storesBefore = globalUserSettings.getSettingValue(storesSetting, 2);

        QObject context;
        // Guarded pointers, because a dialog may be deleted when it closes. They then turn null,
        // which shown() takes as closed.
        QPointer<ObjectWidget> first;
        QPointer<ObjectWidget> second;
        QStringList unticked;
        bool secondClosed = false;
        bool firstOpenAfterTheSecond = false;
        // Connected before the dialogs open, so that a message from either of them is counted.
        QSignalSpy messages(systemUtils, SIGNAL(showErrorMessageInGui(QString, QString, QString, QString, int, int)));
        bool firstOpenAfterTheRefusal = false;
        // Builds a filter on the window title, so each handler waits for the dialog of its own
        // table and cannot be set off by the other.
        const auto titled = [](const QString &title) {
            return [title](QDialog *dialog) { return dialog->windowTitle() == title; };
        };
        zvtest::whenModal<QDialog>(
            &context, titled(QStringLiteral("Выбор полей для отображения: Склады")), [&](QDialog *) {
                // Taken before the second dialog is opened, while the procedure's current dialog
                // still is this one.
                first = dialogOf(procedure.get());
                zvtest::whenModal<QDialog>(
                    &context, titled(QStringLiteral("Выбор полей для отображения: Организации")), [&](QDialog *) {
                        second = dialogOf(procedure.get());
                        unticked = untick(second, false);
                        // If nothing could be unticked or the apply button is missing, cancel
                        // closes the dialog so that the inner call returns and the checks below
                        // report the failure.
                        if (unticked.isEmpty() || !press(second, QStringLiteral("КнопкаПрименитьПоля")))
                            press(second, QStringLiteral("КнопкаОтменыПолей"));
                    });
                // Runs inside the handler of the first dialog, so the second one opens over it.
                // The tests pass different operation names ("any operation", "GET", "DELETE") and
                // expect the dialog for each.
                procedure->executeOperation(QStringLiteral("any operation"), callerProperties(organisations));
                // Both states are recorded at once, while the first dialog is still up. After the
                // outer call both dialogs are closed and the difference could no longer be seen.
                secondClosed = !shown(second);
                firstOpenAfterTheSecond = shown(first);
                untick(first, true);
                // Answered should the message be shown as a box.
                zvtest::whenModal<QMessageBox>(&context, [](QMessageBox *box) { box->accept(); });
                press(first, QStringLiteral("КнопкаПрименитьПоля"));
                firstOpenAfterTheRefusal = shown(first);
                // The refused dialog stays open, so cancel is what lets the outer executeOperation
                // return.
                press(first, QStringLiteral("КнопкаОтменыПолей"));
            });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(stores));

        // Also fails if the inner handler did not run, and it makes the first() calls below valid.
        QCOMPARE(unticked.size(), 1);
        const QVariantMap stored =
            systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(organisationsSetting, 2));
        const QVariantMap entry = stored.value(QStringLiteral("selectFields")).toMap().value(unticked.first()).toMap();
        // Checked before the value, since a missing "visible" would read as false and pass as a
        // hidden column.
        QVERIFY2(entry.contains(QStringLiteral("visible")), qPrintable(unticked.first()));
        QVERIFY(!entry.value(QStringLiteral("visible")).toBool());
        QCOMPARE(organisations.receiver.refreshed, 1);
        QVERIFY2(secondClosed, "the organisations' dialog stays open after its choice was saved");
        QVERIFY2(firstOpenAfterTheSecond, "saving in the organisations' dialog closed the stores' one");
        // Exactly one message shows that the apply button was found and its save was turned down.
        // Without it, an open dialog could also mean that nothing had been pressed.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Выберите как минимум одно поле для отображения!"));
        QVERIFY2(firstOpenAfterTheRefusal, "a refused save closed the dialog");
        QCOMPARE(globalUserSettings.getSettingValue(storesSetting, 2), storesBefore);
        QCOMPARE(stores.receiver.refreshed, 0);
    }

    // The columns and the sort dialogs are the components
    // "SelectDisplayedFieldsDialog" and "setSortsDialog" for every table:
    // one registered under a table's alias is not taken in their place
    // (only the filter procedure takes a table's own).
    void settingsDialogIsTheGenericComponent_data()
    {
        // Picks the plug-in: false for the displayed fields, true for the sorts.
        QTest::addColumn<bool>("sorts");
        QTest::addColumn<QString>("generic");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("columns") << false << "SelectDisplayedFieldsDialog" << "КнопкаОтменыПолей";
        QTest::newRow("sorts") << true << "setSortsDialog" << "КнопкаОтменыСортировки";
    }
    void settingsDialogIsTheGenericComponent()
    {
        QFETCH(bool, sorts);
        QFETCH(QString, generic);
        QFETCH(QString, cancel);
        // Gives, for example, "setSortsDialog.Организации", the name under which a table's own
        // component would be registered.
        const QString specific = generic + QStringLiteral(".Организации");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The same component under the table's name ("<class>.<alias>.gui").
        const QString text = systemUtils->readTextFromFile(
            systemUtils->getDataDir(0) + QStringLiteral("/templates/components/%1.gui").arg(generic));
        const QString file = dir.filePath(specific + QStringLiteral(".gui"));
        QVERIFY(systemUtils->writeTextToFile(file, text));
        ObjectComponentCreator::loadComponentCreator(file, QString(), false);
        // Without this check the test could pass simply because there was no component of the
        // table's own to choose.
        QVERIFY(ObjectBaseCreator::getObjectCreator(specific));
        // The component registry outlives the test, so the entry is removed on every way out,
        // including the early returns of failed checks. The name is captured by value and does not
        // depend on other locals.
        const auto unregister =
            qScopeGuard([specific] { ObjectBaseCreator::removeComponentCreator(ObjectBaseCreator::getObjectCreator(specific)); });

        Table organisations;
        makeTable(organisations, QStringLiteral("Организации"));
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<BaseBusinessLogic> procedure((sorts ? m_sort : m_displayed)
                                                         ->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                                                  ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);
        QObject context;
        // Stays empty if no matching component is found, and the final comparison then fails.
        QString opened;
        zvtest::whenModal<QDialog>(&context, [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            // The dialog the procedure made, or the component round it.
            for (QObject *object = dialog; object; object = object->parent()) {
                // The prefix test accepts both the general name and the one with the table's
                // alias. The class is then recorded whole, so the comparison after the call tells
                // which of the two was opened.
                auto *made = qobject_cast<ObjectBase *>(object);
                if (made && made->getObjectClass().startsWith(generic)) {
                    opened = made->getObjectClass();
                    break;
                }
            }
            // Nothing is to be saved here; cancel just ends the modal call.
            press(dialog, cancel);
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(organisations));
        QCOMPARE(opened, generic);
    }

    // Lists a caller gives (no table): the dialog offers no reset, and
    // "Применить" hands the order and visibility chosen to the caller's
    // method, storing nothing, and closes the dialog.
    void displayedFieldsOfGivenLists()
    {
        // Makes one field or group for the given lists. "dvs" is set when setting is not null, so
        // the QString() passed for "a" leaves it without the property instead of with an empty
        // one.
        const auto element = [](const QString &alias, const QString &caption, int order, const QString &group,
                                const QString &setting) {
            FieldInfo field(alias, QVariant(), QString(), QStringLiteral("string"));
            field.fieldMetaAlias = alias;
            field.comment = caption;
            field.viewOrder = order;
            field.fieldGroupMetaAlias = group;
            if (!setting.isNull())
                field.properties.insert(QStringLiteral("dvs"), setting);
            return field;
        };
        // "a" stands at the top level and "b" in the group "g". The view orders are 1 for "a", 2
        // for "b" and 3 for "g".
        const QList<FieldInfo> fields{element(QStringLiteral("a"), QStringLiteral("Поле А"), 1, QString(), QString()),
                                      element(QStringLiteral("b"), QStringLiteral("Поле Б"), 2, QStringLiteral("g"),
                                              QStringLiteral("visibleInList"))};
        const QList<FieldInfo> groups{element(QStringLiteral("g"), QStringLiteral("Группа"), 3, QString(),
                                              QStringLiteral("hiddenInList"))};
        RefreshCounter caller;
        std::unique_ptr<BaseBusinessLogic> procedure(
            m_displayed->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);
        QObject context;
        QPointer<ObjectWidget> dialog;
        // Starts with the failing answer, as closed does, so that a handler that did not run
        // cannot pass the test.
        bool resetOffered = true;
        bool closed = false;
        // Without a table the window has a general title with no table's name in it, and the
        // filter waits for exactly that one.
        zvtest::whenModal<QDialog>(
            &context, [](QDialog *window) { return window->windowTitle() == QStringLiteral("Установка порядка следования"); },
            [&](QDialog *) {
                dialog = dialogOf(procedure.get());
                QAbstractButton *reset = zvfieldsetup::buttonOf(dialog, QStringLiteral("КнопкаПоУмолчаниюПоля"));
                // isVisibleTo asks whether the button would show within its window, so a button
                // hidden by a parent counts as not offered too. A missing button also gives false.
                resetOffered = reset && reset->isVisibleTo(reset->window());
                if (!press(dialog, QStringLiteral("КнопкаПрименитьПоля")))
                    press(dialog, QStringLiteral("КнопкаОтменыПолей"));
                closed = !shown(dialog);
                // If applying did not close the dialog, it is cancelled so that the call returns.
                // The closed flag keeps the failure.
                if (!closed)
                    press(dialog, QStringLiteral("КнопкаОтменыПолей"));
            });
        procedure->executeOperation(
            QStringLiteral("GET"),
            ObjectPropertyList{
                ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingFields"), fields)),
                ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingFieldGroups"), groups)),
                ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &caller)),
                ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                 QStringLiteral("1takeList(QVariantMap)"))),
                ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))});

        QVERIFY2(!resetOffered, "a dialog of given lists offers the reset of a table's settings");
        QVERIFY2(closed, "the dialog stays open after its choice was handed over");
        QCOMPARE(caller.refreshed, 1);
        QStringList chosen;
        // Writes each entry as alias, order and view setting, fields before groups. The orders
        // follow the rows of the tree in steps of 10: "a" is 10, the group "g" 20 and "b" inside
        // it 30, although the view order of "b" was lower than that of its group.
        for (const char *kind : {"fields", "groups"})
            for (const QVariant &entry : caller.chosen.value(QLatin1String(kind)).toList())
                chosen << QStringLiteral("%1 %2 %3")
                              .arg(entry.toMap().value(QStringLiteral("fieldMetaAlias")).toString(),
                                   entry.toMap().value(QStringLiteral("order")).toString(),
                                   entry.toMap().value(QStringLiteral("viewSetting")).toString());
        // "a" has no default view setting: hidden; "b" and its group by theirs.
        QCOMPARE(chosen, (QStringList{QStringLiteral("a 10 hiddenInList"), QStringLiteral("b 30 visibleInList"),
                                      QStringLiteral("g 20 hiddenInList")}));
    }

    // Rows move by dragging. For a table only within their own group (the
    // tree is told so) and not past the frozen columns; "Применить" stores
    // the order of the tree. A field the user may not untick stays so. For given lists a row may change its group,
    // and the caller gets each element with the group it now stands in.
    void displayedFieldsRowsMoveByDragging()
    {
        // Although the variable is called stores, the table made here is "Организации".
        Table stores;
        makeTable(stores, QStringLiteral("Организации"));
        if (QTest::currentTestFailed())
            return;
        // A field the user may not tick or untick ("ch" false).
        FieldInfo fixed = stores.helper->getFields().first();
        // A copy of the table's first field under a new alias, so everything but the alias and the
        // chosen flag is that of a real column.
        fixed.fieldMetaAlias = QStringLiteral("Неснимаемое");
        fixed.chosen = false;
        // Added before the dialog opens, so that the dialog finds it among the helper's fields.
        stores.helper->addField(fixed, true);
        std::unique_ptr<BaseBusinessLogic> procedure(
            m_displayed->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);
        QObject context;
        // The flags start with the answers that fail, so a missing tree or a handler that did not
        // run is reported.
        bool fixedTickable = true;
        bool localOnly = false;
        bool dragsInside = false;
        QStringList order;
        QString moved;
        bool movedAhead = false;
        zvtest::whenModal<QDialog>(&context, [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            auto *tree = qobject_cast<AdvancedTreeWidget *>(zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоПолей")));
            if (tree) {
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    if ((*it)->data(0, zvfieldsetup::treeNameRole).toString() == QStringLiteral("Неснимаемое"))
                        fixedTickable = (*it)->flags() & Qt::ItemIsUserCheckable;
                }
                localOnly = tree->hasOnlyLocalMoves();
                dragsInside = tree->dragDropMode() == QAbstractItemView::InternalMove;
                // The last top row goes to the first place the frozen
                // columns leave.
                int firstFree = 0;
                // Disabled rows at the top are the frozen columns. With two of them the loop stops
                // at row 2, the first place to which a row may move.
                while (firstFree < tree->topLevelItemCount() && tree->topLevelItem(firstFree)->isDisabled())
                    ++firstFree;
                const int last = tree->topLevelItemCount() - 1;
                // A move needs two free rows at least. With fewer, moved stays empty and the check
                // after the call fails instead of passing untested.
                if (last > firstFree) {
                    moved = tree->topLevelItem(last)->data(0, zvfieldsetup::treeNameRole).toString();
                    movedAhead = dragRow(dialog, moved, QString(), firstFree);
                    // Above a frozen column: refused.
                    if (firstFree > 0 && dragRow(dialog, moved, QString(), 0))
                        movedAhead = false;
                }
                // Read after the accepted and the refused drag and just before applying, so it is
                // the order that has to be stored.
                order = topRows(dialog);
            }
            if (!press(dialog, QStringLiteral("КнопкаПрименитьПоля")))
                press(dialog, QStringLiteral("КнопкаОтменыПолей"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(stores));
        QVERIFY2(!fixedTickable, "a field the user may not untick has a check box the user ticks");
        QVERIFY2(localOnly, "the tree of a table's dialog lets rows change their group");
        QVERIFY2(dragsInside, "the tree of the dialog does not move rows by dragging");
        QVERIFY(!moved.isEmpty());
        QVERIFY2(movedAhead, qPrintable(moved));
        QCOMPARE(stores.receiver.refreshed, 1);
        // The stored orders follow the tree as the user left it.
        const QVariantMap stored =
            systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(stores.helper->getSetting(), 2));
        const QVariantMap fields = stored.value(QStringLiteral("selectFields")).toMap();
        // keys() comes sorted by name, so the aliases are sorted again by their stored "order".
        // Comparing with the top rows also fails if a row was not stored or if a stored field
        // stands inside a group.
        QStringList byOrder = fields.keys();
        std::sort(byOrder.begin(), byOrder.end(), [&fields](const QString &a, const QString &b) {
            return fields.value(a).toMap().value(QStringLiteral("order")).toInt()
                < fields.value(b).toMap().value(QStringLiteral("order")).toInt();
        });
        QCOMPARE(byOrder, order);

        // Given lists: "a" dragged into the group "g", after "b".
        const auto element = [](const QString &alias, int viewOrder, const QString &group) {
            FieldInfo field(alias, QVariant(), QString(), QStringLiteral("string"));
            field.fieldMetaAlias = alias;
            field.comment = alias;
            field.viewOrder = viewOrder;
            field.fieldGroupMetaAlias = group;
            field.properties.insert(QStringLiteral("dvs"), QStringLiteral("visibleInList"));
            return field;
        };
        RefreshCounter caller;
        // Starts as true, the failing answer, and a missing tree counts as local moves only as
        // well.
        bool listLocalOnly = true;
        bool intoGroup = false;
        std::unique_ptr<BaseBusinessLogic> listProcedure(
            m_displayed->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(listProcedure);
        zvtest::whenModal<QDialog>(&context, [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(listProcedure.get());
            auto *tree = qobject_cast<AdvancedTreeWidget *>(zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоПолей")));
            listLocalOnly = !tree || tree->hasOnlyLocalMoves();
            // Row -1 names no place among the children, just the group itself. The row is expected
            // to land behind "b".
            intoGroup = dragRow(dialog, QStringLiteral("a"), QStringLiteral("g"), -1);
            if (!press(dialog, QStringLiteral("КнопкаПрименитьПоля")))
                press(dialog, QStringLiteral("КнопкаОтменыПолей"));
        });
        listProcedure->executeOperation(
            QStringLiteral("GET"),
            ObjectPropertyList{
                ObjectPropertyPointer(new ObjectFieldsProperty(
                    QStringLiteral("settingFields"),
                    QList<FieldInfo>{element(QStringLiteral("a"), 1, QString()), element(QStringLiteral("b"), 3, QStringLiteral("g"))})),
                ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingFieldGroups"),
                                                               QList<FieldInfo>{element(QStringLiteral("g"), 2, QString())})),
                ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &caller)),
                ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                 QStringLiteral("1takeList(QVariantMap)"))),
                ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))});
        QVERIFY2(!listLocalOnly, "the tree of given lists keeps rows in their group");
        QVERIFY(intoGroup);
        QCOMPARE(caller.refreshed, 1);
        QStringList chosen;
        // The groups come first here, and each entry names the group in which it now stands; an
        // empty name means the top level.
        for (const char *kind : {"groups", "fields"})
            for (const QVariant &entry : caller.chosen.value(QLatin1String(kind)).toList())
                chosen << QStringLiteral("%1 %2 in '%3'")
                              .arg(entry.toMap().value(QStringLiteral("fieldMetaAlias")).toString(),
                                   entry.toMap().value(QStringLiteral("order")).toString(),
                                   entry.toMap().value(QStringLiteral("groupMetaAlias")).toString());
        // After the drag the tree reads "g", "b", "a" and the orders are 10, 20 and 30. Before it
        // "a" stood first, so both its order and its group have changed.
        QCOMPARE(chosen, (QStringList{QStringLiteral("g 10 in ''"), QStringLiteral("b 20 in 'g'"),
                                      QStringLiteral("a 30 in 'g'")}));
    }

    // The sort window's field tree gives each field and group the place
    // at which the table shows it, groups counted. A shown group keeps its
    // place when the subgroup through which it holds its field is hidden:
    // which groups are empty is a matter of the table's groups, not of the
    // shown ones.
    void sortTreeCountsAShownGroupOverAHiddenSubgroup()
    {
        Table organisations;
        makeTable(organisations, QStringLiteral("Организации"));
        if (QTest::currentTestFailed())
            return;
        FieldsHelper *helper = organisations.helper.get();
        QVERIFY(!helper->getFields().isEmpty());
        const auto groupInfo = [](const QString &alias, const QString &parent) {
            FieldInfo group(alias, QVariant(), QString(), QStringLiteral("string"));
            group.fieldMetaAlias = alias;
            group.comment = alias;
            group.fieldGroupMetaAlias = parent;
            return group;
        };
        // The outer group is added before the inner one that names it as parent, and both before
        // the field that goes into the inner one.
        helper->addFieldGroup(groupInfo(QStringLiteral("Внешняя"), QString()));
        helper->addFieldGroup(groupInfo(QStringLiteral("Внутренняя"), QStringLiteral("Внешняя")));
        // The alias is taken before the new field is added, so it surely names a column of the
        // table itself.
        const QString first = helper->getFields().first().fieldMetaAlias;
        FieldInfo inner = helper->getFields().first();
        inner.fieldMetaAlias = QStringLiteral("ПолеВнутри");
        inner.fieldGroupMetaAlias = QStringLiteral("Внутренняя");
        helper->addField(inner, true);
        // Shown: the outer group, the first field and the inner field; the
        // inner group is hidden.
        const auto entry = [](int order, bool visible) {
            return QVariantMap{{QStringLiteral("order"), order}, {QStringLiteral("visible"), visible}};
        };
        // By order the outer group comes at 10, the hidden inner group at 15, the table's first
        // field at 20 and the inner field at 30.
        const QString setting = systemUtils->variantMapToJson(QVariantMap{
            {QStringLiteral("selectFields"),
             QVariantMap{{first, entry(20, true)}, {QStringLiteral("ПолеВнутри"), entry(30, true)}}},
            {QStringLiteral("selectFieldGroups"),
             QVariantMap{{QStringLiteral("Внешняя"), entry(10, true)}, {QStringLiteral("Внутренняя"), entry(15, false)}}}});
        // The same text is stored under 2 and under 1. The number 2 is the one under which the
        // other tests read what the displayed-fields dialog has saved.
        globalUserSettings.setSettingValue(helper->getSetting(), setting, 2, QString());
        globalUserSettings.setSettingValue(helper->getSetting(), setting, 1, QString());

        std::unique_ptr<BaseBusinessLogic> procedure(m_sort->create(
            ObjectHelper::ObjectInfo(QStringLiteral("procedure")), ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);
        QObject context;
        // Maps each row's name to the text of its second column. A name that is not in the tree
        // gives an empty text, which differs even from "-1".
        QMap<QString, QString> places;
        zvtest::whenModal<QDialog>(&context, [&](QDialog *) {
            ObjectWidget *window = dialogOf(procedure.get());
            if (QTreeWidget *tree = zvfieldsetup::treeOf(window, QStringLiteral("ДеревоПолейСортировки"))) {
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    places.insert((*it)->data(0, zvfieldsetup::treeNameRole).toString(), (*it)->text(1));
            }
            press(window, QStringLiteral("КнопкаОтменыСортировки"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(organisations));
        // Places count the shown elements from 0: the outer group 0, the first field 1, the inner
        // field 2, while the hidden inner group has -1. Were the outer group taken for empty and
        // dropped, the two fields would move up to 0 and 1.
        QCOMPARE(places.value(QStringLiteral("Внешняя")), QStringLiteral("0"));
        QCOMPARE(places.value(first), QStringLiteral("1"));
        QCOMPARE(places.value(QStringLiteral("ПолеВнутри")), QStringLiteral("2"));
        QCOMPARE(places.value(QStringLiteral("Внутренняя")), QStringLiteral("-1"));
    }

    // The stores' sort window opened over the organisations' one:
    // "По умолчанию" there puts the stores' own default sorts into its
    // editor and "Применить" stores them for the stores alone; the
    // organisations, left with "Отмена", keep their keys.
    void sortWindowsSaveForTheirOwnTable()
    {
        Table organisations;
        makeTable(organisations, QStringLiteral("Организации"));
        Table stores;
        makeTable(stores, QStringLiteral("Склады"));
        if (QTest::currentTestFailed())
            return;
        const QStringList defaults = keysOf(stores.helper->getDefaultSorts());
        // An empty list of defaults would let the last comparison pass for a table with no sorts
        // at all.
        QVERIFY(!defaults.isEmpty());
        // Keys of their own first, so that the default is a change.
        const QVariantList own{QVariantMap{{QStringLiteral("fieldMetaAlias"), QStringLiteral("Код")},
                                           {QStringLiteral("sortOrder"), QStringLiteral("DESC")}}};
        // Both tables get the same key, so a default written to the wrong table would show as a
        // change in the organisations.
        stores.helper->saveSorts(own);
        organisations.helper->saveSorts(own);
        // Confirms that the key was taken over, so the defaults found at the end come from the
        // dialog.
        QCOMPARE(keysOf(stores.helper->getSorts()), QStringList{QStringLiteral("Код DESC")});
        const QStringList organisationsBefore = keysOf(organisations.helper->getSorts());
        std::unique_ptr<BaseBusinessLogic> procedure(m_sort->create(
            ObjectHelper::ObjectInfo(QStringLiteral("procedure")), ObjectHelper::ObjectInfo(QStringLiteral("procedures"))));
        QVERIFY(procedure);

        QObject context;
        QPointer<ObjectWidget> first;
        QPointer<ObjectWidget> second;
        // The second handler tells its window from this one by address, not by title. The variable
        // is captured by reference and lives on, because the outer call returns after both windows
        // have closed.
        QDialog *firstWindow = nullptr;
        bool storesClosed = false;
        bool firstStillOpen = false;
        zvtest::whenModal<QDialog>(&context, [&](QDialog *window) {
            firstWindow = window;
            first = dialogOf(procedure.get());
            zvtest::whenModal<QDialog>(
                &context, [&](QDialog *other) { return other != firstWindow; },
                [&](QDialog *) {
                    second = dialogOf(procedure.get());
                    // The default button has to come before apply, or the old key would be stored
                    // again. The || stops at the first missing button, and cancel then closes the
                    // window so that the inner call returns.
                    if (!press(second, QStringLiteral("КнопкаПоУмолчаниюСортировки"))
                        || !press(second, QStringLiteral("КнопкаПрименитьСортировку")))
                        press(second, QStringLiteral("КнопкаОтменыСортировки"));
                });
            procedure->executeOperation(QStringLiteral("DELETE"), callerProperties(stores));
            // Recorded before the first window is cancelled, as afterwards both would be closed.
            storesClosed = !shown(second);
            firstStillOpen = shown(first);
            press(first, QStringLiteral("КнопкаОтменыСортировки"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(organisations));

        // Read from the stores' helper after the dialog, where the key "Код DESC" has to be
        // replaced by the defaults.
        QCOMPARE(keysOf(stores.helper->getSorts()), defaults);
        QCOMPARE(stores.receiver.refreshed, 1);
        QVERIFY(storesClosed);
        QVERIFY2(firstStillOpen, "the stores' window closed the organisations' one");
        // The organisations' window was open the whole time and was then cancelled, so neither its
        // keys nor its counter may have moved.
        QCOMPARE(keysOf(organisations.helper->getSorts()), organisationsBefore);
        QCOMPARE(organisations.receiver.refreshed, 0);
    }
};

// The moc include below serves both classes with Q_OBJECT in this source, RefreshCounter and the
// test class. Without it the slots called by name would not exist.
QTEST_MAIN(DbSettingProceduresTest)
#include "tst_db_settingprocedures.moc"
