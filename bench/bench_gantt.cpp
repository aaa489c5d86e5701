// The Gantt engine: the chart of task rows laid out by updateScene (a plan
// and a fact item per row, each mapped through the grid and the row
// controller, the old items cleared first) against a bare QGraphicsScene
// adding rectangles of the same geometry, in the same run, at each size
// given (default 1,000 and 10,000 rows) with the growth of the time per row;
// the items' rectangles are checked against the layout of the same tree told
// its rows are all alike (where the tree answers a row's top at once). Then
// one background and foreground paint of a 1920-unit wide chart area at day
// width 29000 (the minute scale, where the per-day pass walks one unit at a
// time to the first day boundary) against a bare fill and 192 lines; both
// count the pixels they changed.
// Run by hand: bench_gantt [rows...] (offscreen unless QT_QPA_PLATFORM says otherwise).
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

#include <algorithm>
#include <cstdio>
#include <tuple>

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

QList<QRectF> ganttRects(QGraphicsScene *scene)
{
    QList<QRectF> rects;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder))
        if (item->type() == GanttItemType)
            rects << item->mapRectToScene(static_cast<GraphicsItem *>(item)->rect());
    std::sort(rects.begin(), rects.end(), [](const QRectF &a, const QRectF &b) {
        return std::make_tuple(a.y(), a.x(), a.height(), a.width()) < std::make_tuple(b.y(), b.x(), b.height(), b.width());
    });
    return rects;
}

int changedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += line[x] != 0xffffffffu ? 1 : 0;
    }
    return n;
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
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000};

    bool same = true;
    double previousPerRow = 0.;
    int previousRows = 0;
    for (const int rows : qAsConst(sizes)) {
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

        // Each round starts from the event loop, as a refresh the user asks
        // for does (the scene has polished the items it had).
        const double gantt = bestOf(3, [&]() {
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            gfx->updateScene();
            return timer.nsecsElapsed() / 1e6;
        });
        const QList<QRectF> rects = ganttRects(gfx->scene());
        // Bare: the rectangles of the last round cleared, the new ones added.
        QGraphicsScene bareScene;
        bareScene.setItemIndexMethod(QGraphicsScene::NoIndex);
        QGraphicsScene &scene = bareScene;
        const double bare = bestOf(3, [&]() {
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            scene.clear();
            for (const QRectF &r : qAsConst(rects)) {
                auto *item = new QGraphicsRectItem(0, 0, r.width(), r.height());
                item->setPos(r.topLeft());
                scene.addItem(item);
            }
            return timer.nsecsElapsed() / 1e6;
        });
        const double perRow = gantt / rows;
        std::printf("updateScene, %d rows (%d items): %9.1f ms, bare scene %7.1f ms, ratio %6.2f", rows,
                    int(rects.size()), gantt, bare, gantt / bare);
        if (previousRows > 0)
            std::printf(", time per row x%.2f for x%.0f rows", perRow / previousPerRow, double(rows) / previousRows);
        std::printf("\n");
        previousPerRow = perRow;
        previousRows = rows;

        // The same tree told its rows are all alike answers each row's top
        // at once: the layout must come out the same.
        auto *tree = static_cast<QTreeView *>(view.leftView());
        tree->setUniformRowHeights(true);
        tree->doItemsLayout();
        QApplication::processEvents();
        gfx->updateScene();
        const QList<QRectF> uniform = ganttRects(gfx->scene());
        const bool equal = uniform == rects && rects.size() == 2 * rows;
        same = same && equal;
        std::printf("  items against the uniform-height layout: %s\n", equal ? "identical" : "DIFFERENT");
    }

    // One paint of the chart's background and foreground at the minute
    // scale, over an area inside the scene.
    QStandardItemModel model;
    fill(&model, 100);
    DateTimeGrid grid;
    grid.setStartDateTime(QDateTime(QDate(2024, 3, 3), QTime(0, 0)));
    View view;
    view.setGrid(&grid);
    view.setModel(&model);
    view.resize(1920, 1000);
    view.show();
    QApplication::processEvents();
    GraphicsScene *scene = view.graphicsView()->ganttScene();
    scene->clearItems();
    grid.setDayWidth(29000);
    QApplication::processEvents();
    // The area from the scene's left edge: the grid draws inside the scene.
    const QRectF area(scene->sceneRect().left(), 0, 1920, 1000);
    std::printf("paint area %.0f..%.0f of the scene's %.0f..%.0f\n", area.left(), area.right(),
                scene->sceneRect().left(), scene->sceneRect().right());
    QImage image(1920, 1000, QImage::Format_ARGB32_Premultiplied);
    int drawn = 0;
    const double paint = bestOf(3, [&]() {
        image.fill(Qt::white);
        QPainter painter(&image);
        QElapsedTimer timer;
        timer.start();
        scene->render(&painter, QRectF(0, 0, 1920, 1000), area);
        const double ms = timer.nsecsElapsed() / 1e6;
        painter.end();
        drawn = changedPixels(image);
        return ms;
    });
    // Bare: the same area filled and crossed by a line every 10 units.
    int bareDrawn = 0;
    const double barePaint = bestOf(3, [&]() {
        image.fill(Qt::white);
        QPainter painter(&image);
        QElapsedTimer timer;
        timer.start();
        painter.fillRect(QRectF(0, 0, 1920, 1000), Qt::white);
        painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        for (int x = 0; x < 1920; x += 10)
            painter.drawLine(QPointF(x, 0), QPointF(x, 1000));
        const double ms = timer.nsecsElapsed() / 1e6;
        painter.end();
        bareDrawn = changedPixels(image);
        return ms;
    });
    std::printf("background+foreground, 1920 units at day width 29000: %7.2f ms (%d pixels drawn), bare fill and "
                "192 lines %6.2f ms (%d pixels), ratio %6.1f\n",
                paint, drawn, barePaint, bareDrawn, paint / barePaint);
    if (!same || drawn == 0) {
        std::printf("FAILED: %s\n", !same ? "the layout differs" : "the paint drew nothing");
        return 1;
    }
    return 0;
}
