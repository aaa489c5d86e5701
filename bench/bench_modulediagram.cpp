// Building and laying out module diagrams (a tree of five children per
// node) with each layout former, at sizes doubling from 625 to 5,000 nodes
// (or the sizes given), against a bare scene of the same picture made in
// the same run: as many shapes with their titles and as many links between
// them, put at the places the layout found, with the links drawn to them.
// Each size runs ZV_BENCH_ROUNDS times (default 3; the fastest counts); the
// ratio to the bare scene and the growth of the time per doubling of the
// nodes are printed, and the time the diagram then takes to clear itself
// before the next build (after the event loop ran once, as in the
// program). Up to ZV_BENCH_CHECK nodes (default 1,250) every
// shape's offset is compared with a plain layout of the same tree: each
// candidate position tested against every rectangle taken before, as the
// formers are described; exits 1 when one differs. ZV_BENCH_FORMER runs one
// former only (its key), for a profile.
//   bench_modulediagram [nodes...]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "modulediagram.h"

#include "benchtiming.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QSharedPointer<ModuleDiagramItem> tree(int n)
{
    QVector<QSharedPointer<ModuleDiagramItem>> nodes;
    for (int i = 0; i < n; ++i) {
        auto node = QSharedPointer<ModuleDiagramItem>::create();
        node->title = QStringLiteral("Node %1").arg(i);
        node->type = QStringLiteral("t");
        if (i > 0)
            ModuleDiagramItem::link(nodes.at((i - 1) / 5), node);
        nodes << node;
    }
    return nodes.first();
}

// The shapes of a laid-out tree, parents before children.
void walk(SceneItem *shape, QVector<SceneItem *> *out)
{
    out->append(shape);
    for (SceneItem *child : shape->children())
        walk(child, out);
}

// The bare picture: the same shapes, titles and links at the places given.
double bareMs(const QVector<SceneItem *> &shapes)
{
    QElapsedTimer timer;
    timer.start();
    QGraphicsScene scene;
    QHash<SceneItem *, SceneItem *> copies;
    for (SceneItem *shape : shapes) {
        auto *copy = new SceneItemBase();
        copy->setTitle(shape->getTitle());
        copy->setPos(shape->pos());
        scene.addItem(copy);
        copies.insert(shape, copy);
    }
    for (SceneItem *shape : shapes) {
        for (SceneItem *child : shape->children()) {
            auto *link = new SceneItemLinkBase();
            link->setStartItem(copies.value(shape));
            link->setEndItem(copies.value(child));
            scene.addItem(link);
            link->updatePosition();
        }
    }
    scene.setSceneRect(scene.itemsBoundingRect().adjusted(-100, -100, 100, 100));
    const double ms = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    return ms;
}

// The plain layout the formers are checked against: every candidate tested
// against every rectangle taken, rectangles made afresh for each.
struct Plain
{
    QRectF bounding;
    QPointF offset;
    QVector<int> children;
};

void plainRects(const QVector<Plain> &nodes, int i, const QPointF &origin, QVector<QRectF> *out)
{
    QRectF own = nodes[i].bounding;
    own.moveCenter(origin + nodes[i].offset);
    out->append(own);
    for (int c : nodes[i].children)
        plainRects(nodes, c, origin + nodes[i].offset, out);
}

bool plainCollide(const QVector<QRectF> &a, const QVector<QRectF> &b)
{
    for (const QRectF &x : a)
        for (const QRectF &y : b) {
            const QRectF shared = x.intersected(y);
            if ((shared.width() > 0 && shared.height() > 0) || x.contains(y) || y.contains(x))
                return true;
        }
    return false;
}

QVector<QRectF> rectsOf(const QVector<Plain> &nodes, int i)
{
    QVector<QRectF> out;
    plainRects(nodes, i, QPointF(), &out);
    return out;
}

void plainLayout(QVector<Plain> &nodes, int parent, const QString &former)
{
    const QVector<int> children = nodes[parent].children;
    if (children.isEmpty())
        return;
    QMap<int, int> placed;     // spirals: index to node
    QVector<int> row;          // trees: placed nodes
    for (int child : children) {
        plainLayout(nodes, child, former);
        const bool fibonacci = former == QLatin1String(ModuleDiagramKeys::FormerFibonacciSpiral);
        const bool tree = former == QLatin1String(ModuleDiagramKeys::FormerTree);
        const bool horizontal = former == QLatin1String(ModuleDiagramKeys::FormerTreeHorizontal);
        if (!tree && !horizontal) {
            QVector<QRectF> taken{nodes[parent].bounding};
            for (int p : placed)
                taken += rectsOf(nodes, p);
            const double step = fibonacci ? M_PI / 90 : M_PI / 9;
            for (int n = 2;; ++n) {
                if (placed.contains(n))
                    continue;
                const double a = n * step;
                const double r = fibonacci ? 0.005 * std::pow(2.71828, 0.5 * a) : 50.0 * a;
                nodes[child].offset = QPointF(r * std::cos(a), r * std::sin(a));
                if (!plainCollide(rectsOf(nodes, child), taken)) {
                    placed.insert(n, child);
                    break;
                }
            }
            continue;
        }
        const auto extent = [&] {
            if (row.isEmpty())
                return 0.0;
            const Plain &last = nodes[row.last()];
            const Plain &first = nodes[row.first()];
            return horizontal ? last.bounding.height() + last.offset.y() - first.offset.y()
                              : last.bounding.width() + last.offset.x() - first.offset.x();
        };
        const double before = extent();
        QVector<QRectF> taken;
        for (int p : row)
            taken += rectsOf(nodes, p);
        QPointF candidate = horizontal ? QPointF(nodes[parent].bounding.width() + 50, 0) : QPointF(0, 100);
        nodes[child].offset = candidate;
        while (plainCollide(rectsOf(nodes, child), taken)) {
            (horizontal ? candidate.ry() : candidate.rx()) += 10;
            nodes[child].offset = candidate;
        }
        row << child;
        const int shift = int(extent() - before) / 2;
        for (int p : row)
            nodes[p].offset -= horizontal ? QPointF(0, shift) : QPointF(shift, 0);
    }
}

// The number of shapes whose offset differs from the plain layout's.
int differences(const QVector<SceneItem *> &shapes, const QString &former)
{
    QVector<Plain> nodes(shapes.size());
    QHash<SceneItem *, int> index;
    for (int i = 0; i < shapes.size(); ++i)
        index.insert(shapes[i], i);
    for (int i = 0; i < shapes.size(); ++i) {
        nodes[i].bounding = shapes[i]->boundingRect();
        for (SceneItem *child : shapes[i]->children())
            nodes[i].children << index.value(child);
    }
    plainLayout(nodes, 0, former);
    int differing = 0;
    for (int i = 1; i < shapes.size(); ++i)
        if (nodes[i].offset != shapes[i]->offset())
            ++differing;
    return differing;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {625, 1250, 2500, 5000};
    const int rounds = benchtiming::defaultRounds();
    const int checkUpTo = qEnvironmentVariableIsSet("ZV_BENCH_CHECK") ? qEnvironmentVariableIntValue("ZV_BENCH_CHECK")
                                                                       : 1250;
    const char *formers[] = {ModuleDiagramKeys::FormerArchimedeanSpiral, ModuleDiagramKeys::FormerFibonacciSpiral,
                             ModuleDiagramKeys::FormerTree, ModuleDiagramKeys::FormerTreeHorizontal};
    int status = 0;
    const QByteArray onlyFormer = qgetenv("ZV_BENCH_FORMER");  // one former's key, for a profile
    for (const char *former : formers) {
        if (!onlyFormer.isEmpty() && onlyFormer != former)
            continue;
        double previous = 0;
        int previousSize = 0;
        for (int n : sizes) {
            const QSharedPointer<ModuleDiagramItem> root = tree(n);
            ModuleDiagramView view;
            ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
            defaults.formerType = QLatin1String(former);
            view.setItemSettingList({}, defaults);
            double ms = -1, bare = -1, cleared = -1;
            QString check;
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                view.setModel(QSharedPointer<ModuleDiagramItem>());
                const double clearing = timer.nsecsElapsed() / 1e6;
                if (round > 0)
                    cleared = cleared < 0 ? clearing : std::min(cleared, clearing);
                timer.restart();
                view.setModel(root);
                const double built = timer.nsecsElapsed() / 1e6;
                // As in the program, the event loop runs once the diagram is
                // built (the scene polishes its new items), not timed.
                QCoreApplication::processEvents();
                auto *scene = static_cast<ModuleDiagramScene *>(view.scene());
                QVector<SceneItem *> shapes;
                walk(scene->rootShape(), &shapes);
                const double bareRound = bareMs(shapes);
                ms = ms < 0 ? built : std::min(ms, built);
                bare = bare < 0 ? bareRound : std::min(bare, bareRound);
                if (round == 0) {
                    if (shapes.size() != n) {
                        check = QStringLiteral("%1 shapes of %2").arg(shapes.size()).arg(n);
                        status = 1;
                    } else if (n <= checkUpTo) {
                        const int differing = differences(shapes, QLatin1String(former));
                        check = differing ? QStringLiteral("%1 offsets differ from the plain layout").arg(differing)
                                          : QStringLiteral("offsets as the plain layout's");
                        if (differing)
                            status = 1;
                    } else {
                        check = QStringLiteral("%1 shapes (not compared)").arg(n);
                    }
                }
            }
            std::printf("%-26s %5d nodes: %9.1f ms, bare %7.2f ms, ratio %7.1f%s; cleared in %.1f ms; %s\n", former, n,
                        ms, bare, ms / bare,
                        previous > 0 ? qPrintable(QStringLiteral(", growth x%1 per doubling")
                                                      .arg(std::pow(ms / previous,
                                                                    1 / std::log2(double(n) / previousSize)),
                                                           0, 'f', 2))
                                     : "",
                        cleared, qPrintable(check));
            std::fflush(stdout);
            previous = ms;
            previousSize = n;
        }
    }
    return status;
}
