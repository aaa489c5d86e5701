/*
 * Checks the module diagram from settings to pixels: graphs are made from JSON or by hand, given
 * to a view that builds shapes and links through a former, and the resulting offsets, rectangles,
 * link counts and signals are compared with fixed values. Small helpers build settings entries and
 * place leaves without a view, so a former can be measured alone. Tests share no fields; each
 * makes its own graph, view or panel. A view rebuilds its diagram both when it gets a model and
 * when it gets new settings, so the two calls may come in either order. Graphs that contain a
 * cycle are taken apart by hand at the end of their test.
 */
#include "diagramgraph.h"
#include "modulediagram.h"
#include "modulediagramcomponentsettings.h"
#include "systemutils.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace ModuleDiagramKeys;
using zvdiagramtest::graphFromJson;
using zvdiagramtest::treeJson;

namespace {

// Makes one settings entry. An empty parentType matches a node below any parent, and an empty
// former or item leaves that property to a later entry or to the defaults. Colour and link type
// keep what a fresh record has, so a test that needs them sets them on the result or on the
// defaults.
ModuleDiagramItemSettings entry(const QString &type, const QString &parentType, const QString &former = QString(),
                                bool visible = true, const QString &item = QString())
{
    ModuleDiagramItemSettings s;
    s.type = type;
    s.parentType = parentType;
    s.formerType = former;
    s.itemType = item;
    s.visible = visible;
    return s;
}

// Offsets of leaf base shapes placed by one former below a base parent.
QList<QPointF> placeLeaves(const QString &former, int count)
{
    // Declared before the former, so it is destroyed after it: the former works on this parent for
    // as long as it lives.
    SceneItemBase parent;
    QScopedPointer<SceneItemFormer> f(createSceneItemFormer(former));
    f->setParentItem(&parent);
    QList<QPointF> offsets;
    for (int i = 0; i < count; ++i) {
        // A child joins the parent first and is placed second, the order used for each shape that
        // this document's tests place by hand.
        auto *child = new SceneItemBase();
        parent.addChild(child);
        f->placeItem(child);
        offsets << child->offset();
    }
    // Read again after the last placement, because placing a child can move the ones before it.
    // The tree centres its row anew each time: a single leaf is at x -80, but with a second one
    // the first is at -160 and the new one at 0.
    QList<QPointF> result;
    for (SceneItem *child : parent.children())
        result << child->offset();
    return result;
}

// Compares each axis on its own with a strict tolerance of 0.01, enough for points that come out
// of floating-point geometry and are written here as round numbers.
bool near(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01;
}

} // namespace

// The module diagram: settings lookup, shapes, formers, the scene builder
// (cycles included), selection and the rendered diagram.
class TestModuleDiagram : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
    // is not a test itself: it fills the table from which the slot of the same name without that
    // ending is run once per row.
    void settingsLookup();
    void shapeGeometry();
    void formerOffsets_data();
    void formerOffsets();
    void subtreesOfUnevenWidth_data();
    void subtreesOfUnevenWidth();
    void subtreeChangedAfterPlacement_data();
    void subtreeChangedAfterPlacement();
    void thirtyNodesByEachFormer_data();
    void thirtyNodesByEachFormer();
    void cyclicGraphIsDrawnOnce();
    void hiddenChildrenAndSceneRect();
    void nodeOfTwoParentsDrawnOnce();
    void hiddenNodeOfManyPathsBuiltOnce();
    void rebuildDeletesEveryShape();
    void clickSelectsAndDoubleClickActivates();
    void widgetDefaults();
    void closedWithAnEditorOpenInTheSettings_data();
    void closedWithAnEditorOpenInTheSettings();
};

// Asks the lookup directly, without a view, on the chain root -> group -> leaf and shown. Layout
// and visibility are resolved by different rules, so the same entries are questioned for both.
void TestModuleDiagram::settingsLookup()
{
    auto root = QSharedPointer<ModuleDiagramItem>::create();
    root->type = QStringLiteral("root");
    auto group = QSharedPointer<ModuleDiagramItem>::create();
    group->type = QStringLiteral("group");
    auto leaf = QSharedPointer<ModuleDiagramItem>::create();
    leaf->type = QStringLiteral("leaf");
    auto shownLeaf = QSharedPointer<ModuleDiagramItem>::create();
    shownLeaf->type = QStringLiteral("shown");
    ModuleDiagramItem::link(root, group);
    ModuleDiagramItem::link(group, leaf);
    ModuleDiagramItem::link(group, shownLeaf);

    // The ellipse differs from the built-in default shape, so the first check below proves that
    // the lookup uses the defaults it was given.
    ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
    defaults.itemType = QLatin1String(ItemEllipse);
    const QList<ModuleDiagramItemSettings> list{
        entry("group", "root", QString(), false),
        entry("group", "", QLatin1String(FormerTree)),
        entry("shown", "", QString(), true),
    };
    ModuleDiagramSettingsLookup lookup(list, defaults);
    QCOMPARE(lookup.itemType(QStringLiteral("anything"), QString()), QLatin1String(ItemEllipse));
    // The first matching entry leaves the layout empty; a later one supplies it.
    QCOMPARE(lookup.formerType(QStringLiteral("group"), QStringLiteral("root")), QLatin1String(FormerTree));
    // No entry names "leaf", so its layout comes from the defaults. Unlike visibility, layout is
    // not taken from the parent: group itself has the tree.
    QCOMPARE(lookup.formerType(QStringLiteral("leaf"), QStringLiteral("group")), QLatin1String(FormerArchimedeanSpiral));
    // The first matching entry decides visibility; descendants without an entry inherit it.
    QVERIFY(!lookup.visible(group.data(), QStringLiteral("root")));
    // Below "other" the entry for parent "root" does not match, so the second one decides, and it
    // is visible.
    QVERIFY(lookup.visible(group.data(), QStringLiteral("other")));
    // The leaf has no entry, so the answer is that of its parent group, found through the item's
    // own links: group lies below root and is hidden there.
    QVERIFY(!lookup.visible(leaf.data(), QStringLiteral("group")));
    // An entry of its own ends the walk at once, so a node can be shown below a hidden parent.
    QVERIFY(lookup.visible(shownLeaf.data(), QStringLiteral("group")));
    QVERIFY(lookup.visible(root.data(), QString()));
    QCOMPARE(lookup.color(QStringLiteral("x"), QString()), QColor(135, 206, 250));
    QCOMPARE(formerDisplayName(QLatin1String(FormerTreeHorizontal)), QStringLiteral("Горизонтальное дерево"));

    // Parents that form a cycle end the inheritance walk at the default.
    auto a = QSharedPointer<ModuleDiagramItem>::create();
    // Neither type has an entry, so the visibility walk goes from a to b and back to a. It must
    // notice the repetition, or the call below would not return.
    auto b = QSharedPointer<ModuleDiagramItem>::create();
    a->type = QStringLiteral("a");
    b->type = QStringLiteral("b");
    ModuleDiagramItem::link(a, b);
    ModuleDiagramItem::link(b, a);
    QVERIFY(lookup.visible(a.data(), QStringLiteral("b")));
    // Items hold their children by shared pointer, so a and b would keep each other alive for
    // good. Clearing the lists breaks the ring.
    a->children.clear();
    b->children.clear();
}

// Pins down the sizes that the expected offsets elsewhere rest on. A base shape is 160 by 60
// around its own centre, which is why tree neighbours stand 160 apart and horizontal tree
// neighbours 60 apart.
void TestModuleDiagram::shapeGeometry()
{
    SceneItemBase base;
    QCOMPARE(base.boundingRect(), QRectF(-80, -30, 160, 60));
    SceneItemBaseTitled titled;
    QCOMPARE(titled.boundingRect(), QRectF(-190, -100, 380, 200));
    SceneItemRhombus rhombus;
    QCOMPARE(rhombus.outlinePolygon().boundingRect(), QRectF(-75, -25, 150, 50));
    // Adding the same child twice or adding null changes nothing, so the count stays at one.
    auto *child = new SceneItemBase();
    base.addChild(child);
    base.addChild(child);
    base.addChild(nullptr);
    QCOMPARE(base.childCount(), 1);
    // A hidden shape without shown children has a null subtree rectangle and so takes no room in
    // its parent's extent.
    child->setShown(false);
    QVERIFY(child->subtreeRect().isNull());

    // The arrow head lies on the end shape's body, 75 left of its centre.
    QGraphicsScene scene;
    auto *start = new SceneItemBase();
    auto *end = new SceneItemBase();
    scene.addItem(start);
    scene.addItem(end);
    // The offset is relative to the parent shape; applyPosition() with the origin as base then
    // puts the shape at (300, 0) in the scene. The arrow is measured from these positions: its
    // head is at 300 - 75 = 225, while its bounding rectangle runs from centre to centre.
    end->setOffset(QPointF(300, 0));
    end->applyPosition(QPointF());
    auto *arrow = new SceneItemLinkArrow();
    scene.addItem(arrow);
    arrow->setStartItem(start);
    arrow->setEndItem(end);
    QVERIFY(near(arrow->headPoint(), QPointF(225, 0)));
    QCOMPARE(arrow->boundingRect(), QRectF(0, 0, 300, 0));
    // Highlighting reaches the shape, its children and links starting at it.
    start->addChild(end);
    start->setHighlighted(true, 2);
    QVERIFY(start->isHighlighted() && end->isHighlighted() && arrow->isHighlighted());
    start->setHighlighted(false, -1);
    QVERIFY(!end->isHighlighted() && !arrow->isHighlighted());
    // The scene and both shapes are still alive here. The arrow has to take itself off the list of
    // its start shape as it goes, otherwise that list would keep a dangling pointer.
    delete arrow;
    QVERIFY(start->itemLinks().isEmpty());
}

// Offsets are relative to the parent's centre. A tree row of n base leaves starts at x = -80 * n
// and goes on in steps of 160, so three leaves stand at -240, -80 and 80. The horizontal tree does
// the same downwards, from y = -30 * n in steps of 60.
void TestModuleDiagram::formerOffsets_data()
{
    QTest::addColumn<QString>("former");
    QTest::addColumn<QList<QPointF>>("offsets");
    QTest::newRow("archimedean") << QString::fromLatin1(FormerArchimedeanSpiral)
                                 << QList<QPointF>{{12.1229, 68.7526}, {-164.0074, -59.6931}, {-147.0700, -123.4058}};
    QTest::newRow("fibonacci, first") << QString::fromLatin1(FormerFibonacciSpiral)
                                      << QList<QPointF>{{65.43, 63.19}};
    QTest::newRow("tree, one") << QString::fromLatin1(FormerTree) << QList<QPointF>{{-80, 100}};
    QTest::newRow("tree, two") << QString::fromLatin1(FormerTree) << QList<QPointF>{{-160, 100}, {0, 100}};
    QTest::newRow("tree, three") << QString::fromLatin1(FormerTree)
                                 << QList<QPointF>{{-240, 100}, {-80, 100}, {80, 100}};
    QTest::newRow("horizontal tree, two") << QString::fromLatin1(FormerTreeHorizontal)
                                          << QList<QPointF>{{210, -60}, {210, 0}};
    // A key that no former has gives the Archimedean spiral, recognised by the first offset of the
    // "archimedean" row.
    QTest::newRow("unknown key") << QStringLiteral("FORMER.NONE") << QList<QPointF>{{12.1229, 68.7526}};
}

void TestModuleDiagram::formerOffsets()
{
    QFETCH(QString, former);
    QFETCH(QList<QPointF>, offsets);
    // The number of expected offsets is also the number of leaves to place, so a row needs no
    // separate count.
    const QList<QPointF> placed = placeLeaves(former, offsets.size());
    for (int i = 0; i < offsets.size(); ++i) {
        QVERIFY2(qAbs(placed.at(i).x() - offsets.at(i).x()) < 0.01 && qAbs(placed.at(i).y() - offsets.at(i).y()) < 0.01,
                 qPrintable(QStringLiteral("child %1 at (%2, %3)").arg(i).arg(placed.at(i).x()).arg(placed.at(i).y())));
    }
}

// Subtrees of uneven width side by side: every shape's offset as the
// step-by-step search of the formers finds it (the trees skip the
// candidates that surely collide with a rectangle met, the spirals look
// only at the shapes near each candidate).
void TestModuleDiagram::subtreesOfUnevenWidth_data()
{
    QTest::addColumn<QString>("former");
    QTest::addColumn<QString>("offsets");
    // Each offset counts from the shape's own parent. Shapes are packed by their single
    // rectangles, not by the whole width of a subtree. The last leaf of a is centred at -400 + 160
    // = -240 and ends at -160, just where b0, centred at -80, begins. The six leaves of b0 lie one
    // row lower and reach left to -640, underneath the leaves of a, without moving a any further
    // away.
    QTest::newRow("tree") << QString::fromLatin1(FormerTree) << QStringLiteral("root 0.0000 0.0000; a -400.0000 100.0000; a0 -320.0000 100.0000; a1 -160.0000 100.0000; "
                          "a2 0.0000 100.0000; a3 160.0000 100.0000; b 0.0000 100.0000; b0 -80.0000 100.0000; "
                          "b00 -480.0000 100.0000; b01 -320.0000 100.0000; b02 -160.0000 100.0000; "
                          "b03 0.0000 100.0000; b04 160.0000 100.0000; b05 320.0000 100.0000; c 240.0000 100.0000; "
                          "c0 -160.0000 100.0000; c1 0.0000 100.0000");
    QTest::newRow("horizontal tree") << QString::fromLatin1(FormerTreeHorizontal) << QStringLiteral("root 0.0000 0.0000; a 210.0000 -152.0000; a0 210.0000 -120.0000; a1 210.0000 -60.0000; "
                          "a2 210.0000 0.0000; a3 210.0000 60.0000; b 210.0000 -2.0000; b0 210.0000 -30.0000; "
                          "b00 210.0000 -180.0000; b01 210.0000 -120.0000; b02 210.0000 -60.0000; "
                          "b03 210.0000 0.0000; b04 210.0000 60.0000; b05 210.0000 120.0000; c 210.0000 93.0000; "
                          "c0 210.0000 -60.0000; c1 210.0000 0.0000");
    // Leaves of different parents repeat the same values (a0, b00 and c0, for example), since
    // every parent starts its spiral from its own centre. A shape with children of its own lands
    // elsewhere than a leaf, because the whole subtree has to be clear.
    QTest::newRow("archimedean") << QString::fromLatin1(FormerArchimedeanSpiral) << QStringLiteral("root 0.0000 0.0000; a -15.1537 85.9407; a0 12.1229 68.7526; a1 -164.0073 -59.6938; "
                          "a2 -147.0700 -123.4064; a3 -39.3995 -223.4458; b 130.8997 -226.7249; b0 -15.1537 85.9407; "
                          "b00 12.1229 68.7526; b01 -164.0073 -59.6938; b02 -147.0700 -123.4064; "
                          "b03 -39.3995 -223.4458; b04 130.8997 -226.7249; b05 278.8124 -101.4794; "
                          "c 183.2596 317.4149; c0 12.1229 68.7526; c1 -164.0073 -59.6938");
    QTest::newRow("fibonacci") << QString::fromLatin1(FormerFibonacciSpiral) << QStringLiteral("root 0.0000 0.0000; a 65.4316 63.1865; a0 65.4316 63.1865; a1 17.6371 125.4942; "
                          "a2 -146.0364 141.0257; a3 -242.2544 78.7132; b -331.6722 -107.7668; b0 65.4316 63.1865; "
                          "b00 65.4316 63.1865; b01 17.6371 125.4942; b02 -146.0364 141.0257; b03 -242.2544 78.7132; "
                          "b04 -292.7113 10.2217; b05 -320.2837 -56.4747; c -314.7568 -303.9571; c0 65.4316 63.1865; "
                          "c1 17.6371 125.4942");
}

// Builds the graph as JSON, lays it out with the former of the row and compares all offsets as one
// string, so a failure prints the complete layout next to the expected one.
void TestModuleDiagram::subtreesOfUnevenWidth()
{
    QFETCH(QString, former);
    QFETCH(QString, offsets);
    // n0 has a, b, c; a has 4 leaves, b has one child with 6 leaves, c has 2.
    QString json = QStringLiteral(R"({"nodes": [{"id": "n0", "title": "root", "type": "t"})");
    QStringList links;
    // Adds a node and remembers the link from its parent. The leading comma is right for each call
    // because the root is already in the array; the links wait in a list until the node array is
    // closed. The order of the calls is the order of the children, which the expected offsets
    // depend on.
    const auto node = [&](const QString &id, const QString &parent) {
        json += QStringLiteral(R"(, {"id": "%1", "title": "%1", "type": "t"})").arg(id);
        links << QStringLiteral(R"(["%1", "%2"])").arg(parent, id);
    };
    node("a", "n0");
    node("b", "n0");
    node("c", "n0");
    for (int i = 0; i < 4; ++i)
        node(QStringLiteral("a%1").arg(i), "a");
    node("b0", "b");
    for (int i = 0; i < 6; ++i)
        node(QStringLiteral("b0%1").arg(i), "b0");
    for (int i = 0; i < 2; ++i)
        node(QStringLiteral("c%1").arg(i), "c");
    json += QStringLiteral(R"(], "links": [%1]})").arg(links.join(QLatin1String(", ")));
    const auto nodes = graphFromJson(json.toUtf8());
    ModuleDiagramView view;
    ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
    defaults.formerType = former;
    view.setItemSettingList({}, defaults);
    view.setModel(nodes.value(QStringLiteral("n0")));
    QStringList placed;
    // Goes through the shapes parent first, children in order, matching the order of the expected
    // string. It is a std::function captured by reference because a lambda cannot call itself by
    // name. Four decimals are written, so a drift from the fourth place on shows up as a failure.
    std::function<void(SceneItem *)> walk = [&](SceneItem *shape) {
        placed << QStringLiteral("%1 %2 %3").arg(shape->getTitle()).arg(shape->offset().x(), 0, 'f', 4).arg(shape->offset().y(), 0, 'f', 4);
        for (SceneItem *child : shape->children())
            walk(child);
    };
    walk(view.diagram()->rootShape());
    QCOMPARE(placed.join(QLatin1String("; ")), offsets);
}

// A placed subtree that changes (a shape below it moved, or one added)
// before its parent's next child is placed: the next child keeps clear of
// the subtree as it is now, not as it was when it was first tested.
void TestModuleDiagram::subtreeChangedAfterPlacement_data()
{
    QTest::addColumn<QString>("former");
    QTest::addColumn<bool>("added");
    QTest::newRow("tree, shape moved") << QString::fromLatin1(FormerTree) << false;
    QTest::newRow("tree, shape added") << QString::fromLatin1(FormerTree) << true;
    QTest::newRow("horizontal tree, shape moved") << QString::fromLatin1(FormerTreeHorizontal) << false;
    QTest::newRow("archimedean, shape moved") << QString::fromLatin1(FormerArchimedeanSpiral) << false;
    QTest::newRow("archimedean, shape added") << QString::fromLatin1(FormerArchimedeanSpiral) << true;
}

// Two passes with the same shapes. The first finds where c goes when nothing changes; the second
// blocks exactly that spot inside a's subtree just before c is placed. A former that relied on
// what it had remembered of a would choose the blocked spot again.
void TestModuleDiagram::subtreeChangedAfterPlacement()
{
    QFETCH(QString, former);
    QFETCH(bool, added);
    // The parent's children a (with a child of its own), b and c placed in
    // turn; change(a) runs between b and c. Answers c's offset from a's.
    const auto placeThird = [&](const std::function<void(SceneItem *)> &change, SceneItem *parent,
                                SceneItem **first, SceneItem **third) {
        // One former places a, b and c, so whatever it keeps from placing a and b is still there
        // when c's turn comes. Each pass gets a new one.
        QScopedPointer<SceneItemFormer> f(createSceneItemFormer(former));
        f->setParentItem(parent);
        auto *a = new SceneItemBase();
        // Hung below a before a is placed, so a is already a subtree of two shapes when the former
        // first sees it.
        auto *below = new SceneItemBase();
        a->addChild(below);
        below->setOffset(QPointF(0, 100));
        auto *b = new SceneItemBase();
        auto *c = new SceneItemBase();
        for (SceneItem *shape : {static_cast<SceneItem *>(a), static_cast<SceneItem *>(b)}) {
            parent->addChild(shape);
            f->placeItem(shape);
        }
        change(a);
        parent->addChild(c);
        f->placeItem(c);
        *first = a;
        *third = c;
        // Measured from a rather than from the parent, because a tree may shift a while it places
        // c. It also makes the value directly usable as the offset of a child of a.
        return c->offset() - a->offset();
    };
    // Each pass has a parent of its own, so no shape of the first pass stands in the way in the
    // second.
    SceneItemBase plainParent;
    SceneItem *a = nullptr;
    SceneItem *c = nullptr;
    const QPointF free = placeThird([](SceneItem *) {}, &plainParent, &a, &c);
    // The same again with a shape of a's subtree put where c went.
    SceneItemBase parent;
    placeThird(
        [&](SceneItem *first) {
            // Either a new shape is added at the spot or the existing child is moved there. The
            // two differ in what could give the change away: the number of shapes grows in one
            // case and stays the same in the other.
            if (added) {
                auto *more = new SceneItemBase();
                more->setOffset(free);
                first->addChild(more);
            } else {
                first->children().first()->setOffset(free);
            }
        },
        &parent, &a, &c);
    QVERIFY2(!SceneItemFormer::collide(c->subtreeRects(), a->subtreeRects()),
             qPrintable(QStringLiteral("c at (%1, %2) meets a's subtree").arg(c->offset().x()).arg(c->offset().y())));
    // Besides being clear of a, c has to be somewhere else than in the first pass, which shows
    // that the blocking shape had its effect.
    QVERIFY(c->offset() - a->offset() != free);
}

void TestModuleDiagram::thirtyNodesByEachFormer_data()
{
    QTest::addColumn<QString>("former");
    QTest::addColumn<QString>("shape");
    QTest::newRow("archimedean") << QString::fromLatin1(FormerArchimedeanSpiral) << QString::fromLatin1(ItemBase);
    QTest::newRow("fibonacci") << QString::fromLatin1(FormerFibonacciSpiral) << QString::fromLatin1(ItemEllipse);
    QTest::newRow("tree") << QString::fromLatin1(FormerTree) << QString::fromLatin1(ItemRhombus);
    QTest::newRow("horizontal tree") << QString::fromLatin1(FormerTreeHorizontal) << QString::fromLatin1(ItemBase);
}

// Lays out a larger tree with each former and checks it three ways: no two shapes overlap, the
// links are complete, and the rendered picture has the colour set for the first level.
void TestModuleDiagram::thirtyNodesByEachFormer()
{
    QFETCH(QString, former);
    QFETCH(QString, shape);
    const auto nodes = graphFromJson(treeJson(30));
    ModuleDiagramView view;
    ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
    defaults.formerType = former;
    defaults.itemType = shape;
    defaults.linkType = QLatin1String(LinkArrow);
    // Names only the type, with the parent left open, and brings a colour of its own. Shape,
    // layout and link type still come from the defaults.
    QList<ModuleDiagramItemSettings> list{entry("level1", "", QString(), true, QString())};
    list.first().color = QColor(250, 200, 120);
    view.setItemSettingList(list, defaults);
    view.setModel(nodes.value(QStringLiteral("n0")));
    ModuleDiagramScene *scene = view.diagram();
    const QList<SceneItem *> shapes = scene->shownShapes();
    QCOMPARE(shapes.size(), 30);
    // Every shape's bounding rectangle is clear of every other one.
    for (int i = 0; i < shapes.size(); ++i)
        for (int j = i + 1; j < shapes.size(); ++j) {
            // Shapes may touch but not overlap, hence the test for a shared area with both width
            // and height above zero. Base shapes centred at -80 and 80 share the edge at 0 and
            // pass.
            const QRectF a = shapes.at(i)->sceneBoundingRect();
            const QRectF b = shapes.at(j)->sceneBoundingRect();
            const QRectF shared = a.intersected(b);
            QVERIFY2(!(shared.width() > 0 && shared.height() > 0),
                     qPrintable(shapes.at(i)->getTitle() + QStringLiteral(" meets ") + shapes.at(j)->getTitle()));
        }
    int links = 0;
    for (QGraphicsItem *item : scene->items())
        if (dynamic_cast<SceneItemLink *>(item))
            ++links;
    // A tree of 30 nodes has 30 - 1 = 29 links, one for each node except the root.
    QCOMPARE(links, 29);
    QCOMPARE(scene->sceneRect(), scene->rootShape()->subtreeRect().adjusted(-100, -100, 100, 100));

    // The image has the size of the scene rectangle, so one scene unit is one pixel and a scene
    // point becomes an image point by subtracting the rectangle's top left corner.
    QImage image(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene->render(&painter);
    // The painter has to let go of the image before it is saved and read.
    painter.end();
    QVERIFY(image.save(zvwindowtest::screenshotPath(QStringLiteral("diagram-30-") + QString(QTest::currentDataTag()).replace(' ', '-'))));
    // The fill colour of a level-1 node is at its centre.
    SceneItem *first = scene->rootShape()->children().first();
    // The colour is read 30 to the right of the centre, and for a base shape also 15 below it.
    // Both points lie inside the outline: a base shape reaches 80 and 30 from its centre, and a
    // rhombus of 150 by 50 is still 25 * (1 - 30 / 75) = 15 high to either side at that distance.
    const QPointF centre = first->scenePos() - scene->sceneRect().topLeft() + QPointF(0, shape == QLatin1String(ItemBase) ? 15 : 0);
    const QColor pixel = image.pixelColor(centre.toPoint() + QPoint(30, 0));
    QCOMPARE(pixel, QColor(250, 200, 120));
}

void TestModuleDiagram::cyclicGraphIsDrawnOnce()
{
    // a -> b -> c -> a, and c -> b: the cycle closes with links only.
    const auto nodes = graphFromJson(R"({"nodes": [{"id": "a", "title": "A", "type": "t"},
        {"id": "b", "title": "B", "type": "t"}, {"id": "c", "title": "C", "type": "t"}],
        "links": [["a", "b"], ["b", "c"], ["c", "a"], ["c", "b"]]})");
    ModuleDiagramView view;
    view.setModel(nodes.value(QStringLiteral("a")));
    QCOMPARE(view.diagram()->shownShapes().size(), 3);
    int links = 0;
    for (QGraphicsItem *item : view.diagram()->items())
        if (dynamic_cast<SceneItemLink *>(item))
            ++links;
    // Two links come from the tree, a to b and b to c. The other two run from c back to a and to
    // b, which already have their shapes.
    QCOMPARE(links, 4);

    // The same cycle through hidden nodes ends too. The root inherits the
    // hiding through its parent c (whose parent b has type "t").
    ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
    // New settings alone rebuild the diagram for the model already set. With all nodes hidden
    // there is still a root shape, so a caller that has set a model finds one and must ask
    // isShown() for its state.
    view.setItemSettingList({entry("t", "t", QString(), false)}, defaults);
    QCOMPARE(view.diagram()->shownShapes().size(), 0);
    QVERIFY(view.diagram()->rootShape());
    QVERIFY(!view.diagram()->rootShape()->isShown());
    view.setItemSettingList({}, defaults);
    QCOMPARE(view.diagram()->shownShapes().size(), 3);
    view.resize(400, 300);
    QVERIFY(zvwindowtest::screenshotPath(QStringLiteral("diagram-cycle")).size() > 0);
    QVERIFY(view.grab().toImage().save(zvwindowtest::screenshotPath(QStringLiteral("diagram-cycle"))));
    // The nodes of the cycle own one another through their child lists; without this they would
    // outlive the test.
    for (const auto &node : nodes)
        node->children.clear();
}

void TestModuleDiagram::hiddenChildrenAndSceneRect()
{
    auto root = QSharedPointer<ModuleDiagramItem>::create();
    for (int i = 0; i < 2; ++i) {
        auto child = QSharedPointer<ModuleDiagramItem>::create();
        child->type = QStringLiteral("A");
        ModuleDiagramItem::link(root, child);
    }
    ModuleDiagramView view;
    view.setItemSettingList({entry("A", "", QString(), false)}, ModuleDiagramItemSettings::defaults());
    view.setModel(root);
    QCOMPARE(view.diagram()->shownShapes().size(), 1);
    // The hidden children add nothing to the extent. The root alone covers (-80, -30) to (80, 30),
    // and a margin of 100 on each side gives (-180, -130) with a size of 360 by 260.
    QCOMPARE(view.diagram()->sceneRect(), QRectF(-180, -130, 360, 260));
}

// A rebuild deletes every shape of the old diagram, hidden ones and those
// deep in the tree too, and leaves no item of it in the scene.
void TestModuleDiagram::rebuildDeletesEveryShape()
{
    auto root = QSharedPointer<ModuleDiagramItem>::create();
    auto parent = root;
    // Each level adds a shown and a hidden child and goes on below the shown one: 1 + 4 * 2 = 9
    // shapes in all, of which 1 + 4 = 5 are shown.
    for (int level = 0; level < 4; ++level) {
        auto shown = QSharedPointer<ModuleDiagramItem>::create();
        auto hidden = QSharedPointer<ModuleDiagramItem>::create();
        hidden->type = QStringLiteral("A");
        ModuleDiagramItem::link(parent, shown);
        ModuleDiagramItem::link(parent, hidden);
        parent = shown;
    }
    ModuleDiagramView view;
    view.setItemSettingList({entry("A", "", QString(), false)}, ModuleDiagramItemSettings::defaults());
    view.setModel(root);
    // These pointers turn null when their shape is destroyed, so they can be asked after the
    // rebuild without touching freed memory.
    QList<QPointer<SceneItem>> shapes;
    std::function<void(SceneItem *)> walk = [&](SceneItem *shape) {
        shapes << shape;
        for (SceneItem *child : shape->children())
            walk(child);
    };
    walk(view.diagram()->rootShape());
    QCOMPARE(shapes.size(), 9);
    QCOMPARE(view.diagram()->shownShapes().size(), 5);
    // A null model empties the diagram. No event loop runs before the checks, so the shapes must
    // be deleted within this call; deleteLater() would come too late.
    view.setModel(QSharedPointer<ModuleDiagramItem>());
    for (const QPointer<SceneItem> &shape : qAsConst(shapes))
        QVERIFY(shape.isNull());
    QVERIFY(view.diagram()->items().isEmpty());
    view.setModel(root);
    QCOMPARE(view.diagram()->shownShapes().size(), 5);
}

// Hidden nodes on many paths: two hidden nodes a level, each linked to
// both of the next level, so the paths to the last level double with every
// level. Each node gets one shape, built once (the shapes are counted, not
// timed); a shown node below the hidden ones is drawn once too.
void TestModuleDiagram::hiddenNodeOfManyPathsBuiltOnce()
{
    // Two ways on at each of 14 levels make 2^14 = 16384 paths from the root to the leaf. Building
    // a shape per path would give thousands of them where 30 are enough.
    const int levels = 14;
    auto root = QSharedPointer<ModuleDiagramItem>::create();
    QList<QSharedPointer<ModuleDiagramItem>> previous{root};
    for (int level = 0; level < levels; ++level) {
        QList<QSharedPointer<ModuleDiagramItem>> current;
        for (int i = 0; i < 2; ++i) {
            auto node = QSharedPointer<ModuleDiagramItem>::create();
            node->type = QStringLiteral("A");
            for (const auto &parent : qAsConst(previous))
                ModuleDiagramItem::link(parent, node);
            current << node;
        }
        previous = current;
    }
    auto leaf = QSharedPointer<ModuleDiagramItem>::create();
    leaf->type = QStringLiteral("B");
    for (const auto &parent : qAsConst(previous))
        ModuleDiagramItem::link(parent, leaf);
    ModuleDiagramView view;
    // The leaf needs the entry for "B", as it would otherwise inherit the hiding of its parents.
    // With it the leaf is shown although everything between it and the root is hidden.
    view.setItemSettingList({entry("A", "", QString(), false), entry("A", "A", QString(), false), entry("B", "A")},
                            ModuleDiagramItemSettings::defaults());
    view.setModel(root);
    QHash<QUuid, int> shapesOfNode;
    std::function<void(SceneItem *)> walk = [&](SceneItem *shape) {
        ++shapesOfNode[shape->uuid()];
        for (SceneItem *child : shape->children())
            walk(child);
    };
    walk(view.diagram()->rootShape());
    // Two nodes on each of 14 levels, plus the root and the leaf: 30 different nodes. The loop
    // after it makes sure that none of them was met twice.
    QCOMPARE(shapesOfNode.size(), 2 * levels + 2);
    for (auto it = shapesOfNode.cbegin(); it != shapesOfNode.cend(); ++it)
        QCOMPARE(it.value(), 1);
    QCOMPARE(view.diagram()->shownShapes().size(), 2);
    QVERIFY(view.diagram()->findShape(leaf->uuid));
}

void TestModuleDiagram::nodeOfTwoParentsDrawnOnce()
{
    const auto nodes = graphFromJson(R"({"nodes": [{"id": "r"}, {"id": "p"}, {"id": "q"}, {"id": "shared"}],
        "links": [["r", "p"], ["r", "q"], ["p", "shared"], ["q", "shared"]]})");
    ModuleDiagramView view;
    view.setModel(nodes.value(QStringLiteral("r")));
    QCOMPARE(view.diagram()->shownShapes().size(), 4);
    SceneItem *p = view.diagram()->findShape(nodes.value(QStringLiteral("p"))->uuid);
    SceneItem *q = view.diagram()->findShape(nodes.value(QStringLiteral("q"))->uuid);
    // The shared node becomes a child of p, which is linked to it first. For q it is just the end
    // of a link, so q has no child but two links: the one from r and the one to the shared node.
    QCOMPARE(p->childCount(), 1);
    QCOMPARE(q->childCount(), 0);
    QCOMPARE(q->itemLinks().size(), 2);
}

void TestModuleDiagram::clickSelectsAndDoubleClickActivates()
{
    const auto nodes = graphFromJson(treeJson(4));
    ModuleDiagramView view;
    view.resize(800, 600);
    view.setModel(nodes.value(QStringLiteral("n0")));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy selected(&view, &ModuleDiagramView::elementSelected);
    QSignalSpy activated(&view, &ModuleDiagramView::elementActivated);
    SceneItem *target = view.diagram()->findShape(nodes.value(QStringLiteral("n2"))->uuid);
    // This viewport position is used for all the clicks on n2 below, so nothing may scroll or
    // scale the view in between. The zoom steps therefore come last.
    const QPoint at = view.mapFromScene(target->scenePos());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toUuid(), nodes.value(QStringLiteral("n2"))->uuid);
    QCOMPARE(selected.first().at(1).toMap().value("itemId").toString(), QStringLiteral("n2"));
    QVERIFY(target->isHighlighted());
    // Empty space: the null uuid and every highlight cleared.
    const QPoint empty = view.mapFromScene(view.diagram()->sceneRect().topLeft() + QPointF(5, 5));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QCOMPARE(selected.count(), 2);
    QVERIFY(selected.last().at(0).toUuid().isNull());
    QVERIFY(!target->isHighlighted());
    // With selection off a click does nothing; a double click still activates.
    view.enableSelection(false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(selected.count(), 2);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().at(0).toUuid(), nodes.value(QStringLiteral("n2"))->uuid);

    // Zoom: eight steps in reach 1.1^8, more are ignored.
    for (int i = 0; i < 10; ++i) {
        // An angle delta of 120 is one notch of a usual wheel. Ten are sent, two more than count,
        // so the factor must stay at 1.1^8, about 2.14.
        QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
    }
    QVERIFY(qAbs(view.zoomFactor() - std::pow(1.1, 8)) < 1e-9);
}

void TestModuleDiagram::widgetDefaults()
{
    ModuleDiagramWidget widget;
    QVERIFY(widget.getItemSettings().isEmpty());
    const ModuleDiagramItemSettings d = widget.getDefaultSettings();
    QCOMPARE(d.itemType, QLatin1String(ItemBase));
    QCOMPARE(d.formerType, QLatin1String(FormerArchimedeanSpiral));
    QCOMPARE(d.linkType, QLatin1String(LinkBase));
    QCOMPARE(d.color, QColor(135, 206, 250));
    QVERIFY(d.visible);
    QCOMPARE(widget.size(), QSize(852, 610));
    // The layout set here is lost again with the next call, because setItemSettingList() replaces
    // the defaults as a whole.
    widget.setDefaultFormerType(QLatin1String(FormerTree));
    widget.setItemSettingList({}, ModuleDiagramItemSettings::defaults());
    QCOMPARE(widget.getDefaultSettings().formerType, QLatin1String(FormerArchimedeanSpiral));
    int forwarded = 0;
    connect(&widget, &ModuleDiagramWidget::elementSelected, &widget, [&](const QUuid &, const QVariantMap &) { ++forwarded; });
    // Sent from the scene itself, the signal has to come out of the widget exactly once; a doubled
    // connection on the way would count two.
    emit widget.view()->diagram()->elementSelected(QUuid(), QVariantMap());
    QCOMPARE(forwarded, 1);
}

// The settings panel closed as a window of its own while a colour or layout
// editor of a branch is open: the editor hands its value over as it goes,
// and the panel, already half gone (its interface freed), asked whether to
// apply the value to the whole branch.
void TestModuleDiagram::closedWithAnEditorOpenInTheSettings_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("colour") << 1;
    QTest::newRow("layout") << 2;
}

// Opens an editor in the given column, gives it the focus and deletes the panel around it. The
// test passes if that neither crashes nor asks the user anything.
void TestModuleDiagram::closedWithAnEditorOpenInTheSettings()
{
    QFETCH(int, column);
    SystemUtils utils;
    QStringList questions;
    // Takes the place of the GUI that would show the question. The answer goes back through the
    // pointer, so the connection is direct: result has to be filled in before the emitting code
    // goes on.
    connect(&utils, &SystemUtils::showQuestionMessageInGui, this,
            [&questions](QString text, int *result) {
                questions << text;
                *result = 1;
            },
            Qt::DirectConnection);
    auto *panel = new ModuleDiagramComponentSettingsWidget;
    panel->fillData(QSharedPointer<ModuleFilter>());
    new QTreeWidgetItem(panel->root(), QStringList{QStringLiteral("kind")});
    panel->show();
    // A widget can have the keyboard focus only in the active window, so the wait below is needed
    // before the editor can be given it.
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTreeWidget *tree = panel->tree();
    const QModelIndex index = tree->model()->index(0, column);
    tree->setCurrentIndex(index);
    tree->edit(index);
    // The editor is looked for anywhere below the tree and waited for, since it may not be there
    // as soon as edit() returns.
    QTRY_VERIFY(tree->findChild<QComboBox *>());
    QComboBox *editor = tree->findChild<QComboBox *>();
    // With the focus in the editor, taking the panel down also takes the focus away, and that is a
    // moment at which an item delegate commits the editor's value.
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // Deleted directly, so any question raised during destruction is already in the list when it
    // is compared.
    delete panel;
    QCOMPARE(questions, QStringList());
}

// Creates the QApplication that the widgets and scenes of the tests need, then runs the slots.
QTEST_MAIN(TestModuleDiagram)
#include "tst_modulediagram.moc"
