// The Gantt engine: the chart of 10,000 task rows laid out by updateScene
// (a plan and a fact item per row, each mapped through the grid and the row
// controller) against a bare QGraphicsScene adding rectangles of the same
// geometry, in the same run; and one background and foreground paint of a
// 1920-unit wide chart area at day width 29000 (the minute scale, where the
// per-day pass walks one unit at a time to the first day boundary) against
// the same render of an empty scene.
// Run by hand: bench_gantt [rows] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdio>

using namespace KDGantt;

namespace {

void fill(QStandardItemModel *model, int rows)
{
    const QDateTime base(QDate(2024, 3, 4), QTime(0, 0));
    model->setColumnCount(4);
    for (int i = 0; i < rows; ++i) {
        QList<QStandardItem *> row;
        for (int c = 0; c < 4; ++c)
            row << new QStandardItem();
        row[0]->setText(QStringLiteral("Task %1").arg(i));
        row[1]->setText(QStringLiteral("2"));
        row[2]->setData(base.addSecs(qint64(i % 50) * 3600 * 5), StartTimeRole);
        row[3]->setData(base.addSecs(qint64(i % 50) * 3600 * 5 + 3 * 86400), EndTimeRole);
        row[0]->setData(base.addSecs(qint64(i % 50) * 3600 * 5), StartTimeRoleFact);
        row[0]->setData(base.addSecs(qint64(i % 50) * 3600 * 5 + 4 * 86400), EndTimeRoleFact);
        model->appendRow(row);
    }
}

double bestOf(int runs, const std::function<double()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = qMin(best, f());
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QStandardItemModel model;
    fill(&model, rows);
    DateTimeGrid grid;
    grid.setStartDateTime(QDateTime(QDate(2024, 3, 3), QTime(0, 0)));
    grid.setDayWidth(24);
    View view;
    view.setGrid(&grid);
    view.setModel(&model);
    view.resize(1920, 1000);
    view.show();
    QApplication::processEvents();
    GraphicsView *gfx = view.graphicsView();

    const double gantt = bestOf(3, [&]() {
        QElapsedTimer timer;
        timer.start();
        gfx->updateScene();
        return timer.nsecsElapsed() / 1e6;
    });
    QList<QRectF> rects;
    for (QGraphicsItem *item : gfx->scene()->items())
        if (item->type() == GanttItemType)
            rects << item->mapRectToScene(static_cast<GraphicsItem *>(item)->rect());
    const double bare = bestOf(3, [&]() {
        QElapsedTimer timer;
        timer.start();
        QGraphicsScene scene;
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        for (const QRectF &r : qAsConst(rects)) {
            auto *item = new QGraphicsRectItem(0, 0, r.width(), r.height());
            item->setPos(r.topLeft());
            scene.addItem(item);
        }
        return timer.nsecsElapsed() / 1e6;
    });
    std::printf("updateScene, %d rows (%d items): %9.1f ms, bare scene %7.1f ms, ratio %6.1f\n", rows,
                int(rects.size()), gantt, bare, gantt / bare);
    // The tree's row geometry dominates above: with rows of differing
    // heights the tree sums the heights above each row. A caller whose rows
    // are all alike tells the tree so.
    auto *tree = static_cast<QTreeView *>(view.leftView());
    tree->setUniformRowHeights(true);
    tree->doItemsLayout();
    QApplication::processEvents();
    const double uniform = bestOf(3, [&]() {
        QElapsedTimer timer;
        timer.start();
        gfx->updateScene();
        return timer.nsecsElapsed() / 1e6;
    });
    int laidOut = 0;
    for (QGraphicsItem *item : gfx->scene()->items())
        laidOut += item->type() == GanttItemType ? 1 : 0;
    std::printf("updateScene, uniform row heights in the tree (%d items): %9.1f ms, bare scene %7.1f ms, ratio %6.1f\n",
                laidOut, uniform, bare, uniform / bare);

    // One paint of the chart's background and foreground at the minute scale.
    grid.setDayWidth(29000);
    QImage image(1920, 1000, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(grid.mapFromDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0))), 0, 1920, 1000);
    GraphicsScene *scene = gfx->ganttScene();
    scene->clearItems();
    const double paint = bestOf(3, [&]() {
        QPainter painter(&image);
        QElapsedTimer timer;
        timer.start();
        scene->render(&painter, QRectF(0, 0, 1920, 1000), area);
        return timer.nsecsElapsed() / 1e6;
    });
    // Bare: the same area filled and crossed by a line every 10 units.
    const double barePaint = bestOf(3, [&]() {
        QPainter painter(&image);
        QElapsedTimer timer;
        timer.start();
        painter.fillRect(QRectF(0, 0, 1920, 1000), Qt::white);
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        for (int x = 0; x < 1920; x += 10)
            painter.drawLine(QPointF(x, 0), QPointF(x, 1000));
        return timer.nsecsElapsed() / 1e6;
    });
    std::printf("background+foreground, 1920 units at day width 29000: %7.2f ms, bare fill and 192 lines %6.2f ms, "
                "ratio %6.1f\n",
                paint, barePaint, paint / barePaint);
    return 0;
}
