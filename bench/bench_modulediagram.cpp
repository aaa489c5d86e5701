// Building and laying out module diagrams (a tree of five children per
// node) with each layout former, at 500, 1,000, 2,000 and 5,000 nodes (or
// the sizes given), against a bare scene of the same picture made in the
// same run: as many shapes with their titles and as many links between
// them, put at the places the layout found, with the links drawn to them.
// Beside the whole build, the layout alone: every shape's children placed
// again by the formers on the built tree (the same work the build does,
// without the scene; it must give the build's offsets). Each size runs
// ZV_BENCH_ROUNDS times (default 5; the fastest counts); printed are the
// ratio to the bare scene, the growth per doubling of the nodes of the
// build, the layout and the bare scene from each size to the next and from
// the first to the last, the growth per decade over that span, and the
// time the diagram then takes to clear itself before the next build (after
// the event loop ran once, as in the program). Up to ZV_BENCH_CHECK nodes
// (default 1,250) every shape's offset is compared with a plain layout of
// the same tree: each candidate position tested against every rectangle
// taken before, as the formers are described; exits 1 when one differs.
// ZV_BENCH_INSTRUCTIONS=1 also runs the program again under callgrind for
// each size and counts the instructions of the layout alone, of the build
// and of the bare scene (repeatable where the machine's load shakes the
// times). ZV_BENCH_FORMER runs one former only (its key), for a profile.
//   bench_modulediagram [nodes...]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "modulediagram.h"

#include "benchtiming.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <valgrind/callgrind.h>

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
void bareScene(const QVector<SceneItem *> &shapes, QGraphicsScene *scene)
{
    QHash<SceneItem *, SceneItem *> copies;
    for (SceneItem *shape : shapes) {
        auto *copy = new SceneItemBase();
        copy->setTitle(shape->getTitle());
        copy->setPos(shape->pos());
        scene->addItem(copy);
        copies.insert(shape, copy);
    }
    for (SceneItem *shape : shapes) {
        for (SceneItem *child : shape->children()) {
            auto *link = new SceneItemLinkBase();
            link->setStartItem(copies.value(shape));
            link->setEndItem(copies.value(child));
            scene->addItem(link);
            link->updatePosition();
        }
    }
    scene->setSceneRect(scene->itemsBoundingRect().adjusted(-100, -100, 100, 100));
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


QVector<QPointF> offsetsOf(const QVector<SceneItem *> &shapes)
{
    QVector<QPointF> out;
    out.reserve(shapes.size());
    for (SceneItem *shape : shapes)
        out << shape->offset();
    return out;
}

// The layout alone: every shape's children placed again by the formers,
// from the leaves up, as the build places them (the result is the build's).
void layoutAgain(ModuleDiagramScene *scene, const ModuleDiagramItemSettings &defaults)
{
    ModuleDiagramSceneBuilder builder(scene, {}, defaults);
    builder.layoutChildren(scene->rootShape());
}

// Growth per doubling (or per decade, base 10) from (n0, t0) to (n1, t1).
double growth(double t1, double t0, int n1, int n0, double base = 2)
{
    return std::pow(t1 / t0, std::log(base) / std::log(double(n1) / n0));
}

QString times(double value)
{
    return QStringLiteral("x%1").arg(value, 0, 'f', 2);
}

// What one run under callgrind counts: the instructions of one section of
// the work at one size (the rest not instrumented).
int countSection(const QString &section, const QString &former, int n)
{
    const QSharedPointer<ModuleDiagramItem> root = tree(n);
    ModuleDiagramView view;
    ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
    defaults.formerType = former;
    view.setItemSettingList({}, defaults);
    const bool build = section == QLatin1String("build");
    if (build)
        CALLGRIND_START_INSTRUMENTATION;
    view.setModel(root);
    if (build)
        CALLGRIND_STOP_INSTRUMENTATION;
    QCoreApplication::processEvents();
    auto *scene = static_cast<ModuleDiagramScene *>(view.scene());
    if (section == QLatin1String("layout")) {
        CALLGRIND_START_INSTRUMENTATION;
        layoutAgain(scene, defaults);
        CALLGRIND_STOP_INSTRUMENTATION;
    } else if (section == QLatin1String("bare")) {
        QVector<SceneItem *> shapes;
        walk(scene->rootShape(), &shapes);
        QGraphicsScene bare;
        CALLGRIND_START_INSTRUMENTATION;
        bareScene(shapes, &bare);
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    return 0;
}

// The instructions callgrind counts in one section (-1 when it fails).
double instructions(const QString &section, const char *former, int n)
{
    QProcess valgrind;
    valgrind.start(QStringLiteral("valgrind"),
                   {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                    QStringLiteral("--callgrind-out-file=/dev/null"), QCoreApplication::applicationFilePath(),
                    QStringLiteral("--count"), section, QLatin1String(former), QString::number(n)});
    if (!valgrind.waitForFinished(-1) || valgrind.exitCode() != 0)
        return -1;
    const QRegularExpression collected(QStringLiteral("Collected : (\\d+)"));
    const QRegularExpressionMatch match = collected.match(QString::fromLocal8Bit(valgrind.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--count") == 0)
        return countSection(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {500, 1000, 2000, 5000};
    const int rounds = qEnvironmentVariableIsSet("ZV_BENCH_ROUNDS") ? benchtiming::defaultRounds() : 5;
    const int checkUpTo = qEnvironmentVariableIsSet("ZV_BENCH_CHECK") ? qEnvironmentVariableIntValue("ZV_BENCH_CHECK")
                                                                       : 1250;
    const bool counting = qEnvironmentVariableIntValue("ZV_BENCH_INSTRUCTIONS") > 0;
    const char *formers[] = {ModuleDiagramKeys::FormerArchimedeanSpiral, ModuleDiagramKeys::FormerFibonacciSpiral,
                             ModuleDiagramKeys::FormerTree, ModuleDiagramKeys::FormerTreeHorizontal};
    std::printf("load %s; %d rounds, the fastest counts\n", qPrintable(benchtiming::loadAverage()), rounds);
    int status = 0;
    const QByteArray onlyFormer = qgetenv("ZV_BENCH_FORMER");  // one former's key, for a profile
    for (const char *former : formers) {
        if (!onlyFormer.isEmpty() && onlyFormer != former)
            continue;
        struct Figures
        {
            int n = 0;
            double built = -1, layout = -1, bare = -1;
            double layoutCount = -1, buildCount = -1, bareCount = -1;
        };
        QVector<Figures> figures;
        for (int n : sizes) {
            const QSharedPointer<ModuleDiagramItem> root = tree(n);
            ModuleDiagramView view;
            ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
            defaults.formerType = QLatin1String(former);
            view.setItemSettingList({}, defaults);
            Figures f;
            f.n = n;
            double cleared = -1;
            QString check;
            const auto keepLeast = [](double &kept, double value) { kept = kept < 0 ? value : std::min(kept, value); };
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                view.setModel(QSharedPointer<ModuleDiagramItem>());
                const double clearing = timer.nsecsElapsed() / 1e6;
                if (round > 0)
                    keepLeast(cleared, clearing);
                timer.restart();
                view.setModel(root);
                keepLeast(f.built, timer.nsecsElapsed() / 1e6);
                // As in the program, the event loop runs once the diagram is
                // built (the scene polishes its new items), not timed.
                QCoreApplication::processEvents();
                auto *scene = static_cast<ModuleDiagramScene *>(view.scene());
                QVector<SceneItem *> shapes;
                walk(scene->rootShape(), &shapes);
                const QVector<QPointF> built = offsetsOf(shapes);
                timer.restart();
                layoutAgain(scene, defaults);
                keepLeast(f.layout, timer.nsecsElapsed() / 1e6);
                {
                    timer.restart();
                    QGraphicsScene bare;
                    bareScene(shapes, &bare);
                    keepLeast(f.bare, timer.nsecsElapsed() / 1e6);
                    QCoreApplication::processEvents();
                }
                if (offsetsOf(shapes) != built) {
                    check = QStringLiteral("the layout alone placed shapes elsewhere than the build");
                    status = 1;
                } else if (round == 0) {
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
                        check = QStringLiteral("%1 shapes, the layout alone as the build (not compared)").arg(n);
                    }
                }
            }
            if (counting) {
                f.layoutCount = instructions(QStringLiteral("layout"), former, n);
                f.buildCount = instructions(QStringLiteral("build"), former, n);
                f.bareCount = instructions(QStringLiteral("bare"), former, n);
            }
            QString growths;
            if (!figures.isEmpty()) {
                const Figures &p = figures.last();
                growths = QStringLiteral("; per doubling built %1, layout %2, bare %3")
                              .arg(times(growth(f.built, p.built, n, p.n)), times(growth(f.layout, p.layout, n, p.n)),
                                   times(growth(f.bare, p.bare, n, p.n)));
            }
            std::printf("%-26s %5d nodes: built %8.1f ms (layout %8.1f ms), bare %6.2f ms, ratio %6.1f%s; "
                        "cleared in %.1f ms; %s\n",
                        former, n, f.built, f.layout, f.bare, f.built / f.bare, qPrintable(growths), cleared,
                        qPrintable(check));
            if (counting) {
                QString line = QStringLiteral("%1 instructions: layout %2 M, build %3 M, bare %4 M")
                                   .arg(QString(), -26)
                                   .arg(f.layoutCount / 1e6, 0, 'f', 1)
                                   .arg(f.buildCount / 1e6, 0, 'f', 1)
                                   .arg(f.bareCount / 1e6, 0, 'f', 1);
                if (!figures.isEmpty()) {
                    const Figures &p = figures.last();
                    line += QStringLiteral("; per doubling layout %1, build %2, bare %3")
                                .arg(times(growth(f.layoutCount, p.layoutCount, n, p.n)),
                                     times(growth(f.buildCount, p.buildCount, n, p.n)),
                                     times(growth(f.bareCount, p.bareCount, n, p.n)));
                }
                std::printf("%s\n", qPrintable(line));
                if (f.layoutCount < 0 || f.buildCount < 0 || f.bareCount < 0)
                    status = 1;
            }
            std::fflush(stdout);
            figures << f;
        }
        if (figures.size() > 1) {
            const Figures &a = figures.first();
            const Figures &b = figures.last();
            QString line = QStringLiteral("%1 %2 to %3 nodes: per doubling built %4, layout %5, bare %6; "
                                          "per decade built %7, layout %8, bare %9")
                               .arg(QLatin1String(former), -26)
                               .arg(a.n)
                               .arg(b.n)
                               .arg(times(growth(b.built, a.built, b.n, a.n)), times(growth(b.layout, a.layout, b.n, a.n)),
                                    times(growth(b.bare, a.bare, b.n, a.n)),
                                    times(growth(b.built, a.built, b.n, a.n, 10)),
                                    times(growth(b.layout, a.layout, b.n, a.n, 10)),
                                    times(growth(b.bare, a.bare, b.n, a.n, 10)));
            if (counting)
                line += QStringLiteral("; instructions per doubling layout %1, build %2, bare %3; per decade layout %4")
                            .arg(times(growth(b.layoutCount, a.layoutCount, b.n, a.n)),
                                 times(growth(b.buildCount, a.buildCount, b.n, a.n)),
                                 times(growth(b.bareCount, a.bareCount, b.n, a.n)),
                                 times(growth(b.layoutCount, a.layoutCount, b.n, a.n, 10)));
            std::printf("%s; load %s\n", qPrintable(line), qPrintable(benchtiming::loadAverage()));
            std::fflush(stdout);
        }
    }
    return status;
}
