#include "ganttconstraintgraphicsitem.h"
#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttproxymodels.h"
#include "gantttestmodel.h"
#include "ganttview.h"
#include "modalanswer.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "themefixture.h"
#include "windowtest.h"
#include "zoneswap.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <tuple>

using namespace KDGantt;
using gantttest::at;

namespace {

const QString colourFileName = QStringLiteral("gantColors");

QString sourceDir()
{
    const QString dir = qEnvironmentVariable("ZV_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(ZV_GANTT_SOURCE_DIR) : dir;
}

QColor shippedColour(const QString &key)
{
    QFile file(sourceDir() + QStringLiteral("/storage/halcyon/themes/default/const/gantColors.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QColor();
    return QColor(QJsonDocument::fromJson(file.readAll()).object().value(key).toString());
}

// A local date-time moved by wall-clock hours: the chart's days are its
// wall-clock days, one with a clock change too.
QDateTime wallShift(const QDateTime &dt, qint64 hours)
{
    const QDateTime wall = QDateTime(dt.date(), dt.time(), Qt::UTC).addSecs(hours * 3600);
    return QDateTime(wall.date(), wall.time());
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

} // namespace

// The chart as a caller uses it: a tree and the Gantt chart side by side
// over a 50-row plan, edited by mouse, linked, printed and scrolled.
class TestGanttChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void chartTakesThemeColours();
    void dragMovesPlanByWholeDays();
    void resizeMovesOneEdge_data();
    void resizeMovesOneEdge();
    void mappingsAreInverseOnEveryDay_data();
    void mappingsAreInverseOnEveryDay();
    void factItemsNeverMove();
    void factBarCarriesTheCaption();
    void linkingByMouse();
    void cyclicLinkRefused();
    void rigidSuccessorFollows();
    void rigidCycleMovesEachTaskOnce();
    void relationDialogRecomputesLag();
    void summariesFollowChildren();
    void printsPageByPage();
    void treeAndChartScrollInStep();
    void collapseAndExpand();
    void wheelZoomAndHeaderMenu();
    void itemsFollowTheModel();
    void relayoutKeepsBarsAndLines();
    void relayoutAfterTheRowsChange_data();
    void relayoutAfterTheRowsChange();
    void ownGridPlacesBars();
    void replacedChartKeepsAGrid_data();
    void replacedChartKeepsAGrid();
    void toolTips();
    void slotsInTheirOrder();
    void aSlotThatReloadsTheChartOnABarsSignal_data();
    void aSlotThatReloadsTheChartOnABarsSignal();
    void aChartReloadedWhileTheRelationDialogIsOpen();
    void aSlotThatReloadsTheChartOnAReadOnlyBarsPress_data();
    void aSlotThatReloadsTheChartOnAReadOnlyBarsPress();

private:
    GraphicsView *gfx() const { return view->graphicsView(); }
    GraphicsScene *scene() const { return gfx()->ganttScene(); }
    QModelIndex rowIndex(int row, const QModelIndex &parent = QModelIndex()) const
    {
        return model->index(row, 0, parent);
    }
    GraphicsItem *planItem(const QModelIndex &idx) const
    {
        return scene()->findItem(scene()->summaryHandlingModel()->mapFromSource(
            view->ganttProxyModel()->mapFromSource(idx)));
    }
    GraphicsItem *factItem(const QModelIndex &idx) const
    {
        return scene()->findFactItem(scene()->summaryHandlingModel()->mapFromSource(
            view->ganttProxyModel()->mapFromSource(idx)));
    }
    // The viewport point of a point of an item's bar (item coordinates).
    QPoint pointOf(GraphicsItem *item, const QPointF &local) const { return gfx()->mapFromScene(item->mapToScene(local)); }
    QPointF barCentre(GraphicsItem *item) const
    {
        // Plan task bars are 12 pixels high, 5 below the item rectangle's top.
        return QPointF(item->rect().center().x(), item->rect().top() + 11.);
    }
    void press(const QPoint &p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(gfx()->viewport(), Qt::LeftButton, m, p);
    }
    void moveTo(const QPoint &p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseMove, p, gfx()->viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, m);
        QApplication::sendEvent(gfx()->viewport(), &e);
    }
    void release(const QPoint &p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mouseRelease(gfx()->viewport(), Qt::LeftButton, m, p);
    }
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(from, m);
        moveTo((from + to) / 2, m);
        moveTo(to, m);
        release(to, m);
        QApplication::processEvents();
    }
    void link(const QModelIndex &from, const QModelIndex &to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint start = pointOf(planItem(from), barCentre(planItem(from)));
        press(start);
        moveTo(start + QPoint(4, 6));
        const QPoint end = pointOf(planItem(to), barCentre(planItem(to)));
        moveTo(end, m);
        release(end, m);
        QApplication::processEvents();
    }
    QColor pixelAt(GraphicsItem *item, const QPointF &local, const QString &shot = QString())
    {
        gfx()->viewport()->update();
        QApplication::processEvents();
        const QImage image = gfx()->viewport()->grab().toImage();
        if (!shot.isEmpty())
            zvwindowtest::saveScreenshot(image, shot);
        return image.pixelColor(pointOf(item, local));
    }
    int constraintItemCount() const
    {
        int n = 0;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ConstraintItemType)
                ++n;
        return n;
    }

    ThemeFixture *fx = nullptr;
    StyleHelper *helper = nullptr;
    QString colourPath;
    QStandardItemModel *model = nullptr;
    ConstraintModel *constraints = nullptr;
    DateTimeGrid *grid = nullptr;
    View *view = nullptr;
};

void TestGanttChart::initTestCase()
{
    new SystemUtils();
    fx = new ThemeFixture();
    QFile shipped(sourceDir() + QStringLiteral("/storage/halcyon/themes/default/const/gantColors.json"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    colourPath = fx->constants(0, QStringLiteral("default"), colourFileName, shipped.readAll());
    systemUtils->setTheme(QStringLiteral("default"), QStringLiteral("Стандартная"));
    helper = new StyleHelper();
}

void TestGanttChart::cleanupTestCase()
{
    delete helper;
    delete fx;
}

void TestGanttChart::init()
{
    model = new QStandardItemModel();
    gantttest::fillPlan(model);
    constraints = new ConstraintModel();
    grid = new DateTimeGrid();
    grid->setStartDateTime(gantttest::at(-1));
    grid->setDayWidth(24);
    grid->setScale(DateTimeGrid::DayScale);
    grid->setFreeDaysBrush(QBrush(QColor("#F6F6F6")));
    view = new View();
    view->setGrid(grid);
    view->setConstraintModel(constraints);
    view->setModel(model);
    view->resize(1000, 500);
    view->splitter()->setSizes({250, 750});
    view->expandAll();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QApplication::processEvents();
}

void TestGanttChart::cleanup()
{
    delete view;
    delete grid;
    delete constraints;
    delete model;
    view = nullptr;
}

void TestGanttChart::chartTakesThemeColours()
{
    QCOMPARE(model->rowCount() + 3 + 2, 55); // 50 rows at the top level, 5 children
    GraphicsItem *task = planItem(rowIndex(4));
    QVERIFY(task);
    QVERIFY(task->isVisible());
    const QColor shipped = shippedColour(QStringLiteral("TaskPlanItem"));
    QVERIFY(shipped.isValid());
    QCOMPARE(pixelAt(task, barCentre(task), QStringLiteral("gantt-chart-50-rows")), shipped);
    zvwindowtest::saveScreenshot(view->grab().toImage(), QStringLiteral("gantt-view-50-rows"));

    // A row without an item type carries the no-information cross fill.
    GraphicsItem *neighbour = planItem(rowIndex(4));
    const Span noType = view->rowController()->rowGeometry(view->ganttProxyModel()->mapFromSource(rowIndex(3)));
    const QImage image = gfx()->viewport()->grab().toImage();
    int red = 0;
    const int y0 = gfx()->mapFromScene(QPointF(0, noType.start())).y();
    for (int y = y0 + 1; y < y0 + int(noType.length()) - 1; ++y)
        for (int x = 0; x < image.width(); x += 3)
            if (isRed(image.pixelColor(x, y)))
                ++red;
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    Q_UNUSED(neighbour);

    // Another colour in the theme's file reaches the next paint.
    ThemeFixture::write(colourPath, "{ \"TaskPlanItem\": \"#c03020\" }");
    helper->reloadContantsByFileName(colourFileName);
    QCOMPARE(pixelAt(task, barCentre(task), QStringLiteral("gantt-chart-reloaded-colour")), QColor("#c03020"));

    QFile shippedFile(sourceDir() + QStringLiteral("/storage/halcyon/themes/default/const/gantColors.json"));
    QVERIFY(shippedFile.open(QIODevice::ReadOnly));
    ThemeFixture::write(colourPath, shippedFile.readAll());
    helper->reloadContantsByFileName(colourFileName);
}

void TestGanttChart::dragMovesPlanByWholeDays()
{
    const QModelIndex row = rowIndex(6);
    const QDateTime start = gantttest::planStart(row), end = gantttest::planEnd(row);
    GraphicsItem *item = planItem(row);
    QVERIFY(item);
    QSignalSpy clicked(gfx(), &GraphicsView::clicked);
    const QPoint p = pointOf(item, barCentre(item));
    drag(p, p + QPoint(int(2 * grid->dayWidth()), 0));
    QCOMPARE(gantttest::planStart(row), start.addDays(2));
    QCOMPARE(gantttest::planEnd(row), end.addDays(2));
    QCOMPARE(clicked.count(), 1);
    // The bar stands where its new dates are.
    QCOMPARE(planItem(row)->pos().x(), grid->mapFromDateTime(start.addDays(2)));

    // A drag back by one day and a half hour lands on the half hour.
    GraphicsItem *moved = planItem(row);
    const QPoint q = pointOf(moved, barCentre(moved));
    drag(q, q - QPoint(int(grid->dayWidth()) + 12, 0));
    QCOMPARE(gantttest::planStart(row), wallShift(start, 12));
    QCOMPARE(gantttest::planEnd(row), wallShift(end, 12));
}

void TestGanttChart::resizeMovesOneEdge_data()
{
    QTest::addColumn<bool>("leftEdge");
    QTest::addColumn<int>("dx");
    QTest::newRow("start two days earlier") << true << -48;
    QTest::newRow("end one day later") << false << 24;
}

void TestGanttChart::resizeMovesOneEdge()
{
    QFETCH(bool, leftEdge);
    QFETCH(int, dx);
    const QModelIndex row = rowIndex(7);
    const QDateTime start = gantttest::planStart(row), end = gantttest::planEnd(row);
    GraphicsItem *item = planItem(row);
    const QRectF r = item->rect();
    const QPointF grip(leftEdge ? r.left() + 3 : r.right() - 3, r.top() + 11);
    const QPoint p = pointOf(item, grip);
    drag(p, p + QPoint(dx, 0));
    QCOMPARE(gantttest::planStart(row), leftEdge ? wallShift(start, dx) : start);
    QCOMPARE(gantttest::planEnd(row), leftEdge ? end : wallShift(end, dx));
}

// In a zone with clock changes, every day of the chart is one day wide: a
// wall-clock time maps to its day's x plus its time of day, and x maps back
// to that time on that day, the day of the change too; a bar dropped there
// is written with the times it shows. (The way back added the rest of x as
// elapsed seconds and wrote a bar an hour off.)
void TestGanttChart::mappingsAreInverseOnEveryDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("change");
    QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29);
    QTest::newRow("Berlin, autumn") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25);
    QTest::newRow("New York, spring") << QByteArray("America/New_York") << QDate(2024, 3, 10);
    QTest::newRow("New York, autumn") << QByteArray("America/New_York") << QDate(2024, 11, 3);
    QTest::newRow("Santiago, midnight skipped") << QByteArray("America/Santiago") << QDate(2026, 9, 6);
}

void TestGanttChart::mappingsAreInverseOnEveryDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, change);
    const ZoneSwap zoneSwap(zone);
    DateTimeGrid g;
    g.setDayWidth(48);
    const QDate first = change.addDays(-1);
    g.setStartDateTime(first.startOfDay());
    for (int day = 0; day < 3; ++day) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 30) {
            const QDateTime dt(first.addDays(day), QTime(minutes / 60, minutes % 60));
            if (!dt.isValid())
                continue;  // skipped by the change
            const qreal x = g.mapFromDateTime(dt);
            QCOMPARE(x, 48. * day + minutes / 30.);
            QCOMPARE(g.mapToDateTime(x), dt);
        }
    }
    // A time the clock skips is read on past the gap, later than the last
    // time before it.
    const qreal lastBefore = g.mapFromDateTime(QDateTime(change, QTime(1, 59)).isValid()
                                                   ? QDateTime(change, QTime(1, 59))
                                                   : first.addDays(1).startOfDay());
    QVERIFY(g.mapToDateTime(lastBefore + 1).isValid());

    // A bar dropped at 10:00-12:00 on the day of the change is written with
    // those times.
    QStandardItemModel plan(1, 1);
    const QModelIndex idx = plan.index(0, 0);
    const qreal x10 = 48. + 20.;
    QVERIFY(g.mapFromChart(Span(x10, 4.), idx, QList<Constraint>(), false));
    QCOMPARE(idx.data(KDGantt::StartTimeRole).toDateTime(), QDateTime(change, QTime(10, 0)));
    QCOMPARE(idx.data(KDGantt::EndTimeRole).toDateTime(), QDateTime(change, QTime(12, 0)));
    QCOMPARE(g.mapToChart(idx, false).start(), x10);
    QCOMPARE(g.mapToChart(idx, false).length(), 4.);

    // The chart over the change paints at every scale: its rows' cells and
    // lines start on times that exist, and each step moves on.
    QStandardItemModel bars;
    bars.setColumnCount(4);
    gantttest::addRow(&bars, nullptr, QStringLiteral("Смена"), QString::number(KDGantt::TypeTask),
                      QDateTime(change, QTime(10, 0)), QDateTime(change, QTime(12, 0)));
    View chart;
    chart.setGrid(&g);
    chart.setModel(&bars);
    chart.resize(900, 200);
    g.setStartDateTime(QDateTime(first, QTime(22, 0)));
    const QList<QPair<DateTimeGrid::Scale, qreal>> scales{{DateTimeGrid::TenMinutesScale, 2880.},
                                                         {DateTimeGrid::HourScale, 720.},
                                                         {DateTimeGrid::DayScale, 48.},
                                                         {DateTimeGrid::WeekScale, 20.},
                                                         {DateTimeGrid::AutoScale, 720.}};
    for (const auto &scale : scales) {
        g.setScale(scale.first);
        g.setDayWidth(scale.second);
        QVERIFY(!chart.grab().isNull());
        QVERIFY(g.mapToDateTime(scale.second).isValid());
    }
}

void TestGanttChart::factItemsNeverMove()
{
    // "Задача 4" has fact dates reaching a day past its plan end.
    const QModelIndex row = rowIndex(7);
    QVERIFY(row.data(StartTimeRoleFact).toDateTime().isValid());
    GraphicsItem *fact = factItem(row);
    QVERIFY(fact);
    QVERIFY(!fact->canEdit());
    QVERIFY(fact->isFact());
    const QDateTime factStart = row.data(StartTimeRoleFact).toDateTime();
    const QDateTime factEnd = row.data(EndTimeRoleFact).toDateTime();
    const QDateTime start = gantttest::planStart(row), end = gantttest::planEnd(row);
    // Past the plan bar, within the fact's last day.
    const qreal x = grid->mapFromDateTime(factEnd) - 8;
    const QPoint p = gfx()->mapFromScene(QPointF(x, fact->scenePos().y() + fact->rect().top() + 11));
    drag(p, p + QPoint(48, 0));
    drag(p, p + QPoint(-30, 2));
    QCOMPARE(row.data(StartTimeRoleFact).toDateTime(), factStart);
    QCOMPARE(row.data(EndTimeRoleFact).toDateTime(), factEnd);
    QCOMPARE(gantttest::planStart(row), start);
    QCOMPARE(gantttest::planEnd(row), end);
    QCOMPARE(fact->pos().x(), grid->mapFromDateTime(factStart));
}

void TestGanttChart::factBarCarriesTheCaption()
{
    // "Задача 4" has a fact reaching a day past its plan end: each bar writes
    // the row's caption beside itself, the fact bar at the fact's end.
    const QModelIndex row = rowIndex(7);
    GraphicsItem *plan = planItem(row);
    GraphicsItem *fact = factItem(row);
    QVERIFY(plan && fact && fact->isVisible());
    QCOMPARE(fact->styleOption().labelPosition, int(StyleOptionGanttItem::LabelRight));
    QCOMPARE(fact->styleOption().text, QStringLiteral("Задача 4"));
    QVERIFY(fact->boundingRect().width() > fact->rect().width() + 20.);
    // Past the plan bar's caption, within the fact bar's: text pixels.
    const QFontMetrics metrics(gfx()->font());
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("Задача 4"));
    const qreal planCaptionEnd = plan->scenePos().x() + plan->boundingRect().right();
    const qreal factCaptionEnd = fact->scenePos().x() + fact->boundingRect().right();
    QVERIFY(factCaptionEnd - planCaptionEnd > 10.);
    QVERIFY(textWidth > 10);
    gfx()->viewport()->update();
    QApplication::processEvents();
    const QImage image = gfx()->viewport()->grab().toImage();
    zvwindowtest::saveScreenshot(image, QStringLiteral("gantt-fact-caption"));
    const QPoint from = gfx()->mapFromScene(QPointF(planCaptionEnd + 1., fact->scenePos().y() + fact->rect().top()));
    const QPoint to = gfx()->mapFromScene(QPointF(factCaptionEnd, fact->scenePos().y() + fact->rect().bottom()));
    int dark = 0;
    for (int y = from.y(); y <= to.y(); ++y)
        for (int x = from.x(); x <= to.x(); ++x) {
            const QColor c = image.pixelColor(x, y);
            dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    QVERIFY2(dark > 5, qPrintable(QString::number(dark)));
}

void TestGanttChart::linkingByMouse()
{
    const QModelIndex a = rowIndex(8), b = rowIndex(9);
    const QDateTime aStart = gantttest::planStart(a);
    link(a, b);
    QCOMPARE(constraints->constraints().size(), 1);
    const Constraint c = constraints->constraints().first();
    QCOMPARE(c.startIndex(), a);
    QCOMPARE(c.endIndex(), b);
    QCOMPARE(c.type(), Constraint::TypeFree);
    QCOMPARE(c.relationType(), Constraint::FinishStart);
    QVERIFY(c.dataMap().isEmpty());
    QCOMPARE(constraintItemCount(), 1);
    // Linking never moves the pressed bar.
    QCOMPARE(gantttest::planStart(a), aStart);
    pixelAt(planItem(a), barCentre(planItem(a)), QStringLiteral("gantt-chart-linked"));

    // The same link again removes it.
    link(a, b);
    QVERIFY(constraints->constraints().isEmpty());
    QCOMPARE(constraintItemCount(), 0);

    // With Shift held at the release the link is rigid.
    link(a, b, Qt::ShiftModifier);
    QCOMPARE(constraints->constraints().size(), 1);
    QCOMPARE(constraints->constraints().first().type(), Constraint::TypeRigid);

    // A release over empty chart space creates nothing.
    constraints->clear();
    GraphicsItem *item = planItem(a);
    const QPoint start = pointOf(item, barCentre(item));
    press(start);
    moveTo(start + QPoint(4, 6));
    moveTo(start + QPoint(4, 200));
    release(start + QPoint(-300, 200));
    QVERIFY(constraints->constraints().isEmpty());
    QCOMPARE(gantttest::planStart(a), aStart);
}

void TestGanttChart::cyclicLinkRefused()
{
    const QModelIndex a = rowIndex(10), b = rowIndex(11);
    link(a, b);
    QCOMPARE(constraints->constraints().size(), 1);
    QSignalSpy messages(systemUtils, &SystemUtils::showErrorMessageInGui);
    QSignalSpy added(constraints, &ConstraintModel::constraintAdded);
    QSignalSpy removed(constraints, &ConstraintModel::constraintRemoved);
    link(b, a);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Связь между этими элементами уже существует"));
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(constraints->constraints().size(), 1);
    QCOMPARE(constraints->constraints().first().startIndex(), a);
}

void TestGanttChart::rigidSuccessorFollows()
{
    // A rigid finish-start link with a lag of one hour: moving the
    // predecessor moves the successor with it, never the other way round.
    const QModelIndex a = rowIndex(12), b = rowIndex(13);
    Constraint::DataMap lag;
    lag.insert(0, QVariant(quint64(3600)));
    constraints->addConstraint(Constraint(a, b, Constraint::TypeRigid, Constraint::FinishStart, lag));
    QApplication::processEvents();
    const qint64 bDuration = gantttest::planStart(b).secsTo(gantttest::planEnd(b));
    const QDateTime bStartBefore = gantttest::planStart(b);

    GraphicsItem *item = planItem(a);
    const QPoint p = pointOf(item, barCentre(item));
    drag(p, p + QPoint(24, 0));
    QCOMPARE(gantttest::planEnd(a).secsTo(gantttest::planStart(b)), 3600);
    QCOMPARE(gantttest::planStart(b).secsTo(gantttest::planEnd(b)), bDuration);

    // Painting either item afterwards changes nothing.
    const QDateTime bStart = gantttest::planStart(b);
    gfx()->viewport()->grab();
    QCOMPARE(gantttest::planStart(b), bStart);

    // Moving the successor leaves the predecessor alone.
    const QDateTime aEnd = gantttest::planEnd(a);
    GraphicsItem *succ = planItem(b);
    const QPoint q = pointOf(succ, barCentre(succ));
    drag(q, q + QPoint(48, 0));
    QCOMPARE(gantttest::planEnd(a), aEnd);
    QVERIFY(gantttest::planStart(b) != bStartBefore);
}

void TestGanttChart::rigidCycleMovesEachTaskOnce()
{
    // Rigid links both ways between two tasks: the drag moves the dragged
    // task, its successor follows once, and the walk stops there instead of
    // handing the move back and forth.
    const QModelIndex a = rowIndex(12), b = rowIndex(13);
    Constraint::DataMap lag;
    lag.insert(0, QVariant(quint64(3600)));
    constraints->addConstraint(Constraint(a, b, Constraint::TypeRigid, Constraint::FinishStart, lag));
    constraints->addConstraint(Constraint(b, a, Constraint::TypeRigid, Constraint::FinishStart, lag));
    QApplication::processEvents();
    const qint64 aDuration = gantttest::planStart(a).secsTo(gantttest::planEnd(a));
    const qint64 bDuration = gantttest::planStart(b).secsTo(gantttest::planEnd(b));
    const QDateTime aStartBefore = gantttest::planStart(a);

    GraphicsItem *item = planItem(a);
    const QPoint p = pointOf(item, barCentre(item));
    drag(p, p + QPoint(24, 0));
    // The dragged task keeps where the drag put it (one day at 24 px a day).
    QCOMPARE(gantttest::planStart(a), aStartBefore.addDays(1));
    QCOMPARE(gantttest::planStart(a).secsTo(gantttest::planEnd(a)), aDuration);
    QCOMPARE(gantttest::planEnd(a).secsTo(gantttest::planStart(b)), 3600);
    QCOMPARE(gantttest::planStart(b).secsTo(gantttest::planEnd(b)), bDuration);
}

void TestGanttChart::relationDialogRecomputesLag()
{
    const QModelIndex a = rowIndex(14), b = rowIndex(15);
    constraints->addConstraint(Constraint(a, b));
    QApplication::processEvents();
    ConstraintGraphicsItem *line = nullptr;
    for (QGraphicsItem *item : scene()->items())
        if (item->type() == ConstraintItemType)
            line = static_cast<ConstraintGraphicsItem *>(item);
    QVERIFY(line);
    QSignalSpy updates(scene()->constraintModel(), &ConstraintModel::constraintUpdate);

    bool applyWasDisabled = false;
    QObject answering;
    zvtest::whenModal<DialogRelationType>(&answering, [&](DialogRelationType *dialog) {
        applyWasDisabled = !dialog->applyButton->isEnabled();
        dialog->directionBox->setCurrentIndex(Constraint::StartStart);
        dialog->typeBox->setCurrentIndex(Constraint::TypeRigid);
        dialog->applyButton->click();
    });
    // The line takes only the right button; its route starts at A's end.
    const QPoint p = gfx()->mapFromScene(line->start() + QPointF(3, 0));
    QTest::mousePress(gfx()->viewport(), Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(gfx()->viewport(), Qt::RightButton, Qt::NoModifier, p);
    QApplication::processEvents();

    QVERIFY(applyWasDisabled);
    QCOMPARE(updates.count(), 1);
    const Constraint updated = updates.first().first().value<Constraint>();
    QCOMPARE(updated.relationType(), Constraint::StartStart);
    QCOMPARE(updated.type(), Constraint::TypeRigid);
    const qint64 expected = gantttest::planStart(a).secsTo(gantttest::planStart(b));
    QCOMPARE(qint64(updated.data(0).toULongLong()), expected);
    QCOMPARE(line->constraint().relationType(), Constraint::StartStart);
}

void TestGanttChart::summariesFollowChildren()
{
    const QModelIndex summary = rowIndex(0);
    GraphicsItem *item = planItem(summary);
    QVERIFY(item);
    // The summary spans its children and stores their range.
    QCOMPARE(gantttest::planStart(summary), gantttest::at(0, 8));
    QCOMPARE(gantttest::planEnd(summary), gantttest::at(8, 12));
    QCOMPARE(item->pos().x(), grid->mapFromDateTime(gantttest::at(0, 8)));
    QCOMPARE(item->rect().width(), grid->mapFromDateTime(gantttest::at(8, 12)) - grid->mapFromDateTime(gantttest::at(0, 8)));

    // Dragging the last child two days on widens the summary.
    const QModelIndex last = model->index(2, 0, summary);
    GraphicsItem *child = planItem(last);
    const QPoint p = pointOf(child, barCentre(child));
    drag(p, p + QPoint(48, 0));
    QCOMPARE(gantttest::planEnd(last), gantttest::at(10, 12));
    QCOMPARE(gantttest::planEnd(summary), gantttest::at(10, 12));
    QCOMPARE(planItem(summary)->rect().width(),
             grid->mapFromDateTime(gantttest::at(10, 12)) - grid->mapFromDateTime(gantttest::at(0, 8)));

    // Summaries take no mouse edits.
    GraphicsItem *s = planItem(summary);
    const QPoint q = pointOf(s, QPointF(s->rect().center().x(), s->rect().top() + 3));
    drag(q, q + QPoint(48, 0));
    QCOMPARE(gantttest::planStart(summary), gantttest::at(0, 8));
}

void TestGanttChart::printsPageByPage()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gantt.pdf"));
    const QRectF sceneRect = gfx()->sceneRect();
    const int headerHeight = view->rowController()->headerHeight();
    QVERIFY(headerHeight > 0);

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    // One page shows the chart's whole height, header included.
    const qreal pageWidth = (sceneRect.height() + headerHeight) * target.width() / target.height();
    const int pages = int(std::ceil(sceneRect.width() / pageWidth));
    QVERIFY(pages >= 2);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        view->print(&painter, sceneRect.left() + i * pageWidth, pageWidth, target, false, true);
        QCOMPARE(gfx()->sceneRect(), sceneRect);
    }
    painter.end();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(20000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QCOMPARE(m.captured(1).toInt(), pages);

    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                              QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(20000));
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(pngs.size(), 1);
    const QImage page(dir.filePath(pngs.first()));
    QVERIFY(!page.isNull());
    zvwindowtest::saveScreenshot(page, QStringLiteral("gantt-print-page-1"));
    // The header band at the top of the page is painted.
    const int band = qMax(2, int(page.height() * headerHeight / (sceneRect.height() + headerHeight)));
    int marked = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y).lightness() < 200)
                ++marked;
    QVERIFY2(marked > 50, qPrintable(QString::number(marked)));

    // The whole chart on one page through the printer overload.
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    QPrinter single(QPrinter::ScreenResolution);
    single.setOutputFormat(QPrinter::PdfFormat);
    single.setOutputFileName(whole);
    view->print(&single);
    QCOMPARE(gfx()->sceneRect(), sceneRect);
    info.start(QStringLiteral("pdfinfo"), {whole});
    QVERIFY(info.waitForFinished(20000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

void TestGanttChart::treeAndChartScrollInStep()
{
    QScrollBar *tree = view->leftView()->verticalScrollBar();
    QScrollBar *chart = gfx()->verticalScrollBar();
    QVERIFY(tree->maximum() > 60);
    QVERIFY(chart->maximum() >= tree->maximum());
    tree->setValue(30);
    QCOMPARE(chart->value(), 30);
    chart->setValue(60);
    QCOMPARE(tree->value(), 60);

    // Rows stand at the same height on both sides.
    auto *treeView = qobject_cast<QTreeView *>(view->leftView());
    const QModelIndex row = rowIndex(20);
    GraphicsItem *item = planItem(row);
    const int treeY = treeView->visualRect(row).top() + treeView->viewport()->mapTo(view, QPoint(0, 0)).y();
    const int chartY = gfx()->mapFromScene(item->scenePos()).y() + gfx()->viewport()->mapTo(view, QPoint(0, 0)).y();
    QCOMPARE(chartY, treeY);
    zvwindowtest::saveScreenshot(view->grab().toImage(), QStringLiteral("gantt-view-scrolled"));
}

void TestGanttChart::collapseAndExpand()
{
    auto *tree = qobject_cast<QTreeView *>(view->leftView());
    const QModelIndex summary = rowIndex(0);
    const QModelIndex child = model->index(1, 0, summary);
    QVERIFY(planItem(child));
    const qreal eventY = planItem(rowIndex(1))->pos().y();
    tree->collapse(summary);
    QApplication::processEvents();
    QVERIFY(!planItem(child));
    QVERIFY(!factItem(child));
    QVERIFY(planItem(rowIndex(1))->pos().y() < eventY);
    QCOMPARE(planItem(rowIndex(1))->pos().y(),
             view->rowController()->rowGeometry(view->ganttProxyModel()->mapFromSource(rowIndex(1))).start());
    tree->expand(summary);
    QApplication::processEvents();
    QVERIFY(planItem(child));
    QCOMPARE(planItem(rowIndex(1))->pos().y(), eventY);

    // A collapsed group row shows its children's bars in its own row, with
    // no fact items for them.
    const QModelIndex group = rowIndex(2);
    const Span groupRow = view->rowController()->rowGeometry(view->ganttProxyModel()->mapFromSource(group));
    tree->collapse(group);
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        const QModelIndex stage = model->index(i, 0, group);
        GraphicsItem *bar = planItem(stage);
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos().y(), groupRow.start());
        QCOMPARE(bar->pos().x(), grid->mapFromDateTime(gantttest::planStart(stage)));
        QVERIFY(!factItem(stage));
    }
    zvwindowtest::saveScreenshot(view->grab().toImage(), QStringLiteral("gantt-view-collapsed-group"));

    // The scene reaches 1000 units past the items on both sides, from y 0.
    const QRectF items = scene()->itemsBoundingRect();
    const QRectF rect = gfx()->sceneRect();
    QCOMPARE(rect.top(), 0.);
    QVERIFY(rect.left() <= qMin(items.left(), 0.) - 1000.);
    QVERIFY(rect.right() >= items.right() + 1000.);
}

void TestGanttChart::wheelZoomAndHeaderMenu()
{
    QSignalSpy up(gfx(), &GraphicsView::wheelUp);
    QSignalSpy down(gfx(), &GraphicsView::wheelDown);
    const int before = gfx()->verticalScrollBar()->value();
    QWheelEvent zoom(QPointF(50, 50), gfx()->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(gfx()->viewport(), &zoom);
    QWheelEvent back(QPointF(50, 50), gfx()->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(gfx()->viewport(), &back);
    QCOMPARE(up.count(), 1);
    QCOMPARE(down.count(), 1);
    QCOMPARE(gfx()->verticalScrollBar()->value(), before);

    // Header menu: "Уменьшить" keeps a day at least ten units wide.
    HeaderWidget *header = gfx()->headerWidget();
    QVERIFY(header->height() > 0);
    QVERIFY(header->height() == view->rowController()->headerHeight());
    auto chooseZoomOut = [&]() {
        QObject answering;
        zvtest::whenPopup(&answering, [](QMenu *menu) {
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Уменьшить"))
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 5), header->mapToGlobal(QPoint(10, 5)));
        QApplication::sendEvent(header, &e);
    };
    grid->setDayWidth(25);
    chooseZoomOut();
    QCOMPARE(grid->dayWidth(), 15.);
    grid->setDayWidth(10);
    chooseZoomOut();
    QCOMPARE(grid->dayWidth(), 10.);
    zvwindowtest::saveScreenshot(view->grab().toImage(), QStringLiteral("gantt-view-day-width-10"));
}

void TestGanttChart::itemsFollowTheModel()
{
    const QModelIndex a = rowIndex(20), b = rowIndex(21), c = rowIndex(22), d = rowIndex(23);
    constraints->addConstraint(Constraint(a, b));
    constraints->addConstraint(Constraint(a, c));
    constraints->addConstraint(Constraint(d, a));
    QCOMPARE(constraintItemCount(), 3);
    QCOMPARE(planItem(a)->outgoingConstraints().size(), 2);
    QCOMPARE(planItem(a)->incomingConstraints().size(), 1);
    // Ends at the anchors: the finish of A, the start of B.
    ConstraintGraphicsItem *ab = planItem(a)->outgoingConstraints().first();
    QCOMPARE(ab->start(), planItem(a)->mapToScene(QPointF(planItem(a)->rect().right(), planItem(a)->rect().center().y())));
    QCOMPARE(ab->end(), planItem(b)->mapToScene(QPointF(planItem(b)->rect().left(), planItem(b)->rect().center().y())));
    // More outgoing than incoming: the caption goes left of the bar.
    QCOMPARE(planItem(a)->styleOption().labelPosition, int(StyleOptionGanttItem::LabelLeft));
    QCOMPARE(planItem(b)->styleOption().labelPosition, int(StyleOptionGanttItem::LabelRight));

    // A row whose type becomes "none" loses its items and its lines.
    model->setData(model->index(20, 1), QStringLiteral("0"));
    QApplication::processEvents();
    QVERIFY(!planItem(a));
    QVERIFY(!factItem(a));
    QCOMPARE(constraintItemCount(), 0);
    QVERIFY(planItem(b)->incomingConstraints().isEmpty());
    QVERIFY(planItem(d)->outgoingConstraints().isEmpty());

    // Back to a task: its plan item comes back with its three lines.
    model->setData(model->index(20, 1), QStringLiteral("2"));
    QApplication::processEvents();
    QVERIFY(planItem(a));
    QCOMPARE(constraintItemCount(), 3);

    // Removing a dependency from the caller's model drops its line.
    constraints->removeConstraint(Constraint(a, c));
    QCOMPARE(constraintItemCount(), 2);
    QCOMPARE(planItem(a)->outgoingConstraints().size(), 1);

    // Removing the row drops its items and lines; clearing leaves nothing.
    model->removeRow(20);
    QApplication::processEvents();
    QCOMPARE(constraintItemCount(), 0);
    gfx()->clearItems();
    QCOMPARE(scene()->items().size(), 0);
}

// The scene reads a row's dates with its caption and maps them itself for a
// plain DateTimeGrid; a grid of the caller's own that places bars its own
// way must still be asked for every bar.
void TestGanttChart::ownGridPlacesBars()
{
    struct ShiftedGrid : DateTimeGrid {
        Span mapToChart(const QModelIndex &idx, bool fact) const override
        {
            const Span span = DateTimeGrid::mapToChart(idx, fact);
            return span.start() == -1. ? span : Span(span.start() + (fact ? 24. : 48.), span.length());
        }
    };
    QList<QModelIndex> tasks;
    for (int r = 0; r < model->rowCount() && tasks.size() < 3; ++r)
        if (planItem(rowIndex(r)) && planItem(rowIndex(r))->isVisible() && factItem(rowIndex(r))
            && factItem(rowIndex(r))->isVisible())
            tasks << rowIndex(r);
    QVERIFY(!tasks.isEmpty());
    QList<QPointF> plain;
    for (const QModelIndex &t : qAsConst(tasks))
        plain << QPointF(planItem(t)->pos().x(), factItem(t)->pos().x());

    ShiftedGrid shifted;
    shifted.setStartDateTime(grid->startDateTime());
    shifted.setDayWidth(grid->dayWidth());
    shifted.setScale(grid->scale());
    view->setGrid(&shifted);
    gfx()->updateScene();
    for (int i = 0; i < tasks.size(); ++i) {
        QCOMPARE(planItem(tasks.at(i))->pos().x(), plain.at(i).x() + 48.);
        QCOMPARE(factItem(tasks.at(i))->pos().x(), plain.at(i).y() + 24.);
    }
    view->setGrid(grid);
    gfx()->updateScene();
    for (int i = 0; i < tasks.size(); ++i)
        QCOMPARE(planItem(tasks.at(i))->pos().x(), plain.at(i).x());
}

// A relayout (a refresh of the scene) keeps the bars of the rows it lays out
// again and their dependency lines, laid out as a first layout into an empty
// scene lays them out; the bars of rows gone and of a model reset go.
void TestGanttChart::relayoutKeepsBarsAndLines()
{
    const QModelIndex a = rowIndex(20), b = rowIndex(21), d = rowIndex(23);
    constraints->addConstraint(Constraint(a, b));
    constraints->addConstraint(Constraint(d, a));
    QCOMPARE(constraintItemCount(), 2);
    // Every bar's geometry and every line's ends, in the scene's order of rows.
    const auto layout = [this]() {
        QList<QPair<QRectF, QRectF>> bars;
        QList<QPair<QPointF, QPointF>> lines;
        for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
            if (item->type() == GanttItemType) {
                auto *bar = static_cast<GraphicsItem *>(item);
                bars << qMakePair(bar->mapRectToScene(bar->rect()), bar->mapRectToScene(bar->boundingRect()));
            } else if (item->type() == ConstraintItemType) {
                auto *line = static_cast<ConstraintGraphicsItem *>(item);
                lines << qMakePair(line->start(), line->end());
            }
        }
        const auto byPlace = [](const QPair<QRectF, QRectF> &x, const QPair<QRectF, QRectF> &y) {
            return std::make_tuple(x.first.y(), x.first.x(), x.first.width(), x.first.height(), x.second.x(),
                                   x.second.width())
                   < std::make_tuple(y.first.y(), y.first.x(), y.first.width(), y.first.height(), y.second.x(),
                                     y.second.width());
        };
        std::sort(bars.begin(), bars.end(), byPlace);
        std::sort(lines.begin(), lines.end(), [](const QPair<QPointF, QPointF> &x, const QPair<QPointF, QPointF> &y) {
            return std::make_tuple(x.first.y(), x.first.x()) < std::make_tuple(y.first.y(), y.first.x());
        });
        return qMakePair(bars, lines);
    };
    GraphicsItem *planA = planItem(a);
    GraphicsItem *factB = factItem(b);
    const int itemCount = scene()->items().size();

    // The tree's rows grow taller: every bar moves, none is made again.
    gfx()->updateScene();
    QCOMPARE(planItem(a), planA);
    QCOMPARE(factItem(b), factB);
    QCOMPARE(scene()->items().size(), itemCount);
    QCOMPARE(constraintItemCount(), 2);
    const auto before = layout();
    const qreal topOfA = planA->mapRectToScene(planA->rect()).top();
    static_cast<QTreeView *>(view->leftView())->setIconSize(QSize(40, 40));
    for (int r = 0; r < model->rowCount(); ++r)
        model->setData(model->index(r, 0), QSize(20, 44), Qt::SizeHintRole);
    QApplication::processEvents();
    gfx()->updateScene();
    QCOMPARE(planItem(a), planA);
    QVERIFY(planA->mapRectToScene(planA->rect()).top() > topOfA);
    const auto relaid = layout();
    QVERIFY(relaid != before);
    // A first layout into an empty scene puts every bar and line where the
    // relayout put them. It measures a bar's caption before the lines of
    // the rows below exist (the caption's side follows the lines); the next
    // relayout measures it with the lines in place, as the relayout above.
    gfx()->clearItems();
    gfx()->updateScene();
    const auto first = layout();
    QCOMPARE(first.second, relaid.second);
    const auto rects = [](const QList<QPair<QRectF, QRectF>> &bars) {
        QList<QRectF> list;
        for (const auto &bar : bars)
            list << bar.first;
        return list;
    };
    QCOMPARE(rects(first.first), rects(relaid.first));
    gfx()->updateScene();
    QCOMPARE(layout(), relaid);
    QCOMPARE(scene()->items().size(), itemCount);

    // A removed row's bars and lines go at the next relayout.
    planA = planItem(a);
    model->removeRow(23);
    QApplication::processEvents();
    gfx()->updateScene();
    QCOMPARE(planItem(a), planA);
    QCOMPARE(constraintItemCount(), 1);
    QVERIFY(planA->incomingConstraints().isEmpty());
    QCOMPARE(scene()->items().size(), itemCount - 3);

    // A reset model: new bars only, none of the old ones left behind.
    QStandardItemModel other;
    gantttest::fillPlan(&other);
    view->setModel(&other);
    view->expandAll();
    QApplication::processEvents();
    gfx()->updateScene();
    int bars = 0;
    for (QGraphicsItem *item : scene()->items())
        bars += item->type() == GanttItemType ? 1 : 0;
    gfx()->clearItems();
    gfx()->updateScene();
    int fresh = 0;
    for (QGraphicsItem *item : scene()->items())
        fresh += item->type() == GanttItemType ? 1 : 0;
    QCOMPARE(bars, fresh);
    view->setModel(model);
}

// A relayout finds each cell's bars where the last one had them in its walk
// down the rows; after rows are inserted, removed or sorted, or a row's bar
// went between two relayouts, the bars are found again by their cells: the
// relayout keeps the bars of the rows that stay and lays every bar out where
// a first layout into an empty scene puts it.
void TestGanttChart::relayoutAfterTheRowsChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keeps"); // the bars of the rows that stay are kept
    QTest::newRow("nothing") << QStringLiteral("none") << true;
    QTest::newRow("a row inserted above") << QStringLiteral("insert") << true;
    QTest::newRow("a row removed above") << QStringLiteral("remove") << true;
    // The sorted rows reach the chart as a reset: new bars, none left over.
    QTest::newRow("rows sorted") << QStringLiteral("sort") << false;
    QTest::newRow("a row's bar gone, then its type back") << QStringLiteral("type") << true;
}

void TestGanttChart::relayoutAfterTheRowsChange()
{
    QFETCH(QString, change);
    QFETCH(bool, keeps);
    const auto rects = [this]() {
        QList<QRectF> list;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == GanttItemType)
                list << item->mapRectToScene(static_cast<GraphicsItem *>(item)->rect());
        std::sort(list.begin(), list.end(), [](const QRectF &x, const QRectF &y) {
            return std::make_tuple(x.y(), x.x(), x.width(), x.height()) < std::make_tuple(y.y(), y.x(), y.width(), y.height());
        });
        return list;
    };
    gfx()->updateScene();
    gfx()->updateScene(); // the walk of the rows as they are now is known
    const QPersistentModelIndex kept = rowIndex(40);
    GraphicsItem *keptBar = planItem(kept);
    QVERIFY(keptBar);
    const QString task = QString::number(TypeTask);
    if (change == QLatin1String("insert")) {
        gantttest::addRow(model, nullptr, QStringLiteral("Новая"), task, gantttest::at(3), gantttest::at(5));
        model->insertRow(10, model->takeRow(model->rowCount() - 1));
    } else if (change == QLatin1String("remove")) {
        model->removeRow(12);
    } else if (change == QLatin1String("sort")) {
        model->sort(0, Qt::DescendingOrder);
    } else if (change == QLatin1String("type")) {
        model->setData(model->index(15, 1), QString());
        QApplication::processEvents();
        gfx()->updateScene();
        QVERIFY(!planItem(rowIndex(15)));
        model->setData(model->index(15, 1), task);
    }
    QApplication::processEvents();
    gfx()->updateScene();
    if (keeps)
        QCOMPARE(planItem(kept), keptBar);
    const QList<QRectF> relaid = rects();
    const auto barOf = [this](const QModelIndex &row) {
        GraphicsItem *bar = planItem(row);
        return bar ? bar->mapRectToScene(bar->rect()) : QRectF();
    };
    const QRectF keptRect = barOf(kept);
    const QRectF fifteenth = barOf(rowIndex(15));
    gfx()->updateScene();
    QCOMPARE(rects(), relaid);
    gfx()->clearItems();
    gfx()->updateScene();
    QCOMPARE(rects(), relaid);
    // Each bar is its own row's.
    QCOMPARE(barOf(kept), keptRect);
    QCOMPARE(barOf(rowIndex(15)), fifteenth);
    QCOMPARE(relaid.size(), scene()->items().size() - constraintItemCount());
}

void TestGanttChart::replacedChartKeepsAGrid_data()
{
    QTest::addColumn<bool>("callersGrid");
    QTest::newRow("the chart's own grid") << false;
    QTest::newRow("the caller's grid") << true;
}

// A chart put in the place of another takes the grid the caller gave; the
// grid the old chart made for itself goes with it, so the new one keeps its
// own instead of a deleted one (no bar would show).
void TestGanttChart::replacedChartKeepsAGrid()
{
    QFETCH(bool, callersGrid);
    View chart;
    if (callersGrid)
        chart.setGrid(grid);
    chart.setModel(model);
    chart.resize(800, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    auto *replacement = new GraphicsView();
    chart.setGraphicsView(replacement);
    chart.setModel(model);
    QApplication::processEvents();
    QCOMPARE(chart.graphicsView(), replacement);
    QVERIFY(chart.grid());
    if (callersGrid)
        QCOMPARE(chart.grid(), static_cast<AbstractGrid *>(grid));
    int shown = 0;
    for (QGraphicsItem *item : replacement->scene()->items())
        shown += item->type() == GanttItemType && item->isVisible();
    QVERIFY2(shown > 10, qPrintable(QString::number(shown)));
}

void TestGanttChart::toolTips()
{
    GraphicsItem *item = planItem(rowIndex(5));
    QCOMPARE(item->ganttToolTip(), QStringLiteral("05-03-2024 09:00:00 -> 08-03-2024 09:00:00: Задача 2"));

    // Over the chart and over the header: the date and time at the pointer.
    const QPoint p = pointOf(item, QPointF(0, 5));
    QHelpEvent chartTip(QEvent::ToolTip, p, gfx()->viewport()->mapToGlobal(p));
    QApplication::sendEvent(gfx(), &chartTip);
    QCOMPARE(gfx()->toolTip(), gantttest::at(1, 9).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    HeaderWidget *header = gfx()->headerWidget();
    QHelpEvent headerTip(QEvent::ToolTip, QPoint(p.x(), 5), header->mapToGlobal(QPoint(p.x(), 5)));
    QApplication::sendEvent(header, &headerTip);
    QCOMPARE(header->toolTip(), gantttest::at(1, 9).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

// Scripts and plug-ins may reach the view's slots by index: the private
// slots come first, then the public ones.
void TestGanttChart::slotsInTheirOrder()
{
    const QMetaObject &meta = View::staticMetaObject;
    QStringList slotNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            slotNames << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(slotNames, (QStringList{QStringLiteral("slotCollapsed(QModelIndex)"), QStringLiteral("slotExpanded(QModelIndex)"),
                                     QStringLiteral("slotVerticalScrollValueChanged(int)"),
                                     QStringLiteral("slotLeftWidgetVerticalRangeChanged(int,int)"),
                                     QStringLiteral("slotGfxViewVerticalRangeChanged(int,int)"),
                                     QStringLiteral("setModel(QAbstractItemModel*)"), QStringLiteral("setRootIndex(QModelIndex)"),
                                     QStringLiteral("setSelectionModel(QItemSelectionModel*)"),
                                     QStringLiteral("setItemDelegate(KDGantt::ItemDelegate*)"),
                                     QStringLiteral("setConstraintModel(KDGantt::ConstraintModel*)"),
                                     QStringLiteral("setGrid(KDGantt::AbstractGrid*)"), QStringLiteral("expandAll(QModelIndex)"),
                                     QStringLiteral("expandAll()"), QStringLiteral("collapseAll(QModelIndex)"),
                                     QStringLiteral("collapseAll()")}));
}

void TestGanttChart::aSlotThatReloadsTheChartOnABarsSignal_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("pressed, a drag") << QStringLiteral("pressed");
    QTest::newRow("clicked, a drag") << QStringLiteral("clicked");
    QTest::newRow("double click") << QStringLiteral("qrealClicked");
    QTest::newRow("a link drawn") << QStringLiteral("constraintAdded");
}

// A slot on a signal that a bar's own mouse handler emits may reload the
// chart's model (a form script refreshing the plan on a click, a new link):
// the bar is deleted while its handler runs, which must then stop at once.
void TestGanttChart::aSlotThatReloadsTheChartOnABarsSignal()
{
    QFETCH(QString, signal);
    // Freed memory is overwritten, so a handler that goes on with its
    // deleted bar fails here at once rather than by chance.
    mallopt(M_PERTURB, 0xa5);
    auto perturbOff = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    int reloads = 0;
    QMetaObject::Connection connection;
    // The slot empties the model; the plan comes back once the gesture is
    // over (the freed bars are not handed out again before that).
    auto reload = [&]() {
        QObject::disconnect(connection);
        ++reloads;
        model->clear();
    };
    if (signal == QLatin1String("pressed"))
        connection = connect(gfx(), &GraphicsView::pressed, this, reload);
    else if (signal == QLatin1String("clicked"))
        connection = connect(gfx(), &GraphicsView::clicked, this, reload);
    else if (signal == QLatin1String("qrealClicked"))
        connection = connect(gfx(), &GraphicsView::qrealClicked, this, reload);
    else
        connection = connect(constraints, &ConstraintModel::constraintAdded, this, reload);

    // No bar the scene no longer holds is handed on (the plan-chart plug-in
    // reads the bar pressItem gives).
    int goneBarsHandedOn = 0;
    connect(gfx(), &GraphicsView::pressItem, this, [&](GraphicsItem *bar) {
        if (!scene()->items().contains(bar))
            ++goneBarsHandedOn;
    });
    QStandardItemModel fresh;
    gantttest::fillPlan(&fresh);
    const QDateTime start = gantttest::planStart(fresh.index(6, 0));
    GraphicsItem *item = planItem(rowIndex(6));
    QVERIFY(item);
    const QPoint p = pointOf(item, barCentre(item));
    if (signal == QLatin1String("qrealClicked")) {
        QTest::mouseDClick(gfx()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
    } else if (signal == QLatin1String("constraintAdded")) {
        link(rowIndex(6), rowIndex(7));
    } else {
        drag(p, p + QPoint(48, 0));
    }
    QCOMPARE(reloads, 1);
    QCOMPARE(goneBarsHandedOn, 0);
    QCOMPARE(model->rowCount(), 0);
    gantttest::fillPlan(model);
    view->expandAll();
    QApplication::processEvents();
    // The chart shows the reloaded plan.
    QCOMPARE(gantttest::planStart(rowIndex(6)), start);
    GraphicsItem *again = planItem(rowIndex(6));
    QVERIFY(again);
    QCOMPARE(again->pos().x(), grid->mapFromDateTime(start));
    QVERIFY(!scene()->dragSource());
    // The new bars answer the mouse.
    const QPoint q = pointOf(again, barCentre(again));
    drag(q, q + QPoint(48, 0));
    QCOMPARE(gantttest::planStart(rowIndex(6)), start.addDays(2));
}

// The relation dialog runs its own event loop: the chart may be reloaded
// meanwhile (the line that opened it deleted), and the answer then changes
// nothing.
void TestGanttChart::aChartReloadedWhileTheRelationDialogIsOpen()
{
    mallopt(M_PERTURB, 0xa5);
    auto perturbOff = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    constraints->addConstraint(Constraint(rowIndex(14), rowIndex(15)));
    QApplication::processEvents();
    ConstraintGraphicsItem *line = nullptr;
    for (QGraphicsItem *item : scene()->items())
        if (item->type() == ConstraintItemType)
            line = static_cast<ConstraintGraphicsItem *>(item);
    QVERIFY(line);
    QSignalSpy updates(scene()->constraintModel(), &ConstraintModel::constraintUpdate);
    QObject answering;
    zvtest::whenModal<DialogRelationType>(&answering, [&](DialogRelationType *dialog) {
        model->clear();
        dialog->directionBox->setCurrentIndex(Constraint::StartStart);
        dialog->applyButton->click();
    });
    const QPoint p = gfx()->mapFromScene(line->start() + QPointF(3, 0));
    QTest::mousePress(gfx()->viewport(), Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(gfx()->viewport(), Qt::RightButton, Qt::NoModifier, p);
    QApplication::processEvents();
    QCOMPARE(updates.count(), 0);
    QCOMPARE(constraintItemCount(), 0);
    gantttest::fillPlan(model);
    view->expandAll();
    QApplication::processEvents();
    QVERIFY(planItem(rowIndex(14)));
}

void TestGanttChart::aSlotThatReloadsTheChartOnAReadOnlyBarsPress_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("wholePlan");
    QTest::newRow("press, the plan reloaded") << false << true;
    QTest::newRow("double click, the plan reloaded") << true << true;
    QTest::newRow("press, the bar beneath dropped") << false << false;
}

// A bar of a read-only plan lets the press go on to what lies beneath it
// (here the row's fact bar), after handing itself to pressItem, whose slot
// may reload the chart or drop bars (the plan-chart plug-in publishes the
// pressed row to the form there): the scene then must not go on to the
// deleted bars.
void TestGanttChart::aSlotThatReloadsTheChartOnAReadOnlyBarsPress()
{
    QFETCH(bool, doubleClick);
    QFETCH(bool, wholePlan);
    mallopt(M_PERTURB, 0xa5);
    auto perturbOff = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    // Row 7 has a fact bar under its plan bar; a deleted bar's memory may be
    // taken again at once, so the gesture is repeated on a refilled plan.
    for (int round = 0; round < 24; ++round) {
        for (int c = 0; c < 4; ++c)
            model->item(7, c)->setEditable(false);
        QApplication::processEvents();
        GraphicsItem *item = planItem(rowIndex(7));
        QVERIFY(item);
        QVERIFY(factItem(rowIndex(7)));
        const QPoint p = pointOf(item, barCentre(item)) + QPoint(0, 6);
        QCOMPARE(gfx()->items(p).size(), 2);
        int reloads = 0;
        QMetaObject::Connection connection;
        connection = connect(gfx(), &GraphicsView::pressItem, this, [&](GraphicsItem *bar) {
            QVERIFY(scene()->items().contains(bar));
            QObject::disconnect(connection);
            ++reloads;
            if (wholePlan) {
                model->clear();
            } else {
                // The bar beneath the pressed one goes (the scene's own
                // calls, as a row update makes them).
                const QModelIndex cell =
                    scene()->summaryHandlingModel()->mapFromSource(view->ganttProxyModel()->mapFromSource(rowIndex(7)));
                if (bar == factItem(rowIndex(7)))
                    scene()->removeItem(cell);
                else
                    scene()->removeFactItem(cell);
            }
        });
        if (doubleClick) {
            QTest::mouseDClick(gfx()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        } else {
            press(p);
            release(p);
        }
        QApplication::processEvents();
        QCOMPARE(reloads, 1);
        if (wholePlan) {
            QCOMPARE(model->rowCount(), 0);
        } else {
            QVERIFY(!planItem(rowIndex(7)) != !factItem(rowIndex(7)));
            model->clear();
        }
        gantttest::fillPlan(model);
        view->expandAll();
        QApplication::processEvents();
    }
    // The refilled plan answers the mouse.
    GraphicsItem *again = planItem(rowIndex(6));
    QVERIFY(again);
    const QDateTime start = gantttest::planStart(rowIndex(6));
    const QPoint q = pointOf(again, barCentre(again));
    drag(q, q + QPoint(48, 0));
    QCOMPARE(gantttest::planStart(rowIndex(6)), start.addDays(2));
}

QTEST_MAIN(TestGanttChart)
#include "tst_ganttchart.moc"
