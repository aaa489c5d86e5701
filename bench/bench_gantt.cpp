// The Gantt engine: the chart of task rows laid out by updateScene (a plan
// and a fact item per row, each mapped through the grid and the row
// controller, the old items cleared first) against a bare QGraphicsScene
// adding rectangles of the same geometry, in the same run, at each size
// given (default 1,000, 10,000 and 100,000 rows) with the growth of the time
// per row, as a relayout of the rows shown (the bars kept) and as a first
// layout into an empty scene;
// the items' rectangles are checked against the layout of the same tree told
// its rows are all alike (where the tree answers a row's top at once). Then
// one background and foreground paint of a 1920-unit wide chart area at day
// width 29000 (the minute scale, where the per-day pass walks one unit at a
// time to the first day boundary) against a bare fill and 192 lines; the
// pixels each drew over the background it filled (the most frequent colour)
// are counted once, after the timed rounds, and a paint that drew none fails.
// Run by hand: bench_gantt [rows...] (offscreen unless QT_QPA_PLATFORM says otherwise;
// ZV_BENCH_ONLY=relayout or first runs only that layout in the rounds, for a profile).
#include "ganttconstraint.h"
#include "ganttconstraintgraphicsitem.h"
#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVector>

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

// The pixels that differ from the image's most frequent colour (the
// background the paint filled, a weekend's colour at the minute scale): what
// the paint drew over it.
int drawnPixels(const QImage &image)
{
    QHash<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++colours[line[x]];
    }
    int background = 0;
    for (auto it = colours.constBegin(); it != colours.constEnd(); ++it)
        background = qMax(background, it.value());
    return image.width() * image.height() - background;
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
        sizes = {1000, 10000, 100000};

    bool same = true;
    // Each size without dependencies, then with one per task (each task to
    // the next): a bar made or moved finds its dependencies by its own row,
    // so the time per row must not grow with the chart's dependencies.
    for (const bool linked : {false, true}) {
        double previousPerRow = 0.;
        double previousFirstPerRow = 0.;
        int previousRows = 0;
        for (const int rows : qAsConst(sizes)) {
            QStandardItemModel model;
            fill(&model, rows);
            ConstraintModel dependencies;
            if (linked)
                for (int i = 0; i + 1 < rows; ++i)
                    dependencies.addConstraint(Constraint(model.index(i, 0), model.index(i + 1, 0)));
            DateTimeGrid grid;
            grid.setStartDateTime(QDateTime(QDate(2024, 3, 3), QTime(0, 0)));
            grid.setDayWidth(24);
            View view;
            view.setGrid(&grid);
            view.setModel(&model);
            if (linked)
                view.setConstraintModel(&dependencies);
            view.resize(1920, 1000);
            view.show();
            QApplication::processEvents();
            GraphicsView *gfx = view.graphicsView();

            // The layout the rounds compare with: a first layout into an empty
            // scene.
            gfx->clearItems();
            QApplication::processEvents();
            gfx->updateScene();
            const QList<QRectF> rects = ganttRects(gfx->scene());
            QGraphicsScene bareScene;
            bareScene.setItemIndexMethod(QGraphicsScene::NoIndex);

            // Each round runs the three once, each from the event loop as a
            // refresh the user asks for does (the scene has polished the items
            // it had): a relayout of the rows shown (the bars are kept and
            // moved), a first layout into an empty scene (every bar made; the
            // clearing is not timed), and the bare scene clearing the last
            // round's rectangles and adding the same ones. The fastest round of
            // each and the median of the rounds' ratios are printed.
            const int rounds = qMax(3, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS"));
            // For a profile of one of them: ZV_BENCH_ONLY=relayout runs only
            // the relayouts in the rounds, =first only the first layouts.
            const QByteArray only = qgetenv("ZV_BENCH_ONLY");
            QVector<double> relayouts, firsts, bares;
            bool relaidSame = true;
            for (int round = 0; round < rounds; ++round) {
                QApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                if (only != "first") {
                    gfx->updateScene();
                    relayouts << timer.nsecsElapsed() / 1e6;
                    relaidSame = relaidSame && ganttRects(gfx->scene()) == rects;
                } else {
                    relayouts << 1.;
                }

                if (only != "relayout") {
                    gfx->clearItems();
                    QApplication::processEvents();
                    timer.restart();
                    gfx->updateScene();
                    firsts << timer.nsecsElapsed() / 1e6;
                } else {
                    firsts << 1.;
                }

                QApplication::processEvents();
                timer.restart();
                bareScene.clear();
                for (const QRectF &r : qAsConst(rects)) {
                    auto *item = new QGraphicsRectItem(0, 0, r.width(), r.height());
                    item->setPos(r.topLeft());
                    bareScene.addItem(item);
                }
                bares << timer.nsecsElapsed() / 1e6;
            }
            relaidSame = relaidSame && ganttRects(gfx->scene()) == rects;
            same = same && relaidSame;
            std::printf("  items of the relayout against the first layout: %s\n", relaidSame ? "identical" : "DIFFERENT");
            const auto fastest = [](const QVector<double> &times) { return *std::min_element(times.begin(), times.end()); };
            const auto medianRatio = [](const QVector<double> &times, const QVector<double> &base) {
                QVector<double> ratios;
                for (int i = 0; i < times.size(); ++i)
                    ratios << times.at(i) / base.at(i);
                std::sort(ratios.begin(), ratios.end());
                return ratios.size() % 2 ? ratios.at(ratios.size() / 2)
                                         : (ratios.at(ratios.size() / 2 - 1) + ratios.at(ratios.size() / 2)) / 2;
            };
            const double gantt = fastest(relayouts);
            const double first = fastest(firsts);
            const double bare = fastest(bares);
            const double relayoutMedian = medianRatio(relayouts, bares);
            const double firstMedian = medianRatio(firsts, bares);
            const double perRow = gantt / rows;
            const double firstPerRow = first / rows;
            std::printf("updateScene, %d rows (%d items%s): relayout %9.1f ms, first layout %9.1f ms, bare scene %7.1f ms, "
                        "ratio %6.2f (first layout %6.2f; medians of the rounds' ratios %.2f / %.2f)",
                        rows, int(rects.size()), linked ? ", one dependency per task" : "", gantt, first, bare, gantt / bare, first / bare, relayoutMedian,
                        firstMedian);
            if (previousRows > 0)
                std::printf(", time per row x%.2f (first layout x%.2f) for x%.0f rows", perRow / previousPerRow,
                            firstPerRow / previousFirstPerRow, double(rows) / previousRows);
            std::printf("\n");
            previousPerRow = perRow;
            previousFirstPerRow = firstPerRow;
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
            if (linked) {
                int lines = 0;
                for (QGraphicsItem *item : gfx->scene()->items())
                    lines += item->type() == ConstraintItemType ? 1 : 0;
                std::printf("  dependency lines: %d of %d\n", lines, rows - 1);
                same = same && lines == rows - 1;
            }
        }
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
        return ms;
    });
    drawn = drawnPixels(image);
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
        return ms;
    });
    bareDrawn = drawnPixels(image);
    std::printf("background+foreground, 1920 units at day width 29000: %7.2f ms (%d pixels drawn), bare fill and "
                "192 lines %6.2f ms (%d pixels), ratio %6.1f\n",
                paint, drawn, barePaint, bareDrawn, paint / barePaint);
    if (!same || drawn == 0) {
        std::printf("FAILED: %s\n", !same ? "the layout differs" : "the paint drew nothing");
        return 1;
    }
    return 0;
}
