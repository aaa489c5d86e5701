#include "formtestutil.h"

#include "tree/basetreemodel.h"
#include "tree/basetreeview.h"

#include "advancedtreewidget.h"
#include "systemutils.h"

#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>

namespace {

QVariantMap row(const QString &name, const QString &group = QString(), bool isGroup = false, quint64 id = 0)
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}};
    if (!group.isNull())
        map.insert(QStringLiteral("group"), group);
    if (isGroup)
        map.insert(QStringLiteral("isGroup"), true);
    if (id)
        map.insert(QStringLiteral("id"), id);
    return map;
}

QStringList names(BaseTreeModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList result;
    for (int r = 0; r < model->rowCount(parent); ++r)
        result << model->index(r, 0, parent).data().toString();
    return result;
}

QModelIndex indexById(BaseTreeModel *model, quint64 id)
{
    return model->indexOfItem(model->findItemById(id), 0);
}

} // namespace

// The tree model and the tree view component: rows placed by group with
// automatic groups, removal keeping no stale group, the drag payload and
// the drop that moves only a live item of this model (and, with local
// moves only, under its own parent), check propagation, the filter.
class TestTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsGoIntoGroupsAndAutomaticGroups();
    void removedGroupIsNeverReachedAgain();
    void dropMovesOnlyALiveItemOfThisModel();
    void onlyLocalMovesStayUnderTheirParent();
    void dragCarriesTheItemDataMap();
    void cellsWithoutAFontShowTheViewsFont();
    void checkingPropagatesUpAndDown();
    void filterShowsMatchesWithTheirPaths();
    void waitDialogRefreshedOncePerThousandRows_data();
    void waitDialogRefreshedOncePerThousandRows();

private:
    BaseTreeView *makeView(const QVariantList &rows);
};

void TestTreeModel::initTestCase()
{
    zvformtest::initGuiFormGlobals(0, false);
    if (systemUtils)
        systemUtils->setShowErrorMessages(false);
}

BaseTreeView *TestTreeModel::makeView(const QVariantList &rows)
{
    auto *view = new BaseTreeView();
    view->model()->addColumn(QStringLiteral("Name"), {{1, QStringLiteral("Name")}});
    view->model()->addColumn(QStringLiteral("Mark"), {{1, QStringLiteral("Mark")}});
    view->addRowsToTree(rows);
    return view;
}

void TestTreeModel::rowsGoIntoGroupsAndAutomaticGroups()
{
    // A row before its group row goes into an automatic group; rows after
    // the group row go into it. Positions number top and child levels.
    QScopedPointer<BaseTreeView> view(makeView(QVariantList{
        row(QStringLiteral("early"), QStringLiteral("G")), row(QStringLiteral("G"), QString(), true, 1),
        row(QStringLiteral("a"), QStringLiteral("G"), false, 2), row(QStringLiteral("b"), QStringLiteral("G"), false, 3),
        row(QStringLiteral("sub"), QStringLiteral("G"), true, 4), row(QStringLiteral("deep"), QStringLiteral("sub"), false, 5)}));
    BaseTreeModel *model = view->model();
    QCOMPARE(names(model), (QStringList{QStringLiteral("G"), QStringLiteral("G")}));
    const QModelIndex automatic = model->index(0, 0);
    QCOMPARE(names(model, automatic), QStringList{QStringLiteral("early")});
    QVERIFY(!automatic.data(Qt::DecorationRole).isValid());
    const QModelIndex group = indexById(model, 1);
    QCOMPARE(names(model, group), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("sub")}));
    QCOMPARE(model->index(1, 0, group).data(BaseTreeModel::PositionRole).toInt(), 1);
    QCOMPARE(indexById(model, 5).parent(), indexById(model, 4));
    QCOMPARE(model->flags(group), Qt::ItemFlags(33));
    QCOMPARE(model->flags(indexById(model, 2)), Qt::ItemFlags(37));
    // A row waiting for a group that never comes ends in the report and
    // places nothing; the rows before it stay.
    QVariantMap waiting = row(QStringLiteral("lost"), QStringLiteral("nowhere"));
    waiting.insert(QStringLiteral("autoGroup"), false);
    view->addRowsToTree(QVariantList{row(QStringLiteral("top"), QString(), false, 6), waiting});
    QVERIFY(model->findItemById(6));
    QCOMPARE(model->rowCount(), 3);
    // Read back and given to a new tree, the rows rebuild the hierarchy.
    QScopedPointer<BaseTreeView> copy(makeView(view->getRowsFromTree()));
    QCOMPARE(copy->getAllItemsData().size(), view->getAllItemsData().size());
    QCOMPARE(indexById(copy->model(), 5).parent().data().toString(), QStringLiteral("sub"));
}

void TestTreeModel::removedGroupIsNeverReachedAgain()
{
    QScopedPointer<BaseTreeView> view(makeView(QVariantList{row(QStringLiteral("G"), QString(), true, 1),
                                                            row(QStringLiteral("a"), QStringLiteral("G"), false, 2)}));
    BaseTreeModel *model = view->model();
    view->removeRowsFromTree(QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("G")}}});
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!model->findItemById(1));
    QVERIFY(!model->findItemById(2));
    // The removed group is out of the group map: the new row makes an
    // automatic group instead of going under freed memory.
    view->addRowsToTree(QVariantList{row(QStringLiteral("b"), QStringLiteral("G"), false, 3)});
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("G"));
    QCOMPARE(indexById(model, 3).parent(), model->index(0, 0));
    // A child removed by its group's name leaves the group in place.
    view->removeRowsFromTree(QVariantList{QVariantMap{{QStringLiteral("group"), QStringLiteral("g")},
                                                      {QStringLiteral("name"), QStringLiteral("b")}}});
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);
    QCOMPARE(model->rowCount(), 1);
}

void TestTreeModel::dropMovesOnlyALiveItemOfThisModel()
{
    const QVariantList rows{row(QStringLiteral("G1"), QString(), true, 1), row(QStringLiteral("G2"), QString(), true, 2),
                            row(QStringLiteral("a"), QStringLiteral("G1"), false, 3),
                            row(QStringLiteral("b"), QStringLiteral("G1"), false, 4),
                            row(QStringLiteral("c"), QStringLiteral("G2"), false, 5)};
    QScopedPointer<BaseTreeView> view(makeView(rows));
    QScopedPointer<BaseTreeView> other(makeView(rows));
    BaseTreeModel *model = view->model();
    const QVariantList before = view->getRowsFromTree();
    auto payload = [](const QByteArray &handle) {
        auto *mime = new QMimeData();
        mime->setData(QStringLiteral("mime_for_moving"), handle);
        return mime;
    };
    // Numbers that name no item of this model: text, 0, an address-like
    // number, the handle of the same row in another model, a deleted item.
    QScopedPointer<QMimeData> foreign(other->model()->mimeData(QModelIndexList{indexById(other->model(), 4)}));
    QScopedPointer<QMimeData> junk(payload("123"));
    QScopedPointer<QMimeData> zero(payload("0"));
    QScopedPointer<QMimeData> text(payload("abc"));
    QScopedPointer<QMimeData> address(payload(QByteArray::number(quint64(quintptr(model->findItemById(4))))));
    for (QMimeData *mime : {foreign.data(), junk.data(), zero.data(), text.data(), address.data()})
        QVERIFY(!model->dropMimeData(mime, Qt::MoveAction, -1, 0, indexById(model, 2)));
    QCOMPARE(view->getRowsFromTree(), before);
    // A group cannot go below itself.
    QScopedPointer<QMimeData> group(model->mimeData(QModelIndexList{indexById(model, 1)}));
    QVERIFY(!model->dropMimeData(group.data(), Qt::MoveAction, -1, 0, indexById(model, 1)));
    QVERIFY(!model->dropMimeData(group.data(), Qt::MoveAction, -1, 0, indexById(model, 3)));
    QCOMPARE(view->getRowsFromTree(), before);
    // A checked row dragged into the other group moves alone and stays
    // checked; its sibling stays where it was.
    QVERIFY(model->setData(model->index(0, 1, indexById(model, 1)), 2, Qt::CheckStateRole));
    model->findItemById(4)->setValue(1, BaseTreeModel::CheckableRole, true);
    model->findItemById(4)->setValue(1, Qt::CheckStateRole, 2);
    QScopedPointer<QMimeData> moving(model->mimeData(QModelIndexList{indexById(model, 4), indexById(model, 3)}));
    QVERIFY(model->dropMimeData(moving.data(), Qt::MoveAction, -1, 0, indexById(model, 2)));
    QCOMPARE(names(model, indexById(model, 2)), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    QCOMPARE(names(model, indexById(model, 1)), QStringList{QStringLiteral("a")});
    QCOMPARE(model->findItemById(4)->value(1, Qt::CheckStateRole).toInt(), 2);
    // The handle of a removed item names nothing any more.
    view->removeRowsFromTree(QVariantList{QVariantMap{{QStringLiteral("group"), QStringLiteral("G2")},
                                                      {QStringLiteral("name"), QStringLiteral("b")}}});
    const QVariantList afterRemoval = view->getRowsFromTree();
    QVERIFY(!model->dropMimeData(moving.data(), Qt::MoveAction, -1, 0, indexById(model, 1)));
    QCOMPARE(view->getRowsFromTree(), afterRemoval);
}

void TestTreeModel::onlyLocalMovesStayUnderTheirParent()
{
    const QVariantList rows{row(QStringLiteral("G1"), QString(), true, 1), row(QStringLiteral("G2"), QString(), true, 2),
                            row(QStringLiteral("a"), QStringLiteral("G1"), false, 3),
                            row(QStringLiteral("b"), QStringLiteral("G1"), false, 4),
                            row(QStringLiteral("c"), QStringLiteral("G2"), false, 5)};
    QScopedPointer<BaseTreeView> view(makeView(rows));
    BaseTreeModel *model = view->model();
    model->onlyLocalMoved = true;
    QScopedPointer<QMimeData> b(model->mimeData(QModelIndexList{indexById(model, 4)}));
    QScopedPointer<QMimeData> g2(model->mimeData(QModelIndexList{indexById(model, 2)}));
    const QVariantList before = view->getRowsFromTree();
    // Into the other group, onto the top level, a group into a group:
    // refused on the way (the view shows no drop) and at the drop.
    const struct
    {
        QMimeData *data;
        int row;
        QModelIndex parent;
    } refused[] = {{b.data(), 0, indexById(model, 2)},
                   {b.data(), -1, indexById(model, 2)},
                   {b.data(), 0, QModelIndex()},
                   {g2.data(), -1, indexById(model, 1)}};
    for (const auto &drop : refused) {
        QVERIFY(!model->canDropMimeData(drop.data, Qt::MoveAction, drop.row, 0, drop.parent));
        QVERIFY(!model->dropMimeData(drop.data, Qt::MoveAction, drop.row, 0, drop.parent));
    }
    QCOMPARE(view->getRowsFromTree(), before);
    // Within its own group a row moves, and a group among the top rows.
    QVERIFY(model->canDropMimeData(b.data(), Qt::MoveAction, 0, 0, indexById(model, 1)));
    QVERIFY(model->dropMimeData(b.data(), Qt::MoveAction, 0, 0, indexById(model, 1)));
    QCOMPARE(names(model, indexById(model, 1)), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QVERIFY(model->canDropMimeData(g2.data(), Qt::MoveAction, 0, 0, QModelIndex()));
    QVERIFY(model->dropMimeData(g2.data(), Qt::MoveAction, 0, 0, QModelIndex()));
    QCOMPARE(names(model), (QStringList{QStringLiteral("G2"), QStringLiteral("G1")}));
    // Without the setting the row may change its group.
    model->onlyLocalMoved = false;
    QVERIFY(model->canDropMimeData(b.data(), Qt::MoveAction, -1, 0, indexById(model, 2)));
    QVERIFY(model->dropMimeData(b.data(), Qt::MoveAction, -1, 0, indexById(model, 2)));
    QCOMPARE(names(model, indexById(model, 2)), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
}

void TestTreeModel::dragCarriesTheItemDataMap()
{
    QScopedPointer<BaseTreeView> view(makeView(QVariantList{row(QStringLiteral("G"), QString(), true, 1),
                                                            row(QStringLiteral("a"), QStringLiteral("G"), false, 2)}));
    BaseTreeModel *model = view->model();
    QScopedPointer<QMimeData> mime(model->mimeData(QModelIndexList{indexById(model, 2)}));
    QDataStream stream(mime->data(QStringLiteral("mime_json")));
    QString json;
    stream >> json;
    const QVariantList maps = systemUtils->variantListFromJson(json);
    QCOMPARE(maps.size(), 1);
    const QVariantMap expected = systemUtils->variantListFromJson(
        systemUtils->variantListToJson(QVariantList{model->getItemDataMap(model->findItemById(2))})).first().toMap();
    QCOMPARE(maps.first().toMap(), expected);
    QCOMPARE(maps.first().toMap().value(QStringLiteral("columnsData")).toList().first().toMap().value(
                 QStringLiteral("groupId")).toInt(), 1);
    QCOMPARE(view->getMimeDataById(2).value(QStringLiteral("mime_json")).toString(), json);
}

namespace {
struct OptionReader : QStyledItemDelegate {
    QFont fontOf(QWidget *view, const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        initStyleOption(&option, index);
        return option.font;
    }
};
} // namespace

void TestTreeModel::cellsWithoutAFontShowTheViewsFont()
{
    // A column map without "font" stores no font: the row is drawn in the
    // view's font (the theme's), not in the application's. A stored
    // default font would bring the application's family into every row.
    // A column map with "font" changes the view's font only as it asks.
    for (const bool simplified : {false, true}) {
        QScopedPointer<BaseTreeView> view(new BaseTreeView());
        BaseTreeModel *model = view->model();
        model->simplifiedMode = simplified;
        model->addColumn(QStringLiteral("Name"), {{1, QStringLiteral("Name")}});
        view->view()->setStyleSheet(QStringLiteral("font-family: \"URW Bookman\"; font-size: 15pt;"));
        view->view()->ensurePolished();
        QVERIFY(view->view()->font().family() != QApplication::font().family());
        QVariantMap italic = row(QStringLiteral("i"), QString(), false, 2);
        italic.insert(QStringLiteral("columns"),
                      QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("i")},
                                               {QStringLiteral("font"), QVariantMap{{QStringLiteral("italic"), true}}}}});
        const QVariantList rows{row(QStringLiteral("plain"), QString(), false, 1), italic};
        if (simplified)
            model->addRowsToSimplifiedTree(rows);
        else
            model->addRowsToTree(rows, true);
        const OptionReader reader;
        const QFont plain = reader.fontOf(view->view(), indexById(model, 1));
        QCOMPARE(plain.family(), view->view()->font().family());
        QVERIFY2(!indexById(model, 1).data(Qt::FontRole).isValid(), simplified ? "simplified" : "tree");
        const QFont shaped = reader.fontOf(view->view(), indexById(model, 2));
        QVERIFY(shaped.italic());
        QCOMPARE(plain.italic(), false);
    }
}

void TestTreeModel::checkingPropagatesUpAndDown()
{
    auto checked = [](const QString &name, const QString &group = QString(), bool isGroup = false, quint64 id = 0) {
        QVariantMap map = row(name, group, isGroup, id);
        map.insert(QStringLiteral("columns"),
                   QVariantList{QVariantMap{{QStringLiteral("caption"), name}, {QStringLiteral("isChecked"), false}}});
        return map;
    };
    QScopedPointer<BaseTreeView> view(makeView(QVariantList{
        checked(QStringLiteral("top"), QString(), true, 1), checked(QStringLiteral("mid"), QStringLiteral("top"), true, 2),
        checked(QStringLiteral("leaf1"), QStringLiteral("mid"), false, 3),
        checked(QStringLiteral("leaf2"), QStringLiteral("mid"), false, 4)}));
    BaseTreeModel *model = view->model();
    QSignalSpy spy(view.data(), &BaseTreeView::itemCheckStateChanged);
    auto state = [&](quint64 id) { return model->findItemById(id)->value(0, Qt::CheckStateRole).toInt(); };
    view->setItemCheckStateByItemId(3, 0, 2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE((QList<int>{state(1), state(2), state(3), state(4)}), (QList<int>{2, 2, 2, 0}));
    view->setItemCheckStateByItemId(4, 0, 2);
    view->setItemCheckStateByItemId(3, 0, 0);
    // leaf2 is still checked: the parents stay checked.
    QCOMPARE((QList<int>{state(1), state(2), state(3), state(4)}), (QList<int>{2, 2, 0, 2}));
    view->setItemCheckStateByItemId(4, 0, 0);
    QCOMPARE((QList<int>{state(1), state(2)}), (QList<int>{0, 0}));
    // Checking the top checks the whole subtree.
    spy.clear();
    view->setItemCheckStateByItemId(1, 0, 2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE((QList<int>{state(2), state(3), state(4)}), (QList<int>{2, 2, 2}));
}

void TestTreeModel::filterShowsMatchesWithTheirPaths()
{
    QScopedPointer<BaseTreeView> view(makeView(QVariantList{
        row(QStringLiteral("Alpha"), QString(), true, 1), row(QStringLiteral("one"), QStringLiteral("Alpha"), false, 2),
        row(QStringLiteral("Beta"), QString(), true, 3), row(QStringLiteral("mid"), QStringLiteral("Beta"), true, 4),
        row(QStringLiteral("XYdeep"), QStringLiteral("mid"), false, 5), row(QStringLiteral("other"), QStringLiteral("Beta"), false, 6),
        row(QStringLiteral("plain"), QString(), false, 7)}));
    BaseTreeModel *model = view->model();
    view->filterByText(QStringLiteral("xy"));
    QCOMPARE(names(model), QStringList{QStringLiteral("Beta")});
    QCOMPARE(names(model, model->index(0, 0)), QStringList{QStringLiteral("mid")});
    QVERIFY(!indexById(model, 6).isValid());
    view->filterByText(QStringLiteral("ALP"));
    QCOMPARE(names(model), QStringList{QStringLiteral("Alpha")});
    QCOMPARE(names(model, model->index(0, 0)), QStringList{QStringLiteral("one")});
    view->filterByText(QString());
    QCOMPARE(model->rowCount(), 3);
    view->view()->resize(300, 200);
    view->view()->expandAll();
    view->resizeColumnsToContents();
    zvformtest::savePng(view->view(), QStringLiteral("treeview-rows"));
}

void TestTreeModel::waitDialogRefreshedOncePerThousandRows_data()
{
    QTest::addColumn<int>("plainRows");
    QTest::addColumn<int>("refreshes");
    // With the row that waits for its group: one more visit in a second pass.
    QTest::newRow("8 visits in two passes") << 5 << 1;
    QTest::newRow("1000 visits") << 997 << 1;
    QTest::newRow("1001 visits") << 998 << 2;
}

// Adding rows refreshes the wait dialog on the first row visited and then
// on every thousandth, not on every row (docs/zvmetagui-tree.md).
void TestTreeModel::waitDialogRefreshedOncePerThousandRows()
{
    QFETCH(int, plainRows);
    QFETCH(int, refreshes);
    QVERIFY(systemUtils);
    QVariantList rows;
    QVariantMap waiting = row(QStringLiteral("w"), QStringLiteral("late"), false, 1);
    waiting.insert(QStringLiteral("autoGroup"), false);
    rows << waiting;
    for (int i = 0; i < plainRows; ++i)
        rows << row(QStringLiteral("r%1").arg(i), QString(), false, quint64(10 + i));
    rows << row(QStringLiteral("late"), QString(), true, 2);
    BaseTreeModel model;
    model.addColumn(QStringLiteral("Name"), {{1, QStringLiteral("Name")}});
    QSignalSpy refreshed(systemUtils, &SystemUtils::refreshWaitDialogInGui);
    model.addRowsToTree(rows, true);
    QCOMPARE(model.rowCount(), plainRows + 1);
    QCOMPARE(model.rowCount(model.indexOfItem(model.findItemById(2), 0)), 1);
    QCOMPARE(refreshed.size(), refreshes);
}

QTEST_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
