// The filter editor procedure "filterTable" as a table runs it, on the demo
// database: the plug-in from the build's storage, its dialog from the
// storage's components. The dialog's "Применить" reaches the procedure
// through the dialog's own signal, and the filters go to the table of the
// dialog that sent them, also while a second filter dialog of another
// table is open; the procedure closes no dialog (the dialog closes itself
// when it has sent its filters), and a dialog left with "Отмена" stores
// nothing.
#include "filterframesenv.h"

#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "dbutils.h"
#include "fieldsetupdialog.h"
#include "fieldshelper/fieldshelper.h"
#include "hierarchicaltable.h"
#include "modalanswer.h"
#include "objectbasetemplate.h"
#include "objects/objectcomponent.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objecttemplateproperties.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPluginLoader>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace zvfiltertest;

// The caller of the procedure: a table's refresh slot, counted.
class RefreshCounter : public QObject
{
    Q_OBJECT

public:
    int refreshed = 0;

public slots:
    void refreshTable() { ++refreshed; }
};

namespace {

struct Table
{
    HierarchicalTableView view;
    HierarchicalTableModel model;
    std::unique_ptr<FieldsHelper> helper;
    RefreshCounter receiver;
};

ObjectPropertyList callerProperties(Table &table)
{
    return ObjectPropertyList{
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("fieldsHelperObject"), table.helper.get())),
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &table.receiver)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"), QStringLiteral("1refreshTable()"))),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))};
}

// The field conditions of a filter list as "field=value" texts.
QStringList conditionsOf(const QVariantList &filters)
{
    QStringList result;
    for (const QVariant &root : filters) {
        for (const QVariant &child : root.toMap().value(QStringLiteral("ch")).toList()) {
            const QVariantMap element = child.toMap();
            if (!element.contains(QStringLiteral("fma")))
                continue;
            QStringList values;
            for (const QVariant &value : element.value(QStringLiteral("c")).toList())
                values << value.toMap().value(QStringLiteral("v")).toString();
            result << QStringLiteral("%1=%2").arg(element.value(QStringLiteral("fma")).toString(), values.join(QLatin1Char(',')));
        }
    }
    return result;
}

// The dialog of the run: a condition on the field typed in through its
// field tree, as the user adds one with a double click.
bool addCondition(ObjectWidget *dialog, const QString &caption, const QString &value)
{
    QTreeWidget *tree = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоОсновногоСправочника"));
    ObjectWidget *editor = zvfieldsetup::partOf(dialog, QStringLiteral("РедакторФильтров"));
    if (!tree || !editor)
        return false;
    const QList<QTreeWidgetItem *> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return false;
    emit tree->itemDoubleClicked(found.first(), 0);
    ObjectWidget *main = mainBlock(editor);
    const QList<ObjectWidget *> elements = main ? elementsOf(main) : QList<ObjectWidget *>();
    if (elements.isEmpty())
        return false;
    elements.last()->setValue(QStringLiteral("value"), QString(), value);
    return true;
}

bool press(ObjectWidget *dialog, const QString &button)
{
    QAbstractButton *pressed = zvfieldsetup::buttonOf(dialog, button);
    if (!pressed)
        return false;
    pressed->click();
    return true;
}

ObjectWidget *dialogOf(QObject *procedure)
{
    QObject *dialog = nullptr;
    QMetaObject::invokeMethod(procedure, "currentDialog", Q_RETURN_ARG(QObject *, dialog));
    return qobject_cast<ObjectWidget *>(dialog);
}

bool shown(ObjectWidget *dialog)
{
    QWidget *widget = dialog ? dialog->getWidget() : nullptr;
    return widget && widget->window()->isVisible();
}

// A tree item and what lies beneath it: "caption[child,child]", a link
// row's placeholder as "…".
QString shapeOf(QTreeWidgetItem *item)
{
    if (item->data(0, zvfieldsetup::treeNameRole).toString().startsWith(QLatin1String("dummy_")))
        return QStringLiteral("…");
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << shapeOf(item->child(i));
    return children.isEmpty() ? item->text(0) : QStringLiteral("%1[%2]").arg(item->text(0), children.join(QLatin1Char(',')));
}

QStringList topLevelShapes(QTreeWidget *tree)
{
    QStringList shapes;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        shapes << shapeOf(tree->topLevelItem(i));
    return shapes;
}

} // namespace

class DbFilterProcedureTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QPluginLoader m_loader;
    BaseBusinessLogicCreator *m_creator = nullptr;
    int m_runs = 0;

    void makeTable(Table &table, const QString &alias)
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        table.view.setModel(&table.model);
        table.helper.reset(FieldsHelper::fillFieldsHelper(unit->getDataPurpose(), nullptr, nullptr, &table.view,
                                                          &table.model, QStringLiteral("_procedure_%1").arg(++m_runs),
                                                          QString(), nullptr, QList<FieldInfo>(), false, false));
        QVERIFY(table.helper);
    }

    // The procedure every test opens its filter dialog through.
    BaseBusinessLogic *makeProcedure()
    {
        return m_creator->create(ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                 ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    }

    static bool isFilterEditor(QDialog *dialog)
    {
        return dialog->windowTitle().startsWith(QStringLiteral("Редактор фильтров"));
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
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        globalUserSettings.clearCache();
        // The program reads every component file when it runs from files;
        // the test takes the two filter dialogs by hand.
        for (const QString &file :
             {systemUtils->getDataDir(0) + QStringLiteral("/templates/components/setFiltersDialog.gui"),
              systemUtils->getDataDir(1) + QStringLiteral("/templates/components/setFiltersDialog.Склады.gui")})
            ObjectComponentCreator::loadComponentCreator(file, QString(), false);
        m_loader.setFileName(systemUtils->getDataDir(0)
                             + QStringLiteral("/plugins/business/libfiltersetupprocedurebusinesslogic.so"));
        QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
        m_creator = qobject_cast<BaseBusinessLogicCreator *>(m_loader.instance());
        QVERIFY(m_creator);
        QCOMPARE(m_creator->getDestinationAlias(), QStringLiteral("filterTable"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // A filter dialog of the stores opened over the one of the
    // organisations: its "Применить" stores its condition for the stores
    // and refreshes the stores alone, and closes it; the organisations'
    // dialog is still open, and left with "Отмена" it stores nothing.
    void eachDialogSavesForItsOwnTable()
    {
        Table organisations;
        makeTable(organisations, QStringLiteral("Организации"));
        Table stores;
        makeTable(stores, QStringLiteral("Склады"));
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<BaseBusinessLogic> procedure(makeProcedure());
        QVERIFY(procedure);
        const QVariantList organisationsBefore = organisations.helper->getFilters();

        QObject context;
        QPointer<ObjectWidget> first;
        QPointer<ObjectWidget> second;
        bool storesClosed = false;
        bool firstStillOpen = false;
        bool added = false;
        QString storesClass;
        const auto titled = [](const QString &title) {
            return [title](QDialog *dialog) { return dialog->windowTitle() == title; };
        };
        zvtest::whenModal<QDialog>(&context, titled(QStringLiteral("Редактор фильтров: Организации")), [&](QDialog *) {
            first = dialogOf(procedure.get());
            // The stores' dialog, run from within the organisations' one.
            zvtest::whenModal<QDialog>(
                &context, titled(QStringLiteral("Редактор фильтров: Склады")),
                [&](QDialog *) {
                    second = dialogOf(procedure.get());
                    storesClass = second ? second->getObjectClass() : QString();
                    added = addCondition(second, QStringLiteral("Наименование"), QStringLiteral("Основной"));
                    if (!added || !press(second, QStringLiteral("КнопкаПрименитьФильтры")))
                        press(second, QStringLiteral("КнопкаОтменыФильтров"));
                });
            procedure->executeOperation(QStringLiteral("any operation"), callerProperties(stores));
            storesClosed = !shown(second);
            firstStillOpen = shown(first);
            // Typed in, then left: nothing of it is stored.
            addCondition(first, QStringLiteral("Наименование"), QStringLiteral("Ромашка"));
            press(first, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(organisations));

        QVERIFY(added);
        QCOMPARE(storesClass, QStringLiteral("setFiltersDialog.Склады"));
        QCOMPARE(conditionsOf(stores.helper->getFilters()), QStringList{QStringLiteral("Наименование=Основной")});
        QCOMPARE(stores.receiver.refreshed, 1);
        QVERIFY2(storesClosed, "the stores' dialog stays open after its filters were sent");
        QVERIFY2(firstStillOpen, "opening the stores' dialog closed the organisations' one");
        QCOMPARE(organisations.helper->getFilters(), organisationsBefore);
        QCOMPARE(organisations.receiver.refreshed, 0);
    }

    // The goods' field tree on the real dialog: the fields of the group
    // "Основное" (its first field shares the group's view order and comes
    // before it in the rows) hang under it in their order, and so they do
    // under the goods' own parent link once the user opens it, twice too.
    void goodsFieldsHangUnderTheirGroup()
    {
        Table goods;
        makeTable(goods, QStringLiteral("Номенклатура"));
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<BaseBusinessLogic> procedure(makeProcedure());
        QVERIFY(procedure);
        QObject context;
        QStringList closed;
        QStringList opened;
        QStringList reopened;
        QList<int> ids;
        QStringList mainCells;
        QStringList linkedCells;
        zvtest::whenModal<QDialog>(&context, isFilterEditor,
                                   [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            QTreeWidget *tree = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоОсновногоСправочника"));
            closed = topLevelShapes(tree);
            const QList<QTreeWidgetItem *> links =
                tree ? tree->findItems(QStringLiteral("Родитель"), Qt::MatchExactly, 0) : QList<QTreeWidgetItem *>();
            if (!links.isEmpty()) {
                links.first()->setExpanded(true);
                opened = topLevelShapes(tree);
                links.first()->setExpanded(false);
                links.first()->setExpanded(true);
                reopened = topLevelShapes(tree);
            }
            for (QTreeWidgetItemIterator it(tree); tree && *it; ++it) {
                ids << (*it)->data(0, Qt::UserRole).toInt();
                const QString cell = QStringLiteral("%1:%2:%3").arg((*it)->text(0), (*it)->text(1), (*it)->text(2));
                QTreeWidgetItem *top = *it;
                while (top->parent())
                    top = top->parent();
                (top != *it && top->text(0) == QStringLiteral("Родитель") ? linkedCells : mainCells) << cell;
            }
            press(dialog, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(goods));
        QCOMPARE(closed, (QStringList{"Основное[Наименование,Цена]", "Родитель[…]", "Это группа"}));
        QCOMPARE(opened, (QStringList{"Основное[Наименование,Цена]",
                                      "Родитель[Основное[Наименование,Цена],Родитель,Это группа]", "Это группа"}));
        // Opened again, the link row keeps its rows; no row id of the tree
        // is taken twice.
        QCOMPARE(reopened, opened);
        QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), ids.size());
        // A link of the goods to themselves: its rows carry the display
        // orders (second cell) of the goods' own rows, a group "hidden" in
        // its third cell.
        QCOMPARE(mainCells.size(), 5);
        QCOMPARE(linkedCells, mainCells);
        for (const QString &cell : qAsConst(mainCells))
            QVERIFY2(cell.startsWith(QStringLiteral("Основное:")) ? cell.endsWith(QLatin1String(":hidden"))
                                                                    : cell.endsWith(QLatin1String(":visible")),
                     qPrintable(cell));
    }

    // A free condition ("Произвольный", the user's own meta-query text) is
    // applied as a field condition is: stored, in the table's condition
    // after the save and after the saved filters are read again (the list
    // opened anew), offered to "Снять фильтр", and shown again in the
    // editor the next time it opens.
    void freeConditionAppliedAndShownAgain()
    {
        Table stores;
        makeTable(stores, QStringLiteral("Склады"));
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<BaseBusinessLogic> procedure(makeProcedure());
        QVERIFY(procedure);
        const QString condition = QStringLiteral("Склады.Наименование = 'Склад №2'");
        QObject context;
        bool added = false;
        zvtest::whenModal<QDialog>(&context, isFilterEditor,
                                   [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            QTreeWidget *operators = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоОператоров"));
            ObjectWidget *editor = zvfieldsetup::partOf(dialog, QStringLiteral("РедакторФильтров"));
            const QList<QTreeWidgetItem *> free =
                operators ? operators->findItems(QStringLiteral("Произвольный"), Qt::MatchExactly | Qt::MatchRecursive, 0)
                          : QList<QTreeWidgetItem *>();
            if (!free.isEmpty() && editor) {
                emit operators->itemDoubleClicked(free.first(), 0);
                const QList<ObjectWidget *> elements = elementsOf(mainBlock(editor));
                if (elements.size() == 1) {
                    elements.first()->setValue(QStringLiteral("value"), QString(), condition);
                    added = true;
                }
            }
            if (!added || !press(dialog, QStringLiteral("КнопкаПрименитьФильтры")))
                press(dialog, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(stores));
        QVERIFY(added);
        QCOMPARE(stores.receiver.refreshed, 1);
        QVERIFY2(stores.helper->filterForSelect().contains(condition), qPrintable(stores.helper->filterForSelect()));
        QVERIFY(stores.helper->haveEditableFilters());

        // Read again from the stored setting, as a list opened anew reads it.
        stores.helper->setFilters(QVariantList());
        QVERIFY2(stores.helper->filterForSelect().contains(condition), qPrintable(stores.helper->filterForSelect()));
        QVERIFY(stores.helper->haveEditableFilters());

        // The editor opens with it.
        QStringList shownAgain;
        zvtest::whenModal<QDialog>(&context, isFilterEditor,
                                   [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            ObjectWidget *editor = zvfieldsetup::partOf(dialog, QStringLiteral("РедакторФильтров"));
            for (ObjectWidget *element : elementsOf(mainBlock(editor)))
                shownAgain << element->getValue(QStringLiteral("value"), QString()).toString();
            press(dialog, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(stores));
        QCOMPARE(shownAgain, QStringList{condition});
    }

    // "*" on a row opens it and every row beneath it, the rows its opening
    // adds included: on the goods' self-link "Родитель" it ends, the
    // parent's own "Родитель" a plain row, no row more than three links
    // deep (opened without a bound, each new "Родитель" opened the next).
    void starOnALinkRowEnds()
    {
        Table goods;
        makeTable(goods, QStringLiteral("Номенклатура"));
        if (QTest::currentTestFailed())
            return;
        std::unique_ptr<BaseBusinessLogic> procedure(makeProcedure());
        QVERIFY(procedure);
        QObject context;
        QStringList names;
        bool pressed = false;
        zvtest::whenModal<QDialog>(&context, isFilterEditor,
                                   [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            QTreeWidget *tree = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоОсновногоСправочника"));
            const QList<QTreeWidgetItem *> links =
                tree ? tree->findItems(QStringLiteral("Родитель"), Qt::MatchExactly, 0) : QList<QTreeWidgetItem *>();
            if (!links.isEmpty()) {
                tree->setFocus();
                tree->setCurrentItem(links.first());
                QTest::keyClick(tree, Qt::Key_Asterisk);
                pressed = true;
            }
            for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
                names << (*it)->data(0, zvfieldsetup::treeNameRole).toString();
            press(dialog, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(goods));
        QVERIFY(pressed);
        const QString parent = QStringLiteral("ИдентификаторРодительскойЗаписи");
        const QString all = names.join(QLatin1Char(','));
        QVERIFY2(names.contains(parent + QStringLiteral(".Наименование")), qPrintable(all));
        QVERIFY2(names.contains(parent + QLatin1Char('.') + parent), qPrintable(all));
        QVERIFY2(!names.contains(parent + QLatin1Char('.') + parent + QStringLiteral(".Наименование")), qPrintable(all));
        for (const QString &name : qAsConst(names))
            QVERIFY2(name.count(QLatin1Char('.')) <= 3, qPrintable(name));
    }

    // A field a functional feature keeps from the user ("ИНН" of the
    // suppliers, under the spelling check that is off for everyone) is
    // offered neither in the suppliers' own tree nor under a link to them
    // (the contacts' "Поставщик" opened in the part tables' tree): a
    // filter on it would tell its values row by row. (Last: it turns the
    // rights on for good.)
    void aFieldTheUserMayNotSeeIsOfferedNowhere()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_meta.t_functional_feature_structure (module_id, "
                                            "functional_feature_id, table_field_id, view_order) VALUES (2, 5411, 2152, 9);"
                                            "SELECT s_content_meta.f_copy_metadata()"),
                             &error),
                 qPrintable(error));
        // The rights are on from here: the administrator holds every right,
        // and a feature off for everyone still keeps its objects away.
        objectDataHelper->loadFunctionalFeatures();
        if (!securityHelper) {
            securityHelper = new SecurityHelper();
            securityHelper->init();
        }
        securityHelper->refreshAccessInfo();
        const auto restore = qScopeGuard([this] {
            m_db.runSql(QStringLiteral("DELETE FROM s_meta.t_functional_feature_structure WHERE table_field_id = 2152;"
                                       "SELECT s_content_meta.f_copy_metadata()"));
            securityHelper->refreshAccessInfo();
        });
        Table suppliers;
        makeTable(suppliers, QStringLiteral("Поставщики"));
        if (QTest::currentTestFailed())
            return;
        // The table's own unit keeps the field from the user.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(QStringLiteral("Поставщики"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        QStringList accessible;
        for (const FieldInfo &field : unit->getObjectFields(false))
            accessible << field.fieldMetaAlias;
        QVERIFY2(accessible.contains(QStringLiteral("Наименование")) && !accessible.contains(QStringLiteral("ИНН")),
                 qPrintable(accessible.join(QLatin1Char(','))));
        {
            QStringList h;
            for (const FieldInfo &field : suppliers.helper->getAllFields())
                h << field.fieldMetaAlias;
            qWarning() << "DBGHELPER all" << h;
            h.clear();
            for (const FieldInfo &field : suppliers.helper->getFields())
                h << field.fieldMetaAlias;
            qWarning() << "DBGHELPER shown" << h;
        }

        std::unique_ptr<BaseBusinessLogic> procedure(makeProcedure());
        QVERIFY(procedure);
        QObject context;
        QStringList mainRows;
        QStringList linkedRows;
        bool opened = false;
        const auto names = [](QTreeWidget *tree) {
            QStringList result;
            for (QTreeWidgetItemIterator it(tree); tree && *it; ++it)
                result << (*it)->data(0, zvfieldsetup::treeNameRole).toString();
            return result;
        };
        zvtest::whenModal<QDialog>(&context, isFilterEditor,
                                   [&](QDialog *) {
            ObjectWidget *dialog = dialogOf(procedure.get());
            mainRows = names(zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоОсновногоСправочника")));
            QTreeWidget *parts = zvfieldsetup::treeOf(dialog, QStringLiteral("ДеревоТабличныхЧастейОсновногоСправочника"));
            for (QTreeWidgetItemIterator it(parts); parts && *it; ++it) {
                if ((*it)->childCount() == 1
                    && (*it)->child(0)->data(0, zvfieldsetup::treeNameRole).toString().startsWith(QLatin1String("dummy_"))) {
                    (*it)->setExpanded(true);
                    opened = true;
                    break;
                }
            }
            linkedRows = names(parts);
            press(dialog, QStringLiteral("КнопкаОтменыФильтров"));
        });
        procedure->executeOperation(QStringLiteral("GET"), callerProperties(suppliers));
        QVERIFY2(mainRows.contains(QStringLiteral("Наименование")), qPrintable(mainRows.join(QLatin1Char(','))));
        QVERIFY2(!mainRows.contains(QStringLiteral("ИНН")), qPrintable(mainRows.join(QLatin1Char(','))));
        QVERIFY(opened);
        QVERIFY2(!linkedRows.filter(QStringLiteral(".Наименование")).isEmpty(), qPrintable(linkedRows.join(QLatin1Char(','))));
        QVERIFY2(linkedRows.filter(QStringLiteral(".ИНН")).isEmpty(), qPrintable(linkedRows.join(QLatin1Char(','))));
    }
};

QTEST_MAIN(DbFilterProcedureTest)
#include "tst_db_filterprocedure.moc"
