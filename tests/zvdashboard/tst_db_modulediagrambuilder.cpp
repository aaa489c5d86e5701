// The module diagram's model builder on the demo metabase: root "Модули",
// one node per chosen module, the folders and objects of each module as the
// database holds them, switched-off folders and objects left out.
#include "metabasetestenv.h"
#include "modulediagramwidgethelper.h"
#include "modulediagramcomponentsettings.h"
#include "modulediagramfilterwidget.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include "objecthelper.h"
#include "systemutils.h"

#include <QtTest>

namespace {

// Gives the first direct child of that type, or a null pointer when there is none. The node itself
// must not be null, as it is dereferenced at once.
QSharedPointer<ModuleDiagramItem> childByType(const QSharedPointer<ModuleDiagramItem> &node, const QString &type)
{
    for (const auto &child : node->children)
        if (child->type == type)
            return child;
    return QSharedPointer<ModuleDiagramItem>();
}

// Child titles in the order the node holds them. A null node gives an empty list, so the result of
// childByType() can be passed in unchecked, and a folder that is absent shows up as a list
// mismatch.
QStringList titles(const QSharedPointer<ModuleDiagramItem> &node)
{
    QStringList result;
    if (node)
        for (const auto &child : node->children)
            result << child->title;
    return result;
}

// Makes one filter node without linking it: the parent is recorded as a kind name, and the caller
// still has to append the node to its parent's childs. Folders are given id 0, single objects
// their database id.
QSharedPointer<ModuleComponentFilter> filterNode(const QString &object, const QString &parent, quint64 id, bool on)
{
    auto n = QSharedPointer<ModuleComponentFilter>::create();
    n->object = object;
    n->parentObject = parent;
    n->objectId = id;
    n->enabled = on;
    return n;
}

} // namespace

// Expected captions are queried from the same database the builder reads, not written down here,
// so the tests follow the demo data. initTestCase() runs once before the others, and m_db stays
// open for all of them.
class DbModuleDiagramBuilderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modulesAndObjectsMatchTheDatabase();
    void switchedOffFoldersAndObjectsAreLeftOut();
    void emptyAndNullFilters();
    void settingsPanelFromTheFilter();
    void filterWidgetChoosesModulesAndObjects();

private:
    QStringList tableCaptions(int module, const QString &typeName);
    zvtest::TestDatabase m_db{QStringLiteral("zvdashboard")};
};

// If a check fails here, QtTest does not run the test functions. The object cache is filled after
// the database has been opened, since QVERIFY2 returns from the function on failure.
void DbModuleDiagramBuilderTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals(0x000f0000);
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    objectHelper->prepareCache();
    objectHelper->loadObjectCacheFromCache();
    objectHelper->addObjectToCache(ObjectHelper::ObjectInfo(QStringLiteral("root")));
}

// Captions of one module's tables of one type, sorted by view_order and then alias. The order
// matters, because callers compare the list directly with titles().
QStringList DbModuleDiagramBuilderTest::tableCaptions(int module, const QString &typeName)
{
    QStringList rows = m_db.query(QStringLiteral("SELECT t.name_full FROM s_content_meta.t_table t JOIN "
                                                 "s_content_meta.t_table_type tt ON tt.id = t.table_type_id "
                                                 "WHERE tt.name_short = '%1' AND t.module_id = %2 "
                                                 "ORDER BY t.view_order, t.alias")
                                      .arg(typeName)
                                      .arg(module));
    return rows;
}

// Compares the built tree with the database twice, first for one module and then for two, using a
// single helper whose filter is changed in between.
void DbModuleDiagramBuilderTest::modulesAndObjectsMatchTheDatabase()
{
    auto filter = QSharedPointer<ModuleFilter>::create();
    // Id 0 is in the set but must not produce a node, which is why the root is expected to have
    // one child and not two.
    filter->modules = {2, 0};
    ModuleDiagramWidgetHelper helper(filter);
    QVERIFY(helper.buildDataModel());
    const QSharedPointer<ModuleDiagramItem> root = helper.getModel();
    QCOMPARE(root->title, QStringLiteral("Модули"));
    QCOMPARE(root->children.size(), 1);
    const QSharedPointer<ModuleDiagramItem> module = root->children.first();
    QCOMPARE(module->title, m_db.query(QStringLiteral("SELECT name_full FROM s_content_meta.t_module WHERE id = 2")).value(0));
    // A module's node carries the type "root", the same kind name that the top node of a component
    // filter has; the module's id is kept in userData.
    QCOMPARE(module->type, QStringLiteral("root"));
    QCOMPARE(module->userData.value(QStringLiteral("itemId")).toULongLong(), 2ULL);

    // Dictionaries, registers and procedures of the project module, as the
    // database rows give them.
    const auto dicts = childByType(module, QStringLiteral("dict_tables"));
    // Stops the test before the loop further down dereferences dicts; titles() alone would accept
    // a null pointer.
    QVERIFY(dicts);
    QCOMPARE(titles(dicts), tableCaptions(2, QStringLiteral("dict")));
    QCOMPARE(titles(childByType(module, QStringLiteral("register_tables"))), tableCaptions(2, QStringLiteral("register")));
    const QStringList procedures = m_db.query(
        QStringLiteral("SELECT name_full FROM s_content_meta.t_procedure WHERE module_id = 2 ORDER BY name_full"));
    // Without this check, a missing procedures folder and an empty query result would compare as
    // equal.
    QVERIFY(!procedures.isEmpty());
    QStringList built = titles(childByType(module, QStringLiteral("procedures")));
    // Both sides are sorted again with QString's ordering, because the database collation may
    // order the names differently. For procedures the content is checked, not the sequence.
    built.sort();
    QStringList expected = procedures;
    expected.sort();
    QCOMPARE(built, expected);
    for (const auto &object : dicts->children) {
        QCOMPARE(object->type, QStringLiteral("dict_table"));
        // A node holds its children by shared pointer, but its parents by weak pointer, so the two
        // directions do not keep each other alive; the weak one must be turned into a strong one
        // before comparing.
        QCOMPARE(object->parents.first().toStrongRef(), dicts);
        const quint64 id = object->userData.value(QStringLiteral("itemId")).toULongLong();
        // Looking the id up in t_table shows that itemId is the table's own id and that the table
        // belongs to module 2.
        QCOMPARE(m_db.query(QStringLiteral("SELECT module_id FROM s_content_meta.t_table WHERE id = %1").arg(id)).value(0),
                 QStringLiteral("2"));
    }
    // The modules folder is never walked.
    QVERIFY(!childByType(module, QStringLiteral("modules")));

    // Both modules: the platform module keeps its own dictionaries only.
    filter->modules = {1, 2};
    // The helper shares the filter object, so the new module set is seen without making another
    // helper. The rebuild replaces the earlier tree: two children are expected, not three.
    QVERIFY(helper.buildDataModel());
    QCOMPARE(helper.getModel()->children.size(), 2);
    for (const auto &m : helper.getModel()->children) {
        // The module set has no order, so each node is matched to its expected captions by its own
        // id and not by its position.
        const int id = int(m->userData.value(QStringLiteral("itemId")).toULongLong());
        QCOMPARE(titles(childByType(m, QStringLiteral("dict_tables"))), tableCaptions(id, QStringLiteral("dict")));
    }
    // A purpose is spelled as parent kind, dot, child kind, and getParentPurpose() gives the
    // parent for a child kind.
    QVERIFY(ModuleDiagramWidgetHelper::getPurposes().contains(QStringLiteral("dict_tables.dict_table")));
    QCOMPARE(ModuleDiagramWidgetHelper::getParentPurpose(QStringLiteral("dict_table")), QStringLiteral("dict_tables"));
}

// Builds a component filter by hand: root holds dict_tables, switched on with one table switched
// off inside, and register_tables, switched off as a whole.
void DbModuleDiagramBuilderTest::switchedOffFoldersAndObjectsAreLeftOut()
{
    const QStringList dicts = tableCaptions(2, QStringLiteral("dict"));
    // With fewer than two dictionaries, removing the first would leave nothing to compare below.
    QVERIFY(dicts.size() >= 2);
    // Uses the same sort order as tableCaptions(), so this id belongs to dicts[0]. That holds as
    // long as table type 1 is the one whose short name is dict.
    const QString firstId = m_db.query(QStringLiteral("SELECT t.id FROM s_content_meta.t_table t WHERE t.module_id = 2 "
                                                      "AND t.table_type_id = 1 ORDER BY t.view_order, t.alias LIMIT 1"))
                                .value(0);
    auto filter = QSharedPointer<ModuleFilter>::create();
    filter->modules = {2};
    auto root = filterNode("root", "", 0, true);
    auto dictFolder = filterNode("dict_tables", "root", 0, true);
    dictFolder->childs << filterNode("dict_table", "dict_tables", firstId.toULongLong(), false);
    root->childs << dictFolder << filterNode("register_tables", "root", 0, false);
    filter->componentFilter = root;
    ModuleDiagramWidgetHelper helper(filter);
    QVERIFY(helper.buildDataModel());
    // value(0) gives a null pointer for an empty list, so a missing module fails the check below
    // instead of crashing, as first() could.
    const auto module = helper.getModel()->children.value(0);
    QVERIFY(module);
    QVERIFY(!childByType(module, QStringLiteral("register_tables")));
    // Objects missing from the filter follow their folder; the switched-off one is gone.
    QCOMPARE(titles(childByType(module, QStringLiteral("dict_tables"))), dicts.mid(1));
    // An empty parent name matches a node under any parent, so the table is found by kind and id.
    // With the parent "other" the same kind and id find nothing.
    QCOMPARE(ModuleDiagramWidgetHelper::getFilterFor(root, QString(), QStringLiteral("dict_table"), firstId.toULongLong()),
             dictFolder->childs.first());
    QVERIFY(!ModuleDiagramWidgetHelper::getFilterFor(root, QStringLiteral("other"), QStringLiteral("dict_table"),
                                                     firstId.toULongLong()));

    // A switched-off root: no module gets a node.
    root->enabled = false;
    // root is the very object the filter holds, so switching it off reaches the helper. The build
    // still succeeds, but module 2 gets no node although it is still in the module set.
    QVERIFY(helper.buildDataModel());
    QVERIFY(helper.getModel()->children.isEmpty());
}

// A null filter makes the build fail, while an empty one succeeds with no modules. In the null
// case the titled root node is there all the same.
void DbModuleDiagramBuilderTest::emptyAndNullFilters()
{
    // The braces matter: with round brackets this line would declare a function instead of
    // creating a helper.
    ModuleDiagramWidgetHelper none{QSharedPointer<ModuleFilter>()};
    QVERIFY(!none.buildDataModel());
    QCOMPARE(none.getModel()->title, QStringLiteral("Модули"));
    ModuleDiagramWidgetHelper empty(QSharedPointer<ModuleFilter>::create());
    QVERIFY(empty.buildDataModel());
    QVERIFY(empty.getModel()->children.isEmpty());
}

namespace {
// Counts levels including the item itself: a leaf gives 1, an item with nothing but leaves below
// it gives 2. The item must not be null.
int depthOf(QTreeWidgetItem *item)
{
    int deepest = 0;
    for (int i = 0; i < item->childCount(); ++i)
        deepest = qMax(deepest, depthOf(item->child(i)));
    return deepest + 1;
}
} // namespace

// Calls the panel's slots directly, as a click or an edit would, and reads the results from the
// tree and from the applySettings signal.
void DbModuleDiagramBuilderTest::settingsPanelFromTheFilter()
{
    ModuleDiagramComponentSettingsWidget panel;
    QSignalSpy applied(&panel, &ModuleDiagramComponentSettingsWidget::applySettings);
    // Before the first fillData() there is nothing to apply, so accepting must not emit the
    // signal.
    panel.on_pbAcceptClicked();
    QCOMPARE(applied.count(), 0);
    // A null filter still leaves the root item in the tree, with no components below it.
    panel.fillData(QSharedPointer<ModuleFilter>());
    QCOMPARE(panel.tree()->topLevelItemCount(), 1);
    QCOMPARE(panel.root()->childCount(), 0);

    auto filter = QSharedPointer<ModuleFilter>::create();
    filter->componentFilter = filterNode("root", "", 0, true);
    filter->componentFilter->childs << filterNode("dict_tables", "root", 0, true)
                                    << filterNode("procedures", "root", 0, true);
    panel.fillData(filter);
    QCOMPARE(panel.root()->childCount(), 2);
    // The two filter nodes have no children of their own, so the deeper levels come from the
    // panel. The limits make sure that this unfolding ends.
    QVERIFY(depthOf(panel.root()->child(0)) <= 4);
    QVERIFY(depthOf(panel.root()->child(1)) <= 3);
    QCOMPARE(panel.root()->child(0)->data(0, Qt::UserRole + 1).toString(), QStringLiteral("dict_tables"));

    panel.on_pbAcceptClicked();
    QCOMPARE(applied.count(), 1);
    // The signal's first argument is a list with one entry per component, the second a single
    // entry with the defaults, whose kind names are both empty.
    const auto list = applied.first().at(0).value<QList<ModuleDiagramItemSettings>>();
    const auto defaults = applied.first().at(1).value<ModuleDiagramItemSettings>();
    QVERIFY(defaults.type.isEmpty() && defaults.parentType.isEmpty());
    QCOMPARE(defaults.formerType, QLatin1String(ModuleDiagramKeys::FormerArchimedeanSpiral));
    QCOMPARE(defaults.color, QColor(135, 206, 250));
    QVERIFY(defaults.visible);
    QVERIFY(!list.isEmpty());
    QCOMPARE(list.first().type, QStringLiteral("dict_tables"));
    QCOMPARE(list.first().parentType, QStringLiteral("root"));
    for (const auto &entry : list) {
        QCOMPARE(entry.itemType, QLatin1String(ModuleDiagramKeys::ItemBase));
        QVERIFY(entry.linkType.isEmpty());
    }
    // A colour or a layout set on a kind with sub-kinds is offered to the
    // whole branch (a non-zero answer takes it); on a leaf nothing is asked.
    QStringList questions;
    int answer = 1;
    // The emitter reads the answer through the pointer as soon as the signal returns, so the
    // connection must be direct. The lambda holds questions and answer by reference, so a later
    // change of answer takes effect without reconnecting.
    const QMetaObject::Connection asking = connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, &panel,
        [&questions, &answer](QString text, int *result) {
            questions << text;
            *result = answer;
        },
        Qt::DirectConnection);
    QTreeWidgetItem *branch = panel.root()->child(0);
    QVERIFY(branch->childCount() > 0);
    QTreeWidgetItem *leaf = branch;
    while (leaf->childCount() > 0)
        leaf = leaf->child(0);
    // Makes the item current and then reports the edit by hand. The sibling index selects the
    // edited column, 1 for the colour and 2 for the layout, whichever column is current.
    const auto changed = [&panel](QTreeWidgetItem *item, int column) {
        panel.tree()->setCurrentItem(item);
        panel.on_itemDataChanged(panel.tree()->currentIndex().sibling(panel.tree()->currentIndex().row(), column));
    };
    const int colorRole = Qt::UserRole + 80;
    branch->setData(1, colorRole, QColor(Qt::red));
    changed(branch, 1);
    QCOMPARE(questions, QStringList{QStringLiteral("Применить цвет ко всем элементам?")});
    QCOMPARE(qvariant_cast<QColor>(leaf->data(1, colorRole)), QColor(Qt::red));
    answer = 0;
    // With the answer 0 the question is still asked, making two in all, but the leaf keeps the red
    // it took before.
    branch->setData(1, colorRole, QColor(Qt::green));
    changed(branch, 1);
    QCOMPARE(questions.size(), 2);
    QCOMPARE(qvariant_cast<QColor>(leaf->data(1, colorRole)), QColor(Qt::red));
    // The leaf has no sub-kinds, so the number of questions must stay at 2.
    leaf->setData(1, colorRole, QColor(Qt::blue));
    changed(leaf, 1);
    QCOMPARE(questions.size(), 2);
    answer = 1;
    // A layout is stored twice in its cell, as a caption to display and as a key in UserRole. Both
    // must reach the leaf, or the shown text and the stored key would disagree.
    branch->setData(2, Qt::DisplayRole, QStringLiteral("Дерево"));
    branch->setData(2, Qt::UserRole, QLatin1String(ModuleDiagramKeys::FormerTree));
    changed(branch, 2);
    QCOMPARE(questions.last(), QStringLiteral("Применить компоновщик ко всем элементам?"));
    QCOMPARE(leaf->data(2, Qt::UserRole).toString(), QLatin1String(ModuleDiagramKeys::FormerTree));
    QCOMPARE(leaf->text(2), QStringLiteral("Дерево"));
    disconnect(asking);

    // Unchecking the root unchecks every component.
    panel.root()->setCheckState(0, Qt::Unchecked);
    // Setting a check state from code does not count as a click, so the slot is called with the
    // index of the root item.
    panel.on_treeViewClicked(panel.tree()->model()->index(0, 0));
    panel.on_pbAcceptClicked();
    for (const auto &entry : applied.last().at(0).value<QList<ModuleDiagramItemSettings>>())
        QVERIFY(!entry.visible);
}

namespace {
// Looks at direct children only and gives nullptr when none has the purpose.
QTreeWidgetItem *childWithPurpose(QTreeWidgetItem *item, const QString &purpose)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->data(0, ModuleDiagramFilterWidget::PurposeRole).toString() == purpose)
            return item->child(i);
    return nullptr;
}
} // namespace

// Follows the filter widget through one session: first build, clicks that rebuild the tree,
// accepting, showing again, cancelling and resetting. Each part starts from the state the previous
// one left.
void DbModuleDiagramBuilderTest::filterWidgetChoosesModulesAndObjects()
{
    using W = ModuleDiagramFilterWidget;
    W widget(true, QStringLiteral("Выбор"), QStringLiteral("Выгрузить"));
    QSignalSpy applied(&widget, &W::applyDiagramFilter);
    // While a build lets the GUI process events (each step of its wait
    // dialog), the tree takes no input: it is disabled until it is whole.
    QList<bool> enabledWhileBuilding;
    // Connected before show(), because the first build runs while the widget is being shown. A
    // direct connection reads the enabled state at the moment of the signal, not after the build.
    const QMetaObject::Connection refreshed = connect(
        systemUtils, &SystemUtils::refreshWaitDialogInGui, &widget,
        [&widget, &enabledWhileBuilding](qlonglong, bool *, bool) {
            enabledWhileBuilding << widget.findChild<QTreeWidget *>()->isEnabled();
        },
        Qt::DirectConnection);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QVERIFY(!enabledWhileBuilding.isEmpty());
    QVERIFY(!enabledWhileBuilding.contains(true));
    QVERIFY(widget.findChild<QTreeWidget *>()->isEnabled());
    // Without a filter: every module and component object checked, the service branch not.
    QCOMPARE(widget.modules()->childCount(), 2);
    for (int i = 0; i < widget.modules()->childCount(); ++i)
        QCOMPARE(widget.modules()->child(i)->checkState(0), Qt::Checked);
    QTreeWidgetItem *dicts = childWithPurpose(widget.components(), QStringLiteral("dict_tables"));
    QVERIFY(dicts);
    QCOMPARE(dicts->child(0)->text(0), QStringLiteral("Все"));
    // The first child is the "Все" entry, hence the minus one. The dictionaries of both modules
    // are listed together in this one folder.
    QCOMPARE(dicts->childCount() - 1, tableCaptions(1, "dict").size() + tableCaptions(2, "dict").size());
    QCOMPARE(widget.serviceComponents()->checkState(0), Qt::Unchecked);

    // A click on the name of "Модули" or of a module that leaves its mark
    // as it was keeps the marks taken off below "Компоненты".
    QTreeWidget *tree = widget.findChild<QTreeWidget *>();
    tree->setFocus();
    const QModelIndex modulesIndex = tree->model()->index(0, 0);
    dicts->child(1)->setCheckState(0, Qt::Unchecked);
    const QString unmarked = dicts->child(1)->text(0);
    for (const QModelIndex &clicked : {modulesIndex, tree->model()->index(0, 0, modulesIndex)}) {
        widget.on_treeViewClicked(clicked);
        // Looked up again after each click, since a rebuild may have replaced the items and left
        // the old pointer dangling.
        dicts = childWithPurpose(widget.components(), QStringLiteral("dict_tables"));
        QVERIFY(dicts);
        QCOMPARE(dicts->child(1)->text(0), unmarked);
        QCOMPARE(dicts->child(1)->checkState(0), Qt::Unchecked);
    }
    // Puts the mark back, so that the next part starts with every dictionary checked again.
    dicts->child(1)->setCheckState(0, Qt::Checked);

    // Unchecking module 1 leaves the objects of module 2 only.
    QTreeWidgetItem *platform = nullptr;
    for (int i = 0; i < widget.modules()->childCount(); ++i)
        if (widget.modules()->child(i)->data(0, W::ObjectIdRole).toULongLong() == 1)
            platform = widget.modules()->child(i);
    QVERIFY(platform);
    // The mark is changed first and the click reported afterwards, as with a real mouse click; the
    // slot compares against the new mark.
    platform->setCheckState(0, Qt::Unchecked);
    widget.on_treeViewClicked(widget.findChild<QTreeWidget *>()->model()->index(platform->parent()->indexOfChild(platform), 0,
                                                                                 widget.findChild<QTreeWidget *>()->model()->index(0, 0)));
    dicts = childWithPurpose(widget.components(), QStringLiteral("dict_tables"));
    QCOMPARE(dicts->childCount() - 1, tableCaptions(2, "dict").size());
    // That rebuild leaves the tree enabled, with the keyboard focus it had.
    QVERIFY(tree->isEnabled());
    // Qt takes the focus away from a widget that is disabled, so the focus set on the tree earlier
    // has to be given back after the rebuild.
    QCOMPARE(widget.focusWidget(), tree);
    disconnect(refreshed);
    // "Все" unchecked: the folder lists its objects one by one; one switched off.
    dicts->child(0)->setCheckState(0, Qt::Unchecked);
    // Child 0 is "Все", so child 1 is the first dictionary of module 2, the one that mid(1) drops
    // from the expected captions at the end.
    dicts->child(1)->setCheckState(0, Qt::Unchecked);
    widget.on_pbAccept_clicked();
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.first().at(1).value<W::ReturnStatus>(), W::ReturnAccept);
    const auto filter = applied.first().at(0).value<QSharedPointer<ModuleFilter>>();
    QCOMPARE(filter->modules, QSet<quint64>{2});
    QVERIFY(!widget.isVisible());

    // The accepted filter survives its JSON form and drives the builder.
    const auto reread = ModuleFilterSerializer::fromJson(ModuleFilterSerializer::toJson(filter));
    ModuleDiagramWidgetHelper helper(reread);
    QVERIFY(helper.buildDataModel());
    const auto module = helper.getModel()->children.value(0);
    QVERIFY(module);
    QCOMPARE(titles(childByType(module, QStringLiteral("dict_tables"))), tableCaptions(2, "dict").mid(1));
    QVERIFY(!childByType(module, QStringLiteral("table_types")));

    // Shown again with that filter: Escape returns it unchanged, reset returns none.
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::keyClick(&widget, Qt::Key_Escape);
    QCOMPARE(applied.last().at(1).value<W::ReturnStatus>(), W::ReturnCancel);
    // Shared pointers compare by address, so this checks that cancelling hands back the same
    // filter object and not an equal copy.
    QCOMPARE(applied.last().at(0).value<QSharedPointer<ModuleFilter>>(), filter);
    widget.on_pbReset_clicked();
    QCOMPARE(applied.last().at(1).value<W::ReturnStatus>(), W::ReturnReset);
    // A reset is reported with a null filter, which differs from a filter that has no modules.
    QVERIFY(applied.last().at(0).value<QSharedPointer<ModuleFilter>>().isNull());
}

QTEST_MAIN(DbModuleDiagramBuilderTest)
#include "tst_db_modulediagrambuilder.moc"
