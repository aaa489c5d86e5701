// Building and laying out module diagrams of 100, 250 and 500 nodes with
// each layout former, against a bare baseline that creates the same number
// of shapes and adds them to a scene without any layout, in the same run.
// The spiral formers test every earlier rectangle for each candidate
// position, so their cost grows faster than the node count.
// Run by hand: bench_modulediagram (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "modulediagram.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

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

double bareMs(int n)
{
    QElapsedTimer timer;
    timer.start();
    QGraphicsScene scene;
    for (int i = 0; i < n; ++i) {
        auto *shape = new SceneItemBase();
        shape->setTitle(QStringLiteral("Node %1").arg(i));
        scene.addItem(shape);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *formers[] = {ModuleDiagramKeys::FormerArchimedeanSpiral, ModuleDiagramKeys::FormerFibonacciSpiral,
                             ModuleDiagramKeys::FormerTree, ModuleDiagramKeys::FormerTreeHorizontal};
    for (const char *former : formers) {
        double previous = 0;
        for (int n : {100, 250, 500}) {
            const QSharedPointer<ModuleDiagramItem> root = tree(n);
            ModuleDiagramView view;
            ModuleDiagramItemSettings defaults = ModuleDiagramItemSettings::defaults();
            defaults.formerType = QLatin1String(former);
            view.setItemSettingList({}, defaults);
            QElapsedTimer timer;
            timer.start();
            view.setModel(root);
            const double ms = timer.nsecsElapsed() / 1e6;
            const double bare = bareMs(n);
            std::printf("%-26s %3d nodes: %9.1f ms, bare %6.2f ms, ratio %8.1f%s\n", former, n, ms, bare, ms / bare,
                        previous > 0 ? qPrintable(QStringLiteral(", growth x%1 over the previous size")
                                                      .arg(ms / previous, 0, 'f', 1))
                                     : "");
            previous = ms;
        }
    }
    return 0;
}
