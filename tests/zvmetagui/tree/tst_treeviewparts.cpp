/*
 * Drives a BaseTreeView and its BaseTreeModel through their public calls and checks the edge
 * cases: what properties turn into, how rows are stored, filtered, checked and read back, and
 * which signals come out. The helpers build the data: row() and group() make the maps that
 * addRowsToTree takes, value() makes constructor properties, and texts() reads the result back in
 * the model's present order. The tests share no view; each builds its own, and only the globals
 * set up in initTestCase are common to them. The later tests have a signal handler reload the
 * tree, delete the component or choose another item in the middle of a change, then check what is
 * left.
 */
#include "formtestutil.h"

#include "tree/basetreemodel.h"
#include "tree/basetreeview.h"

#include "advancedtreewidget.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QFont>
#include <QHeaderView>
#include <QMimeData>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

namespace {

// Makes one row in the form addRowsToTree reads. With no columns given, the row gets a single
// column whose caption is its name, so row("a") can be found by the text "a" as well as by its
// name. Optional parts are left out of the map rather than written empty, so the tests also cover
// rows that lack those keys.
QVariantMap row(const QString &name, const QString &group = QString(), quint64 id = 0,
                const QVariantList &columns = QVariantList())
{
    QVariantMap map{{QStringLiteral("name"), name}};
    map.insert(QStringLiteral("columns"),
               columns.isEmpty() ? QVariantList{QVariantMap{{QStringLiteral("caption"), name}}} : columns);
    // The test is for null, not for empty: an empty but non-null group name would still be written
    // to the map.
    if (!group.isNull())
        map.insert(QStringLiteral("group"), group);
    // Zero stands for "no id given", so a row cannot be given the id 0 through this helper.
    if (id)
        map.insert(QStringLiteral("id"), id);
    return map;
}

// A group is an ordinary row with isGroup added. The second argument is the name of the parent
// group, so groups can be nested; filterAndCheckAll puts "child" inside "top2" this way.
QVariantMap group(const QString &name, const QString &parent = QString(), quint64 id = 0)
{
    QVariantMap map = row(name, parent, id);
    map.insert(QStringLiteral("isGroup"), true);
    return map;
}

// Wraps a value as a property for the view's constructor. The name goes through fromLatin1, so it
// must stay within Latin-1.
ObjectPropertyPointer value(const char *name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QString::fromLatin1(name), v));
}

// Looks a property up by name and gives its value. A missing property, or one of another class,
// gives an invalid QVariant instead of a null dereference, so the caller's comparison fails with a
// readable message.
QVariant reported(const ObjectPropertyList &list, const char *name)
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(list, QString::fromLatin1(name)));
    return p ? p->value : QVariant();
}

// Collects the display texts of one column for the direct children of parent, without descending
// further. Rows are read in the order the model shows them now, so the result reflects sorting and
// filtering.
QStringList texts(BaseTreeModel *model, const QModelIndex &parent = QModelIndex(), int column = 0)
{
    QStringList result;
    for (int r = 0; r < model->rowCount(parent); ++r)
        result << model->index(r, column, parent).data().toString();
    return result;
}

} // namespace

// The tree view component against the edge cases of its description: the
// properties and drag modes, rows with flags, fonts and check boxes, rows
// read back and removed, the filter, the current item and check states.
class TestTreeViewParts : public QObject
{
    Q_OBJECT

private:
    // Gives a view with captions C0, C1 and so on, added straight to the model without properties
    // or refreshWidget. The caller owns the view: the tests put it in a unique_ptr, except the one
    // whose handler deletes it.
    BaseTreeView *makeView(int columns = 2)
    {
        auto *view = new BaseTreeView();
        for (int c = 0; c < columns; ++c)
            view->model()->addColumn(QStringLiteral("C%1").arg(c), {{1, QStringLiteral("C%1").arg(c)}});
        return view;
    }

private slots:
    // QtTest runs this once before the other slots, so the globals exist before the first view is
    // built. systemUtils is a pointer and is tested before use.
    void initTestCase()
    {
        zvformtest::initGuiFormGlobals(0, false);
        if (systemUtils)
            systemUtils->setShowErrorMessages(false);
    }

    // Properties go in through the constructor, and refreshWidget is called before the resulting
    // widget state is read. Each case has its own view, so no setting carries over from one to the
    // next.
    void propertiesAndDragModes()
    {
        {
            // No refreshWidget here: the defaults have to be reported by a view that has only been
            // constructed.
            BaseTreeView fresh;
            const ObjectPropertyList list = fresh.getProperties();
            QCOMPARE(reported(list, "baseTreeWidgetDragDropMode").toString(), QStringLiteral("DragOnly"));
            QCOMPARE(reported(list, "itemsIconSize").toString(), QStringLiteral("(15, 15)"));
        }
        {
            // Both settings speak about dragging. The expected result is the DragDrop that was
            // named, with drops accepted, so the internal move switch must not override it.
            BaseTreeView both(ObjectPropertyList{value("baseTreeWidgetInternalMoveMode", true),
                                                 value("baseTreeWidgetDragDropMode", QStringLiteral("DragDrop"))});
            both.refreshWidget();
            QCOMPARE(both.view()->dragDropMode(), QAbstractItemView::DragDrop);
            QVERIFY(both.view()->acceptDrops());
        }
        {
            // An unknown mode name has to end in DragOnly, the same mode a fresh view reports, and
            // therefore without accepting drops.
            BaseTreeView unknown(ObjectPropertyList{value("baseTreeWidgetDragDropMode", QStringLiteral("Sideways"))});
            unknown.refreshWidget();
            QCOMPARE(unknown.view()->dragDropMode(), QAbstractItemView::DragOnly);
            QVERIFY(!unknown.view()->acceptDrops());
        }
        // Pairs of size text and expected icon size. A blank around the comma is accepted, but the
        // parentheses are required: "32, 24" without them gives 0 by 0, not the default 15 by 15.
        const struct
        {
            const char *text;
            QSize size;
        } sizes[] = {{"(32,24)", {32, 24}}, {"(32 , 24)", {32, 24}}, {"32, 24", {0, 0}}};
        for (const auto &entry : sizes) {
            BaseTreeView sized(ObjectPropertyList{value("itemsIconSize", QString::fromLatin1(entry.text))});
            sized.refreshWidget();
            QCOMPARE(sized.view()->iconSize(), entry.size);
        }
        // The same rows text twice adds nothing; after clear it loads again.
        const QString rows = QStringLiteral("[{\"name\":\"a\",\"columns\":[{\"caption\":\"a\"}]}]");
        // Here the rows come from JSON text in a property, not from addRowsToTree. Two refreshes
        // in a row must leave one row; loading the text each time would give two.
        BaseTreeView loaded(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]")),
                                               value("baseTreeWidgetRows", rows)});
        loaded.refreshWidget();
        loaded.refreshWidget();
        QCOMPARE(loaded.model()->rowCount(), 1);
        // clear() must also make the view forget that this rows text was loaded. Otherwise the
        // next refresh would take the text for unchanged and leave the tree empty.
        loaded.clear();
        loaded.refreshWidget();
        QCOMPARE(loaded.model()->rowCount(), 1);
        // Only "DESC" sorts descending.
        loaded.addRowsToTree({row(QStringLiteral("b"))});
        // Two rows, "a" and "b", are enough to tell the directions apart: lower-case "desc" still
        // gives a, b and only the upper-case word gives b, a.
        loaded.setSortEnable(true);
        loaded.setSorts(0, QStringLiteral("desc"));
        QCOMPARE(texts(loaded.model()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        loaded.setSorts(0, QStringLiteral("DESC"));
        QCOMPARE(texts(loaded.model()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        // A name outside the value names changes nothing.
        loaded.setValue(QStringLiteral("somethingElse"), QString(), false);
    }

    // Uses a single column, so section 1 is the first one out of range and must give an invalid
    // value.
    void modelSortAndHeader()
    {
        std::unique_ptr<BaseTreeView> view(makeView(1));
        BaseTreeModel *model = view->model();
        QVERIFY(!model->headerData(1, Qt::Horizontal).isValid());
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // The orientation makes no difference to the caption: asked for a vertical header, section
        // 0 still answers with the column's text.
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("C0"));
        // Numbers compare as numbers when the first item holds a number.
        view->addRowsToTree({row(QStringLiteral("x"), QString(), 1, {QVariantMap{{QStringLiteral("caption"), 10}}}),
                             row(QStringLiteral("y"), QString(), 2, {QVariantMap{{QStringLiteral("caption"), 9}}})});
        // Switching sorting on is enough to sort ascending, with no call to setSorts. The captions
        // are the integers 10 and 9, so the order becomes 9, 10; compared as text, "10" would come
        // before "9".
        view->setSortEnable(true);
        QCOMPARE(texts(model), (QStringList{QStringLiteral("9"), QStringLiteral("10")}));
        // Restoring the insertion order twice gives the same order.
        view->setSortEnable(false);
        // Kept after the first switch-off and compared after the second, so restoring an order
        // that is already restored must move nothing. The last check ties it to the real insertion
        // order, 10 then 9.
        const QStringList inserted = texts(model);
        view->setSortEnable(false);
        QCOMPARE(texts(model), inserted);
        QCOMPARE(inserted, (QStringList{QStringLiteral("10"), QStringLiteral("9")}));
    }

    // Covers how the optional keys of a row turn into model roles and flags. The first part uses
    // the ordinary mode and the last part the simplified one, which has its own call for adding
    // rows.
    void rowsWithFlagsFontsAndChecks()
    {
        std::unique_ptr<BaseTreeView> view(makeView(1));
        BaseTreeModel *model = view->model();
        QVariantMap enabledOnly = row(QStringLiteral("e"));
        // A flags map replaces the default flags instead of adding to them: with only
        // itemIsEnabled set, the item is neither selectable nor draggable.
        enabledOnly.insert(QStringLiteral("flags"), QVariantMap{{QStringLiteral("itemIsEnabled"), true}});
        QVariantMap none = row(QStringLiteral("n"));
        // An empty flags map still counts as given. This row must end with no flags at all, while
        // row "p", which has no flags key, gets the defaults.
        none.insert(QStringLiteral("flags"), QVariantMap());
        // It is the presence of isChecked, not its value, that makes a cell checkable: false gives
        // a check box that starts unchecked.
        QVariantMap checked = row(QStringLiteral("c"), QString(), 0,
                                  {QVariantMap{{QStringLiteral("caption"), QStringLiteral("c")},
                                               {QStringLiteral("isChecked"), false}}});
        QVariantMap overload = row(QStringLiteral("o"));
        overload.insert(QStringLiteral("isOverload"), true);
        view->addRowsToTree({enabledOnly, none, checked, overload, row(QStringLiteral("p"))});
        // Finds a top-level row by its text, so the checks below do not depend on row order. When
        // nothing matches it returns an invalid index, whose data() is an invalid QVariant.
        const auto find = [model](const QString &name) {
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->index(r, 0).data().toString() == name)
                    return model->index(r, 0);
            }
            return QModelIndex();
        };
        QCOMPARE(int(model->flags(find(QStringLiteral("e")))), int(Qt::ItemIsEnabled));
        QCOMPARE(int(model->flags(find(QStringLiteral("n")))), 0);
        // 37 is ItemIsSelectable (1) + ItemIsDragEnabled (4) + ItemIsEnabled (32), the flags of a
        // plain row that says nothing about them.
        QCOMPARE(int(model->flags(find(QStringLiteral("p")))), 37);
        // An invalid QVariant also converts to 0, so this line alone would pass for a cell without
        // a check box. The CheckableRole check that follows tells the two cases apart, and row "p"
        // shows the other side.
        QCOMPARE(find(QStringLiteral("c")).data(Qt::CheckStateRole).toInt(), 0);
        QVERIFY(find(QStringLiteral("c")).data(BaseTreeModel::CheckableRole).toBool());
        QVERIFY(!find(QStringLiteral("p")).data(BaseTreeModel::CheckableRole).toBool());
        QVERIFY(!find(QStringLiteral("p")).data(Qt::CheckStateRole).isValid());
        QVERIFY(!find(QStringLiteral("o")).data(Qt::DecorationRole).isValid());
        // The rows of a group keep their insertion positions 0, 1, 2.
        std::unique_ptr<BaseTreeView> grouped(makeView(1));
        // One group with three children, followed by two top-level rows. The children's positions
        // count from 0 within their group, so neither the group itself nor t1 and t2 may shift
        // them.
        grouped->addRowsToTree({group(QStringLiteral("g")), row(QStringLiteral("a"), QStringLiteral("g")),
                                row(QStringLiteral("b"), QStringLiteral("g")), row(QStringLiteral("c"), QStringLiteral("g")),
                                row(QStringLiteral("t1")), row(QStringLiteral("t2"))});
        BaseTreeModel *m = grouped->model();
        const QModelIndex g = m->index(0, 0);
        QList<int> children;
        for (int r = 0; r < m->rowCount(g); ++r)
            children << m->index(r, 0, g).data(BaseTreeModel::PositionRole).toInt();
        QCOMPARE(children, (QList<int>{0, 1, 2}));

        // Simplified mode: three columns raise the column count; a disabled
        // plain row without flags is 5; a group's first column font wins.
        std::unique_ptr<BaseTreeView> simple(
            new BaseTreeView(ObjectPropertyList{value("baseTreeWidgetSimplifiedMode", true)}));
        simple->refreshWidget();
        // Only one column is added here, while row "s" brings three captions. The column count of
        // 3 checked below can therefore only come from adding the rows.
        simple->model()->addColumn(QStringLiteral("C0"), {{1, QStringLiteral("C0")}});
        QVariantMap three = row(QStringLiteral("s"), QString(), 0,
                                {QVariantMap{{QStringLiteral("caption"), QStringLiteral("s")}},
                                 QVariantMap{{QStringLiteral("caption"), QStringLiteral("s2")}},
                                 QVariantMap{{QStringLiteral("caption"), QStringLiteral("s3")}}});
        // Without a flags map, isEnabled takes just the enabled bit away from the default: 37 - 32
        // = 5, still selectable and draggable.
        three.insert(QStringLiteral("isEnabled"), false);
        // A group without a font of its own is shown bold, as the "bold" group checks. This one
        // brings an italic font, which must replace the bold default and not be merged with it,
        // hence italic and not bold.
        QVariantMap italic = group(QStringLiteral("it"));
        italic.insert(QStringLiteral("columns"),
                      QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("it")},
                                               {QStringLiteral("font"), QVariantMap{{QStringLiteral("italic"), true}}}}});
        simple->addRowsToSimplifiedTree({three, italic, group(QStringLiteral("bold"))});
        BaseTreeModel *sm = simple->model();
        QCOMPARE(sm->columnCount(), 3);
        // The rows are found again by text, because the order of groups and plain rows is not
        // assumed here. An index that is not found stays invalid and makes the checks on it fail.
        QModelIndex s, it, bold;
        for (int r = 0; r < sm->rowCount(); ++r) {
            const QString t = sm->index(r, 0).data().toString();
            if (t == QLatin1String("s"))
                s = sm->index(r, 0);
            else if (t == QLatin1String("it"))
                it = sm->index(r, 0);
            else if (t == QLatin1String("bold"))
                bold = sm->index(r, 0);
        }
        QCOMPARE(int(sm->flags(s)), 5);
        const QFont itFont = it.data(Qt::FontRole).value<QFont>();
        QVERIFY(itFont.italic() && !itFont.bold());
        QVERIFY(bold.data(Qt::FontRole).value<QFont>().bold());
    }

    // Follows rows out of the tree again: single values by id, whole items by id, and the complete
    // list that can be added to another view.
    void rowsReadBackAndRemoved()
    {
        std::unique_ptr<BaseTreeView> view(makeView(2));
        // The two children differ only in case, so removing "A" shows whether names are compared
        // exactly. The group has a Cyrillic name, so finding it regardless of case needs more than
        // ASCII case folding.
        view->addRowsToTree({group(QStringLiteral("Группа"), QString(), 1), row(QStringLiteral("a"), QStringLiteral("Группа"), 2),
                             row(QStringLiteral("A"), QStringLiteral("Группа"), 3), row(QStringLiteral("top"), QString(), 4)});
        BaseTreeModel *model = view->model();
        // The last argument is not a Qt role here: 0 gives the row's id, 2, while the display role
        // of the same cell would give the text "a". An id that is not in the tree gives an invalid
        // value.
        QCOMPARE(view->getItemDataByItemId(2, 0, 0).toULongLong(), quint64(2));
        QCOMPARE(view->getItemDataByItemId(2, 0, 100).toBool(), true);
        QVERIFY(!view->getItemDataByItemId(99, 0, 0).isValid());
        const QVariantMap leaf = view->getAllItemDataByItemId(2).toMap();
        QVERIFY(leaf.value(QStringLiteral("childrenData")).toList().isEmpty());
        // groupId is present only for an item that has a parent group. For the top-level row the
        // key is missing altogether, not set to zero, so code that reads these maps has to test
        // for it.
        const QVariantMap topMap = view->getAllItemDataByItemId(4).toMap();
        QVERIFY(!topMap.value(QStringLiteral("columnsData")).toList().first().toMap().contains(QStringLiteral("groupId")));
        QVERIFY(leaf.value(QStringLiteral("columnsData")).toList().first().toMap().contains(QStringLiteral("groupId")));
        // Read back and added again: the same hierarchy.
        const QVariantList rows = view->getRowsFromTree();
        // getRowsFromTree and addRowsToTree have to be inverses. The second view is filled only
        // from what the first one gave, and the lists are compared whole, so a change of order,
        // nesting or column data would show.
        std::unique_ptr<BaseTreeView> again(makeView(2));
        again->addRowsToTree(rows);
        QCOMPARE(again->getRowsFromTree(), rows);
        // The group is looked up ignoring case, the name exactly.
        view->removeRowsFromTree({QVariantMap{{QStringLiteral("group"), QStringLiteral("группа")},
                                              {QStringLiteral("name"), QStringLiteral("A")}}});
        // There are two top-level rows and their order is not assumed: if the last one is not the
        // group, the first one is. Taking the wrong row would list the children of "top", which
        // has none.
        const QModelIndex g = model->index(model->rowCount() - 1, 0).data().toString() == QStringLiteral("Группа")
                                  ? model->index(model->rowCount() - 1, 0)
                                  : model->index(0, 0);
        QCOMPARE(texts(model, g), QStringList{QStringLiteral("a")});
        // The top-level item's text only: its name stays.
        const int topRow = texts(model).indexOf(QStringLiteral("top"));
        QVERIFY(topRow >= 0);
        // The item is addressed by its top-level row number, not by id. The key in the map is
        // "name", yet it is the display text that changes, while NameRole keeps the value the row
        // was added with.
        view->setTopLevelItemData(topRow, QVariantMap{{QStringLiteral("name"), QStringLiteral("renamed")}});
        QCOMPARE(model->index(topRow, 0).data().toString(), QStringLiteral("renamed"));
        QCOMPARE(model->index(topRow, 0).data(BaseTreeModel::NameRole).toString(), QStringLiteral("top"));
        // No columns: no payload.
        std::unique_ptr<BaseTreeView> bare(new BaseTreeView());
        // The row brings a caption, but the model has no column to hold it, so both the drag
        // payload and columnsData have to come back empty.
        bare->addRowsToTree({row(QStringLiteral("z"), QString(), 7)});
        QVERIFY(bare->getMimeDataById(7).isEmpty());
        QVERIFY(bare->getAllItemDataByItemId(7).toMap().value(QStringLiteral("columnsData")).toList().isEmpty());
    }

    // The same tree serves the filter and then check-all, so every filter is cleared again before
    // the next part starts.
    void filterAndCheckAll()
    {
        std::unique_ptr<BaseTreeView> view(makeView(2));
        const auto two = [](const QString &a, const QString &b) {
            return QVariantList{QVariantMap{{QStringLiteral("caption"), a}}, QVariantMap{{QStringLiteral("caption"), b}}};
        };
        // The tree is ABC (1) with "under" (6), and top2 (2) with "child" (3) and "other" (5);
        // "grand" (4) sits inside "child". Groups come before the rows that name them. Only ABC
        // and grand have chosen texts in the second column, "x" and "y".
        QVariantMap top1 = group(QStringLiteral("ABC"), QString(), 1);
        top1.insert(QStringLiteral("columns"), two(QStringLiteral("ABC"), QStringLiteral("x")));
        QVariantMap top2 = group(QStringLiteral("top2"), QString(), 2);
        QVariantMap child = group(QStringLiteral("child"), QStringLiteral("top2"), 3);
        QVariantMap grand = row(QStringLiteral("grand"), QStringLiteral("child"), 4, two(QStringLiteral("zab"), QStringLiteral("y")));
        QVariantMap other = row(QStringLiteral("other"), QStringLiteral("top2"), 5);
        view->addRowsToTree({top1, top2, child, grand, other, row(QStringLiteral("under"), QStringLiteral("ABC"), 6)});
        BaseTreeModel *model = view->model();
        view->filterByText(QStringLiteral("ab"));
        // Matching ignores case and looks inside the text: "ab" is found in "ABC" and in "zab".
        // The second top row, top2, does not match itself and stays only because grand, two levels
        // below, does.
        QCOMPARE(texts(model).size(), 2);
        // Visibility goes both ways from a match. "under" does not match but its parent does, so
        // it is shown; "child" is shown as the way to grand; "other" has no matching relative
        // above or below it and is hidden.
        QVERIFY(model->findItemById(6)->isVisible());
        QVERIFY(model->findItemById(3)->isVisible());
        QVERIFY(model->findItemById(4)->isVisible());
        QVERIFY(!model->findItemById(5)->isVisible());
        // Two columns: both must match.
        view->filterByText(QStringLiteral("y"), 1);
        // The "ab" filter on the first column is still set. ABC passes it but has "x" in the
        // second column, so it drops out, while grand has "zab" and "y" and passes both.
        QVERIFY(!model->findItemById(1)->isVisible());
        QVERIFY(model->findItemById(4)->isVisible());
        view->filterByText(QString(), 1);
        view->filterByText(QString());
        // Clearing a filter with an empty text has to remove its entry. A leftover entry with
        // nothing in it would make the model look filtered.
        QVERIFY(model->getFilters().isEmpty());
        QVERIFY(model->findItemById(5)->isVisible());
        // Two roles of one column: clearing the first keeps the second.
        view->filterByRole(QStringLiteral("zab"), 0, 0);
        // The filters of a column are kept by role, so this one stands beside the text filter
        // instead of replacing it. Grand satisfies both: its text is "zab" and its name is
        // "grand".
        view->filterByRole(QStringLiteral("grand"), 0, BaseTreeModel::NameRole);
        view->filterByRole(QString(), 0, 0);
        QCOMPARE(model->getFilters().value(0).size(), 1);
        QVERIFY(model->getFilters().value(0).contains(BaseTreeModel::NameRole));
        // A search without fields must leave the filters already set alone, so the name filter is
        // still the only one for column 0.
        view->search(QVariantMap());
        QCOMPARE(model->getFilters().value(0).size(), 1);
        view->filterByRole(QString(), 0, BaseTreeModel::NameRole);
        // Check all: a negative column does nothing, a disabled top item
        // keeps its state, hidden ones only without processOnlyValidItems.
        QVariantMap disabled = row(QStringLiteral("off"), QString(), 8);
        // Flags that name only itemIsSelectable leave the item disabled, since a flags map
        // replaces the defaults.
        disabled.insert(QStringLiteral("flags"), QVariantMap{{QStringLiteral("itemIsSelectable"), true}});
        view->addRowsToTree({disabled});
        view->checkOrUncheckAllItems(true, -1);
        // No cell in this tree was given isChecked, so an invalid check state means that nothing
        // has been written yet. The checks below rely on the same fact.
        QVERIFY(!model->indexOfItem(model->findItemById(1), 0).data(Qt::CheckStateRole).isValid());
        view->filterByText(QStringLiteral("top2"));
        // The third argument limits the work to shown items. With the filter "top2", ABC is hidden
        // and stays untouched, while top2 gets 2, which is Qt::Checked.
        view->checkOrUncheckAllItems(true, 0, true);
        QVERIFY(!model->findItemById(1)->value(0, Qt::CheckStateRole).isValid());
        QCOMPARE(model->findItemById(2)->value(0, Qt::CheckStateRole).toInt(), 2);
        // Without the limit, the hidden ABC is checked too. Item 8 is also hidden, but it is
        // disabled as well, and that still keeps it out.
        view->checkOrUncheckAllItems(true, 0, false);
        QCOMPARE(model->findItemById(1)->value(0, Qt::CheckStateRole).toInt(), 2);
        QVERIFY(!model->findItemById(8)->value(0, Qt::CheckStateRole).isValid());
    }

    // QtTest pairs this with the test of the same name without "_data" and runs that test once for
    // each row. An empty text means that no filter is set at all.
    void checkAllReachesHiddenItems_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no filter") << QString();
        QTest::newRow("first group hidden") << QStringLiteral("beta");
        QTest::newRow("every item hidden") << QStringLiteral("nothing matches");
    }

    void checkAllReachesHiddenItems()
    {
        // A top item hidden by the filter is checked as a shown one is: one
        // signal each, and its children follow it.
        QFETCH(QString, filter);
        std::unique_ptr<BaseTreeView> view(makeView(1));
        // Every cell starts with an explicit unchecked box, so the later values 2 and 0 are real
        // changes and not states created by the check itself.
        const auto unchecked = [](const QString &caption) {
            return QVariantList{QVariantMap{{QStringLiteral("caption"), caption}, {QStringLiteral("isChecked"), false}}};
        };
        QVariantMap alpha = group(QStringLiteral("alpha"), QString(), 1);
        alpha.insert(QStringLiteral("columns"), unchecked(QStringLiteral("alpha")));
        QVariantMap beta = group(QStringLiteral("beta"), QString(), 3);
        beta.insert(QStringLiteral("columns"), unchecked(QStringLiteral("beta")));
        view->addRowsToTree({alpha, row(QStringLiteral("a1"), QStringLiteral("alpha"), 2, unchecked(QStringLiteral("a1"))),
                             beta, row(QStringLiteral("b1"), QStringLiteral("beta"), 4, unchecked(QStringLiteral("b1")))});
        BaseTreeModel *model = view->model();
        if (!filter.isEmpty()) {
            view->filterByText(filter);
            // Confirms the premise of the filtered cases: alpha is hidden both by "beta" and by
            // the text that matches nothing. Otherwise the test would only repeat the unfiltered
            // case.
            QVERIFY(!model->findItemById(1)->isVisible());
        }
        QSignalSpy changed(view.get(), &BaseTreeView::itemCheckStateChanged);
        // A check written to a hidden item is a change of the data as well.
        view->setDataChanged(false);
        // The spy is created after the changed mark has been reset, so it can only hold signals
        // caused by the check that follows.
        QSignalSpy dataChanged(view.get(), &ObjectWidget::dataChanged);
        view->checkOrUncheckAllItems(true, 0, false);
        bool haveChanges = false;
        view->haveDataChanges(&haveChanges);
        QVERIFY(haveChanges);
        QVERIFY(!dataChanged.isEmpty());
        // There are four items but two signals: alpha and beta report themselves, and the children
        // a1 and b1 are checked along with them without a signal of their own.
        QCOMPARE(changed.size(), 2);
        // The filter sorts the shown items first, so the order may differ.
        QStringList ids;
        // The first argument is a map whose "id" entry holds "alpha" or "beta" here, not the
        // number the row was added with. The third argument is the new state as a boolean.
        for (const QList<QVariant> &signal : changed) {
            ids << signal.at(0).toMap().value(QStringLiteral("id")).toString();
            QCOMPARE(signal.at(2).toBool(), true);
        }
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
        view->filterByText(QString());
        for (quint64 id : {1, 2, 3, 4})
            QCOMPARE(model->findItemById(id)->value(0, Qt::CheckStateRole).toInt(), 2);
        // And back: unchecking reaches the hidden subtree too.
        if (!filter.isEmpty())
            view->filterByText(filter);
        view->checkOrUncheckAllItems(false, 0, false);
        // The spy is not cleared between the two passes, so this is the sum: 2 signals from
        // checking plus 2 from unchecking.
        QCOMPARE(changed.size(), 4);
        view->filterByText(QString());
        for (quint64 id : {1, 2, 3, 4})
            QCOMPARE(model->findItemById(id)->value(0, Qt::CheckStateRole).toInt(), 0);
    }

    // Works through the current item first and the check states after it, on a group "a" (1) with
    // the children "b" (2) and "c" (3).
    void currentItemAndChecks()
    {
        std::unique_ptr<BaseTreeView> view(makeView(3));
        // Without a current item the getters still answer with a value of a fixed kind, an empty
        // map and 0, so a caller needs no separate test for an invalid result.
        QCOMPARE(view->getCurrentItemText(), QVariant(QVariantMap()));
        QCOMPARE(view->getCurrentItemInternalId(), QVariant(0));
        QVariantMap a = group(QStringLiteral("a"), QString(), 1);
        a.insert(QStringLiteral("columns"),
                 QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("a"), }},
                              QVariantMap{{QStringLiteral("caption"), QStringLiteral("second")}},
                              QVariantMap{{QStringLiteral("caption"), QStringLiteral("third")}}});
        QVariantMap b = row(QStringLiteral("b"), QStringLiteral("a"), 2,
                            {QVariantMap{{QStringLiteral("caption"), QStringLiteral("b")}, {QStringLiteral("isChecked"), false}}});
        QVariantMap c = row(QStringLiteral("c"), QStringLiteral("a"), 3,
                            {QVariantMap{{QStringLiteral("caption"), QStringLiteral("c")}, {QStringLiteral("isChecked"), false}}});
        a.insert(QStringLiteral("columns"),
                 QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("a")}, {QStringLiteral("isChecked"), false}},
                              QVariantMap{{QStringLiteral("caption"), QStringLiteral("second")}},
                              QVariantMap{{QStringLiteral("caption"), QStringLiteral("third")}}});
        view->addRowsToTree({a, b, c});
        BaseTreeModel *model = view->model();
        // The second column matches both text and data: that cell is current.
        QVERIFY(view->setCurrentItem(QVariantList{QVariantMap{{QStringLiteral("text"), QStringLiteral("a")},
                                                              {QStringLiteral("data"), QStringLiteral("wrong")}},
                                                  QVariantMap{{QStringLiteral("text"), QStringLiteral("second")},
                                                              {QStringLiteral("data"), QStringLiteral("a")}}},
                                     QModelIndex()));
        // The first entry has the right text but "wrong" as its data, so column 0 does not count
        // as a match and the second cell becomes the current one.
        QCOMPARE(view->view()->currentIndex().column(), 1);
        view->setItemTextByItemId(1, 2, QStringLiteral("changed"));
        QCOMPARE(model->indexOfItem(model->findItemById(1), 2).data().toString(), QStringLiteral("changed"));
        // The view has three columns, so column 5 does not exist. Nothing is compared afterwards;
        // the call just has to return.
        view->setItemTextByItemId(1, 5, QStringLiteral("nowhere"));
        view->setCurrentItemById(DBSerial(3));
        // The result is the row of the current item within its own parent. "c" is the second child
        // of "a", hence 1; the only top-level row is "a" itself, which is row 0.
        QCOMPARE(view->getCurrentTopLevelItemRow(), 1);
        // Checking a child checks its group; the signal comes once.
        QSignalSpy changed(view.get(), &BaseTreeView::itemCheckStateChanged);
        view->setItemCheckStateByItemId(3, 0, 2);
        // The group changes too, as the next line shows, but only the child that was set by the
        // call is reported.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->findItemById(1)->value(0, Qt::CheckStateRole).toInt(), 2);
        view->setItemCheckStateByItemId(2, 0, 2);
        view->setItemCheckStateByItemId(3, 0, 0);
        // The group stays checked as long as one child is: "c" has been unchecked but "b" is still
        // on. Only when "b" goes as well does the group return to 0.
        QCOMPARE(model->findItemById(1)->value(0, Qt::CheckStateRole).toInt(), 2);
        view->setItemCheckStateByItemId(2, 0, 0);
        QCOMPARE(model->findItemById(1)->value(0, Qt::CheckStateRole).toInt(), 0);
        // A hidden row is not found by id.
        view->filterByText(QStringLiteral("zzz"));
        view->setItemTextByItemId(1, 0, QStringLiteral("hidden"));
        // The two lookups differ: the view's call does not reach a hidden row and writes nothing,
        // while the model's findItemById still finds it. That is why the unchanged text can be
        // read here with the filter still set.
        QCOMPARE(model->findItemById(1)->value(0, Qt::DisplayRole).toString(), QStringLiteral("a"));
        view->filterByText(QString());
        // Without the expanded-state switch no afterExpanded.
        view->setValue(QStringLiteral("needCheckCollapsedExpandedIcons"), QString(), false);
        QSignalSpy expanded(view.get(), &BaseTreeView::afterExpanded);
        // The slot is called directly, with no real expansion in the widget, so only the switch
        // decides whether the signal comes.
        view->onExpanded(model->indexOfItem(model->findItemById(1), 0));
        QVERIFY(expanded.isEmpty());
    }

    // Each row is another way to start a change; the handler and the expected state of the
    // reloaded tree are the same for them.
    void checkHandlerThatReloadsTheTree_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("child checked, its group follows") << QStringLiteral("child");
        QTest::newRow("group checked, its children follow") << QStringLiteral("group");
        QTest::newRow("check all") << QStringLiteral("all");
        QTest::newRow("current item changed") << QStringLiteral("current");
    }

    // A form's handler of the check (or of the current item) may reload the
    // tree: clear, then addRowsToTree. The item that was checked is freed by
    // then, so the propagation up and down and the rest of check-all leave
    // it alone and the reloaded rows stay as the handler wrote them
    // (docs/zvmetagui-tree.md, "A check handler that reloads the tree"; run
    // under valgrind for the freed reads).
    void checkHandlerThatReloadsTheTree()
    {
        QFETCH(QString, how);
        std::unique_ptr<BaseTreeView> view(makeView(1));
        const auto unchecked = [](const QString &caption) {
            return QVariantList{QVariantMap{{QStringLiteral("caption"), caption}, {QStringLiteral("isChecked"), false}}};
        };
        // Builds a group, its two children and a second group, with ids counted from firstId.
        // "old" with 1 gives the ids 1 to 4 and "new" with 11 gives 11 to 14, so an id tells which
        // load an item belongs to.
        const auto rows = [&](const QString &prefix, quint64 firstId) {
            QVariantMap top = group(prefix + QStringLiteral("g"), QString(), firstId);
            top.insert(QStringLiteral("columns"), unchecked(prefix + QStringLiteral("g")));
            QVariantMap other = group(prefix + QStringLiteral("h"), QString(), firstId + 3);
            other.insert(QStringLiteral("columns"), unchecked(prefix + QStringLiteral("h")));
            return QVariantList{top,
                                row(prefix + QStringLiteral("1"), prefix + QStringLiteral("g"), firstId + 1,
                                    unchecked(prefix + QStringLiteral("1"))),
                                row(prefix + QStringLiteral("2"), prefix + QStringLiteral("g"), firstId + 2,
                                    unchecked(prefix + QStringLiteral("2"))),
                                other};
        };
        // Sets the four switches for checking and unchecking, down to the children and up to the
        // group, so the test does not depend on their defaults.
        for (const char *name : {"needToAutoCheckToDepth", "needToAutoUncheckToDepth", "needToAutoCheckInHeight",
                                 "needToAutoUncheckInHeight"})
            view->setValue(QString::fromLatin1(name), QString(), true);
        view->addRowsToTree(rows(QStringLiteral("old"), 1));
        view->view()->expandAll();
        int reloads = 0;
        // The counter is raised before the tree is touched. A signal sent while the tree is being
        // cleared or filled then finds it non-zero, and the handler does not start a second reload
        // inside the first. The column is added again because clear() drops the columns as well.
        const auto reload = [&] {
            ++reloads;
            view->clear();
            view->model()->addColumn(QStringLiteral("C0"), {{1, QStringLiteral("C0")}});
            view->addRowsToTree(rows(QStringLiteral("new"), 11));
            view->view()->expandAll();
        };
        QSignalSpy selected(view.get(), &BaseTreeView::itemSelected);
        if (how == QLatin1String("current"))
            connect(view.get(), &BaseTreeView::onCurrentItemChanged, view.get(), [&] {
                if (!reloads)
                    reload();
            });
        else
            connect(view.get(), &BaseTreeView::itemCheckStateChanged, view.get(), [&] {
                if (!reloads)
                    reload();
            });
        // Connected after the handler, so it is called second and records the triggering signal
        // once the reload is over. A later signal from the interrupted change would make the count
        // 2.
        QSignalSpy changed(view.get(), &BaseTreeView::itemCheckStateChanged);
        // Taken before the reload and used after it, which holds only as long as clear() empties
        // the model and does not replace it.
        BaseTreeModel *model = view->model();
        if (how == QLatin1String("child"))
            view->setItemCheckStateByItemId(2, 0, 2);
        else if (how == QLatin1String("group"))
            view->setItemCheckStateByItemId(1, 0, 2);
        else if (how == QLatin1String("all"))
            view->checkOrUncheckAllItems(true, 0, false);
        else
            view->setCurrentItemById(DBSerial(2));
        // Without this check the test could pass with a handler that was never called.
        QCOMPARE(reloads, 1);
        // One signal even for check-all, although the old tree had two groups: after the reload
        // the pass must not go on to another item. In the current-item case, no itemSelected may
        // follow for the row that is gone.
        if (how != QLatin1String("current"))
            QCOMPARE(changed.size(), 1);
        else
            QVERIFY(selected.isEmpty());
        QCOMPARE(texts(model), (QStringList{QStringLiteral("newg"), QStringLiteral("newh")}));
        // If the interrupted propagation touched the reloaded rows, one of these would no longer
        // be 0.
        for (quint64 id : {11, 12, 13, 14})
            QCOMPARE(model->findItemById(id)->value(0, Qt::CheckStateRole).toInt(), 0);
        QVERIFY(!model->findItemById(1));
        // The check handling is connected again: a check on the reloaded
        // tree is heard and propagated.
        view->setItemCheckStateByItemId(12, 0, 2);
        QCOMPARE(model->findItemById(11)->value(0, Qt::CheckStateRole).toInt(), 2);
    }

    // Each row names the signal whose handler deletes the view. "check all" listens to the same
    // signal as "check state changed" but starts the change through checkOrUncheckAllItems.
    void handlerThatDeletesTheComponent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("current item changed") << QStringLiteral("current");
        QTest::newRow("expanded") << QStringLiteral("expanded");
        QTest::newRow("check state changed") << QStringLiteral("checked");
        QTest::newRow("check all") << QStringLiteral("all");
        QTest::newRow("data changed") << QStringLiteral("data");
    }

    // A form's handler may close the form, and a close whose end deletes it
    // at once takes the component with it: the change that ran the handler
    // ends there. It went on reading the freed component (its view, its
    // model, its settings) and, after an expansion, wrote an icon through
    // the model it had read there (run under valgrind for the freed reads).
    void handlerThatDeletesTheComponent()
    {
        QFETCH(QString, how);
        // A plain pointer on purpose: the handler deletes the view, and a unique_ptr would delete
        // it a second time at the end of the test.
        BaseTreeView *view = makeView(1);
        const QVariantList unchecked{QVariantMap{{QStringLiteral("caption"), QStringLiteral("g")}, {QStringLiteral("isChecked"), false}}};
        QVariantMap top = group(QStringLiteral("g"), QString(), 1);
        top.insert(QStringLiteral("columns"), unchecked);
        QVariantMap second = group(QStringLiteral("h"), QString(), 3);
        second.insert(QStringLiteral("columns"), unchecked);
        view->addRowsToTree(QVariantList{top, row(QStringLiteral("1"), QStringLiteral("g"), 2, unchecked), second});
        // afterExpanded is sent only with this switch on; currentItemAndChecks covers the case
        // with it off.
        view->setValue(QStringLiteral("needCheckCollapsedExpandedIcons"), QString(), true);
        // A QPointer becomes null when its object is destroyed, so these two can be asked
        // afterwards whether the component and its widget still exist.
        QPointer<BaseTreeView> alive(view);
        QPointer<QWidget> widget(view->getWidget());
        int calls = 0;
        // Only the first call deletes, but later calls are still counted. A second signal would
        // therefore fail the check of calls instead of deleting the view twice.
        const auto deleteIt = [&calls, view] {
            if (!calls++)
                delete view;
        };
        // The test object is the receiver in these connections, so the handler does not run in the
        // context of the object it deletes.
        if (how == QLatin1String("current"))
            connect(view, &BaseTreeView::onCurrentItemChanged, this, deleteIt);
        else if (how == QLatin1String("expanded"))
            connect(view, &BaseTreeView::afterExpanded, this, deleteIt);
        else if (how == QLatin1String("data"))
            connect(view, &ObjectWidget::dataChanged, this, deleteIt);
        else
            connect(view, &BaseTreeView::itemCheckStateChanged, this, deleteIt);
        // Fetched while the component still exists. The widget is not destroyed together with the
        // component, so the Qt call that triggers the handler can finish on it.
        QTreeView *tree = view->view();
        if (how == QLatin1String("current"))
            tree->setCurrentIndex(view->model()->index(0, 0));
        else if (how == QLatin1String("expanded"))
            tree->expand(view->model()->index(0, 0));
        else if (how == QLatin1String("all"))
            view->checkOrUncheckAllItems(true, 0, false);
        else
            view->setItemCheckStateByItemId(2, 0, 2);
        // Once the change has returned, view points to a deleted object. From here on only the
        // counter and the two QPointers may be used.
        QCOMPARE(calls, 1);
        QVERIFY(alive.isNull());
        // The view goes later, with its model.
        QVERIFY(widget);
        // Deferred deletion normally waits for the event loop. Sending these events by hand, for
        // every receiver, completes it here so the widget's end can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!widget);
    }

    // A handler of the current item's change that chooses another item (a
    // form's script): the item chosen reported itself, and the change left
    // behind must not report its item after it, or the form's current
    // record is the item the tree no longer shows as current.
    void aHandlerThatChoosesAnotherItemIsTheLastReported_data()
    {
        // The id the handler chooses. The test itself always chooses item 3 first, so the last row
        // asks for the item that is already becoming current.
        QTest::addColumn<quint64>("chosenAfter");
        QTest::newRow("chooses the other group") << quint64(4);
        QTest::newRow("chooses the first child") << quint64(2);
        QTest::newRow("chooses the item itself again") << quint64(3);
    }

    void aHandlerThatChoosesAnotherItemIsTheLastReported()
    {
        QFETCH(quint64, chosenAfter);
        std::unique_ptr<BaseTreeView> view(makeView(1));
        view->addRowsToTree(QVariantList{group(QStringLiteral("g"), QString(), 1),
                                         row(QStringLiteral("1"), QStringLiteral("g"), 2),
                                         row(QStringLiteral("2"), QStringLiteral("g"), 3),
                                         group(QStringLiteral("h"), QString(), 4)});
        view->view()->expandAll();
        QSignalSpy selected(view.get(), &BaseTreeView::itemSelected);
        int calls = 0;
        // Only the first call chooses again. Choosing an item can raise this same signal, and
        // without the counter the handler would keep calling itself.
        connect(view.get(), &BaseTreeView::onCurrentItemChanged, view.get(), [&] {
            if (++calls == 1)
                view->setCurrentItemById(DBSerial(chosenAfter));
        });
        view->setCurrentItemById(DBSerial(3));
        const QModelIndex shown = view->view()->currentIndex();
        QVERIFY(shown.isValid());
        QCOMPARE(shown.data(BaseTreeModel::ItemIdRole).toULongLong(), chosenAfter);
        QVERIFY(!selected.isEmpty());
        // Only the last report counts: earlier ones are allowed, but the final one must name the
        // item the tree shows as current.
        QCOMPARE(selected.last().at(0).value<DBSerial>(), DBSerial(chosenAfter));
    }

    // The same cases as for the C++ handler, with expansion added.
    void scriptHandlerThatReloadsTheTree_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("child checked, its group follows") << QStringLiteral("child");
        QTest::newRow("group checked, its children follow") << QStringLiteral("group");
        QTest::newRow("check all") << QStringLiteral("all");
        QTest::newRow("current item changed") << QStringLiteral("current");
        QTest::newRow("group expanded") << QStringLiteral("expanded");
    }

    // The same reload from a form's script: the handler is a script function
    // connected to the signal, which clears the tree, takes its columns again
    // and adds other rows, the way a form reloads its tree from the
    // database. Nothing of the freed rows is read afterwards (run under
    // valgrind for the freed reads), and the reloaded tree is checked and
    // propagated as any other.
    void scriptHandlerThatReloadsTheTree()
    {
        QFETCH(QString, how);
        // The columns are given as a property here, so the script can bring them back after
        // clear() with refreshWidget() and need not touch the model.
        BaseTreeView view(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        view.refreshWidget();
        for (const char *name : {"needToAutoCheckToDepth", "needToAutoUncheckToDepth", "needToAutoCheckInHeight",
                                 "needToAutoUncheckInHeight"})
            view.setValue(QString::fromLatin1(name), QString(), true);
        QScriptEngine engine;
        // The view stays owned by this function: newQObject leaves ownership with C++ by default.
        // The engine is declared after the view, so it is destroyed first.
        engine.globalObject().setProperty(QStringLiteral("tree"), engine.newQObject(&view));
        // The three ways of checking share one signal, so they fall to the last branch. The name
        // is put into the script in place of %1.
        const QString signal = how == QLatin1String("current")    ? QStringLiteral("onCurrentItemChanged")
                               : how == QLatin1String("expanded") ? QStringLiteral("afterExpanded")
                                                                  : QStringLiteral("itemCheckStateChanged");
        // rows('old', 1) gives the ids 1 to 4 and rows('new', 11) gives 11 to 14, as in the C++
        // test. The handler raises reloads on every call, even when it returns early, so the
        // counter holds the number of calls and not just the number of reloads.
        engine.evaluate(QStringLiteral(
            "function rows(prefix, first) {\n"
            "  function one(name, id, group, isGroup) {\n"
            "    var r = {name: prefix + name, id: first + id, columns: [{caption: prefix + name, isChecked: false}]};\n"
            "    if (group) r.group = prefix + group;\n"
            "    if (isGroup) r.isGroup = true;\n"
            "    return r;\n"
            "  }\n"
            "  return [one('g', 0, '', true), one('1', 1, 'g'), one('2', 2, 'g'), one('h', 3, '', true)];\n"
            "}\n"
            "var reloads = 0;\n"
            "tree.addRowsToTree(rows('old', 1));\n"
            "tree.%1.connect(function() {\n"
            "  if (reloads++) return;\n"
            "  tree.clear();\n"
            "  tree.refreshWidget();\n"
            "  tree.addRowsToTree(rows('new', 11));\n"
            "});\n")
                            .arg(signal));
        // A script error does not surface in C++ by itself; it has to be asked for. Here it would
        // mean that the rows were not added or the handler not connected.
        QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
        BaseTreeModel *model = view.model();
        QCOMPARE(texts(model), (QStringList{QStringLiteral("oldg"), QStringLiteral("oldh")}));
        // In the expansion case the group must still be closed, because expanding an already open
        // group would not raise the signal.
        if (how != QLatin1String("expanded"))
            view.view()->expandAll();
        if (how == QLatin1String("child"))
            view.setItemCheckStateByItemId(2, 0, 2);
        else if (how == QLatin1String("group"))
            view.setItemCheckStateByItemId(1, 0, 2);
        else if (how == QLatin1String("all"))
            view.checkOrUncheckAllItems(true, 0, false);
        else if (how == QLatin1String("current"))
            view.setCurrentItemById(DBSerial(2));
        else
            view.view()->expand(model->index(0, 0));
        // Asked again because the handler ran inside the change above, and an error in it would
        // otherwise go unnoticed.
        QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
        // The handler was called exactly once, so the interrupted change sent no further signal
        // and the reload itself sent none.
        QCOMPARE(engine.evaluate(QStringLiteral("reloads")).toInt32(), 1);
        QCOMPARE(texts(model), (QStringList{QStringLiteral("newg"), QStringLiteral("newh")}));
        for (quint64 id : {11, 12, 13, 14})
            QCOMPARE(model->findItemById(id)->value(0, Qt::CheckStateRole).toInt(), 0);
        QVERIFY(!model->findItemById(1));
        view.view()->expandAll();
        // Item 12 is the reloaded first child and 11 its group. By now the handler returns at
        // once, so this check runs through undisturbed and has to reach the group.
        view.setItemCheckStateByItemId(12, 0, 2);
        QCOMPARE(model->findItemById(11)->value(0, Qt::CheckStateRole).toInt(), 2);
    }

    // Asking for the check handling while it is connected keeps one
    // connection: a second one would run the handler twice for every change
    // of the model, and the form would hear each change twice
    // (docs/zvmetagui-tree.md, "Check handling connected once").
    void checkHandlingIsConnectedOnce()
    {
        std::unique_ptr<BaseTreeView> view(makeView(1));
        view->addRowsToTree({row(QStringLiteral("a"), QString(), 1), row(QStringLiteral("b"), QString(), 2)});
        view->connectToHandleItemChecked(true);
        // Called without an argument, it has to ask for the handling just as true does, so two
        // requests have been made by now.
        view->connectToHandleItemChecked();
        BaseTreeModel *model = view->model();
        QSignalSpy changed(view.get(), SIGNAL(dataChanged(bool)));
        // A change of text, not of a check state: the same handling also reports ordinary changes
        // of the model as dataChanged. With a second connection the count below would be 2.
        model->setData(model->indexOfItem(model->findItemById(1), 0), QStringLiteral("renamed"), Qt::DisplayRole);
        QCOMPARE(changed.size(), 1);
        // Switched off once, it is off: no handling at all.
        view->connectToHandleItemChecked(false);
        // Uses the other row and a new text, so the model really changes. The count staying at 1
        // then comes from the missing connection and not from a write that changed nothing.
        model->setData(model->indexOfItem(model->findItemById(2), 0), QStringLiteral("again"), Qt::DisplayRole);
        QCOMPARE(changed.size(), 1);
    }

    void hierarchicalHeader()
    {
        std::unique_ptr<BaseTreeView> view(makeView(3));
        // "top" has the two parts l1 and l2, and "single" has none, so the lowest level has three
        // sections, one for each column of the view.
        const QVariantList columns{
            QVariantMap{{QStringLiteral("name"), QStringLiteral("top")},
                        {QStringLiteral("childs"),
                         QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("l1")}},
                                      QVariantMap{{QStringLiteral("name"), QStringLiteral("l2")}}}}},
            QVariantMap{{QStringLiteral("name"), QStringLiteral("single")}}};
        view->setHierarchicalColumns(columns);
        // The header has a model of its own, separate from the tree's. The cast gives null for a
        // model of another class, and QVERIFY ends the test before the pointer is used.
        auto *headerModel = qobject_cast<QStandardItemModel *>(view->view()->header()->model());
        QVERIFY(headerModel);
        // The column count follows the lowest level, 3, while the top-level items sit side by
        // side: "single" is at column 1, not at column 2, although "top" covers two sections.
        // Parts of an item are its children in row 0, so l2 is child (0, 1).
        QCOMPARE(headerModel->columnCount(), 3);
        QCOMPARE(headerModel->item(0, 0)->text(), QStringLiteral("top"));
        QCOMPARE(headerModel->item(0, 1)->text(), QStringLiteral("single"));
        QCOMPARE(headerModel->item(0, 0)->child(0, 1)->text(), QStringLiteral("l2"));
        QCOMPARE(headerModel->item(0, 0)->data(Qt::UserRole + 41).toInt(), -1);
        // Setting equal columns again must keep the header object. Comparing the pointers shows
        // that it was not replaced.
        QHeaderView *first = view->view()->header();
        view->setHierarchicalColumns(columns);
        QCOMPARE(view->view()->header(), first);
    }
};

// Makes the main() that creates the application and runs the slots. The .moc file has to follow
// because the class with Q_OBJECT is declared in a .cpp; without it the meta-object code would be
// missing at link time.
QTEST_MAIN(TestTreeViewParts)
#include "tst_treeviewparts.moc"
