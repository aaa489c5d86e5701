// The plan chart offscreen: the status rules of tasks and groups, the scale
// labels and zoom steps, the names a setting may put into a query; a chart
// without settings, the tree columns of the settings, the record-list feed
// with three groups, ten tasks and two events (types, statuses, colours,
// the tree expanded, a PNG), records whose parent chain loops (the load
// ends, the loop is left out), relations loaded and replaced, selection and
// plan/fact rows, and the print preview into a PDF file checked with
// pdfinfo and pdftotext (landscape A4 pages numbered "Стр. n").
#include "fulldisk.h"
#include "widgetframesenv.h"

#include "planchartrules.h"

#include "ganttconstraint.h"
#include "ganttglobal.h"
#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttview.h"
#include "zoneswap.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace zvframetest;
using planchart::DataModel;

namespace {

// The source is UTF-8 and the settings, record fields and labels are Cyrillic, so a literal goes
// through here before it is used as a key or compared with a label.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// As the demo's plan template gives them, the task list ("isTree") asked for.
const char planSettings[] =
    "{\"colums\": [[\"Наименование\"], [\"Лаг\"]], \"isTree\": true, \"relation\": \"СвязиПланаРабот\","
    " \"listRelation\": [\"Операция1\", \"Операция2\"]}";

// Builds one record as the chart's feed gives it. Only a valid date gets a key, so an omitted
// argument means a missing field, not an empty date. The plan below uses this for its events:
// records 13 and 14 have a start and no end, and the chart is expected to show them as events, not
// tasks.
QVariantMap record(qint64 id, qint64 parent, bool group, const QString &name, const QDateTime &start = QDateTime(),
                   const QDateTime &end = QDateTime(), const QDateTime &factEnd = QDateTime())
{
    QVariantMap r{{u("Код"), id},
                  {u("ИдентификаторРодительскойЗаписи"), parent},
                  {u("ПризнакГруппы"), group},
                  {u("Наименование"), name},
                  {u("Лаг"), 0}};
    if (start.isValid())
        r.insert(u("ВремяНачала"), start);
    if (end.isValid())
        r.insert(u("ВремяОкончания"), end);
    // A fact end brings a fact start with it, equal to the plan start. A finished task can
    // therefore differ from its plan only at the end; a task with a fact start alone has to be
    // patched by the caller, as demoPlan does for record 7.
    if (factEnd.isValid()) {
        r.insert(u("ВремяНачалаФактическое"), start);
        r.insert(u("ВремяОкончанияФактическое"), factEnd);
    }
    return r;
}

// Three groups, ten tasks, two events around now: every status code shows.
QVariantList demoPlan(const QDateTime &now)
{
    const auto d = [&now](int days) { return now.addDays(days); };
    // Positions and ids differ: index 3 is record 4, index 6 is record 7, and record 15 stands
    // before 13. The edits below go by position, and a later test takes the first four entries as
    // three groups and one task, so a record inserted near the front shifts them all.
    QVariantList plan{record(1, 0, true, u("Подготовка")),
                      record(2, 0, true, u("Производство")),
                      record(3, 0, true, u("Сдача")),
                      record(4, 1, false, u("Согласование"), d(-10), d(-6), d(-7)),
                      record(5, 1, false, u("Закупка"), d(-8), d(-3)),
                      record(6, 1, false, u("Монтаж"), d(-6), d(-2), d(-1)),
                      record(7, 2, false, u("Сборка"), d(-2), d(3)),
                      record(8, 2, false, u("Наладка"), d(1), d(5)),
                      record(9, 2, false, u("Испытания"), d(4), d(8)),
                      record(10, 2, false, u("Покраска"), d(-1), d(2)),
                      record(11, 3, false, u("Приёмка"), d(8), d(10)),
                      record(12, 3, false, u("Документация"), d(-3), d(-1)),
                      record(15, 3, false, u("Обучение"), d(6), d(9)),
                      record(13, 1, false, u("Старт"), d(-10)),
                      record(14, 3, false, u("Сдача заказчику"), d(11))};
    // toMap() gives a copy, so the changed map has to be put back into the list. Record 4 finishes
    // a day early (fact end 7 days ago, plan end 6 days ago), and its two colours differ so that a
    // test can tell which one the fact bar took.
    QVariantMap colours = plan[3].toMap();
    colours.insert(u("ЦветПлана"), QStringLiteral("#4A90D9"));
    colours.insert(u("ЦветФакта"), QStringLiteral("#7BC47F"));
    plan[3] = colours;
    // A task under way: a fact start, no fact end (its fact bar reaches now).
    QVariantMap running = plan[6].toMap();
    running.insert(u("ВремяНачалаФактическое"), d(-2));
    plan[6] = running;
    return plan;
}

} // namespace

// Each test builds its own chart through the loaded creator and drives it by slot and property
// names, as the widget is known here only as an ObjectWidget. The results are then read from the
// KDGantt view, its source model and its scene. The private slots are the tests, with each "_data"
// slot giving the rows of the test it is named after.
class TestPlanChart : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;

    // A null string leaves the settings property out altogether, which is a different case from a
    // property holding unusable text. The result is null if the creator gives no ObjectWidget. The
    // caller owns the chart: most tests hold it in a QScopedPointer. It is sized and shown here
    // because the tests read geometry, item visibility and rendered pictures.
    ObjectWidget *make(const QString &json = QString())
    {
        ObjectPropertyList properties;
        if (!json.isNull())
            properties.append(value(QStringLiteral("jsonPropertiesDiagramm"), json));
        auto *chart = qobject_cast<ObjectWidget *>(creator->construct(properties));
        if (chart) {
            chart->getWidget()->resize(1200, 600);
            chart->getWidget()->show();
        }
        return chart;
    }
    static KDGantt::View *viewOf(ObjectWidget *chart) { return chart->getWidget()->findChild<KDGantt::View *>(); }
    // The model the chart fills itself, below the proxies the view puts on top. Indexes taken from
    // it must be mapped before they are handed to the scene.
    static QStandardItemModel *modelOf(ObjectWidget *chart)
    {
        return qobject_cast<QStandardItemModel *>(viewOf(chart)->model());
    }
    // An unchecked cast: it holds as long as the chart gives its view a DateTimeGrid.
    static KDGantt::DateTimeGrid *gridOf(ObjectWidget *chart)
    {
        return static_cast<KDGantt::DateTimeGrid *>(viewOf(chart)->grid());
    }
    // Looks only among the chart's direct children, so a constraint model owned by something
    // deeper, such as the view, is not taken for the chart's own. The tests read a null result as
    // "the settings name no relation".
    static KDGantt::ConstraintModel *relationsOf(ObjectWidget *chart)
    {
        return chart->findChild<KDGantt::ConstraintModel *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The slot is called by name, so a renamed slot or a changed argument type shows up here at
    // run time, not when compiling. A failing QVERIFY marks the test as failed but returns only
    // from this helper; the calling test runs on.
    static void load(ObjectWidget *chart, const QVariantList &records)
    {
        QVERIFY(QMetaObject::invokeMethod(chart, "loadItemsFromSource", Q_ARG(QVariantList, records)));
    }
    // Asks the chart for the row of a record id. The index belongs to the source model and to
    // column 0, so the other columns of the row are reached with sibling(). It stays invalid if
    // the call does not go through.
    static QModelIndex find(ObjectWidget *chart, qint64 id)
    {
        QModelIndex found;
        QMetaObject::invokeMethod(chart, "getIndexItem", Q_RETURN_ARG(QModelIndex, found), Q_ARG(DBSerial, DBSerial(id)));
        return found;
    }
    // The status is kept on column 0 under AlarmStateRole. The codes used throughout are 0 on
    // plan, 1 due, 2 failed, 3 not started; a group can also have -1, no status.
    static int statusOf(ObjectWidget *chart, qint64 id)
    {
        return find(chart, id).data(KDGantt::AlarmStateRole).toInt();
    }

    // What the next tree signal should do. The chart's signals are connected by their text names,
    // which needs a slot at the other end, so runOnTreeSignal() stands in between and calls
    // whatever the test has put here.
    std::function<void()> onTreeSignal;

public slots:
    // A public slot on purpose: Qt Test runs the private slots as tests, and this one must not be
    // taken for one.
    void runOnTreeSignal()
    {
        if (onTreeSignal)
            onTreeSignal();
    }

private slots:
    // Qt Test runs this before the other tests. If it fails, none of them is run, so they may use
    // the creator without checking it.
    void initTestCase()
    {
        initGlobals();
        creator = loadCreator(QStringLiteral("planchart"));
        QVERIFY(creator);
        QCOMPARE(creator->getObjectClass(), QStringLiteral("planChart"));
        QCOMPARE(creator->getObjectDescription(), u("Диаграмма Ганта"));
        QCOMPARE(creator->getObjectGroup(), u("Диаграммы"));
    }

    // A handler of the tree's click signals that deletes the chart (a
    // script that opens the record and dismantles this form part): the
    // tree outlives the click and goes once it has ended. Deleted at once,
    // the tree's mouse release ran on freed memory and the program fell.
    void aHandlerDeletingTheChartOnATreeClick_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("click") << false;
        QTest::newRow("double click") << true;
    }
    void aHandlerDeletingTheChartOnATreeClick()
    {
        QFETCH(bool, doubleClick);
        // A QPointer, not a scoped pointer: the handler deletes the chart in the middle of the
        // click, and the pointer turning null is what shows that it did.
        QPointer<ObjectWidget> chart(make(QString::fromUtf8(planSettings)));
        load(chart.data(), demoPlan(QDateTime::currentDateTime()));
        QPointer<QTreeView> tree = chart->getWidget()->findChild<QTreeView *>();
        QVERIFY(tree);
        // The click position comes from the laid-out tree, so the window has to be on screen
        // before the row's rectangle is asked for.
        QVERIFY(QTest::qWaitForWindowExposed(chart->getWidget()));
        bool treeOutlivedHandler = false;
        // Runs inside the tree's own mouse handling. After the delete the chart is gone, but the
        // tree must still exist, because control returns into its event code; the flag keeps that
        // moment's state for the check after the click.
        onTreeSignal = [&]() {
            delete chart.data();
            treeOutlivedHandler = !tree.isNull();
        };
        connect(chart.data(), doubleClick ? SIGNAL(treeItemDoubleClicked()) : SIGNAL(treeItemClicked()), this,
                SLOT(runOnTreeSignal()));
        // The tree shows the source model directly, so an index of that model gives its rectangle
        // without any mapping. Row 0 is the first group.
        const QPoint at = tree->visualRect(modelOf(chart.data())->index(0, 0)).center();
        if (doubleClick) {
            // The press of the double click's first click, as the user's.
            QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        }
        else
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        // The handler refers to this function's locals, so it must not outlive them: a later
        // signal would run it on variables that no longer exist.
        onTreeSignal = nullptr;
        // Also proves that the signal came at all: without it the handler would not have run and
        // the chart would still be there.
        QVERIFY(chart.isNull());
        QVERIFY(treeOutlivedHandler);
        // A deleteLater() waits for a deferred delete event, which is delivered here explicitly
        // because the test does not return to an event loop. Only after that may the tree be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tree.isNull());
    }

    // A record's date is read as a date: the first time of its day, on a day
    // whose midnight a clock change skips too (America/Santiago, 6
    // September 2026, the clock goes from 23:59:59 to 01:00).
    void recordDatesStartTheirDay()
    {
        // Held in a named variable so that it lasts to the end of the test, and made first,
        // because the local times below are both built and compared in that zone.
        const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
        const QDate skipped(2026, 9, 6);
        // On that day 00:00 does not exist, so the day starts at 01:00. A reader that simply put
        // midnight to the date would not give this value.
        const QDateTime first(skipped, QTime(1, 0));
        // The same day as a QDate, as ISO text and as dotted text must give the same moment.
        // Dotted text with a time keeps its time, and the form with slashes is not understood and
        // must give an invalid date instead of a guess.
        const QVariantMap record{{QStringLiteral("d"), skipped},
                                 {QStringLiteral("iso"), QStringLiteral("2026-09-06")},
                                 {QStringLiteral("dotted"), QStringLiteral("06.09.2026")},
                                 {QStringLiteral("time"), QStringLiteral("06.09.2026 10:30:00")},
                                 {QStringLiteral("other"), QStringLiteral("06/09/2026")}};
        QCOMPARE(planchart::recordDateTime(record, "d"), first);
        QCOMPARE(planchart::recordDateTime(record, "iso"), first);
        QCOMPARE(planchart::recordDateTime(record, "dotted"), first);
        QCOMPARE(planchart::recordDateTime(record, "time"), QDateTime(skipped, QTime(10, 30)));
        QVERIFY(!planchart::recordDateTime(record, "other").isValid());
    }

    // Offsets are hours from a fixed "now", negative for the past. The lag is in minutes: in the
    // third row the plan ended an hour ago, and 120 minutes more put the deadline an hour ahead,
    // so the task still counts as running.
    void taskStatus_data()
    {
        QTest::addColumn<int>("startHours");
        QTest::addColumn<int>("endHours");
        QTest::addColumn<int>("factEndHours"); // 0: no fact end
        QTest::addColumn<int>("lag");
        QTest::addColumn<int>("status");
        QTest::newRow("running") << -24 << 24 << 0 << 0 << 0;
        QTest::newRow("due a day after its end") << -72 << -24 << 0 << 0 << 1;
        QTest::newRow("due, lag not yet over") << -72 << -1 << 0 << 120 << 0;
        // The fact end is measured against the plan end, not against now: -23 is an hour after -24
        // and gives 2, while -30 in the next row is six hours before it and gives 0.
        QTest::newRow("finished an hour late") << -72 << -24 << -23 << 0 << 2;
        QTest::newRow("finished early") << -72 << -24 << -30 << 0 << 0;
        // The start is checked before the facts. The fact end at 60 hours is later than the plan
        // end at 48, which would read as failed, but a task whose start lies ahead is simply not
        // started.
        QTest::newRow("starts tomorrow, facts ignored") << 24 << 48 << 60 << 0 << 3;
    }
    void taskStatus()
    {
        QFETCH(int, startHours);
        QFETCH(int, endHours);
        QFETCH(int, factEndHours);
        QFETCH(int, lag);
        // A fixed moment is passed in instead of the clock's, so the cases that lie exactly on a
        // boundary can be hit.
        const QDateTime now(QDate(2026, 5, 10), QTime(12, 0));
        DataModel item;
        item.planStart = now.addSecs(startHours * 3600);
        item.planEnd = now.addSecs(endHours * 3600);
        if (factEndHours)
            item.factEnd = now.addSecs(factEndHours * 3600);
        item.lag = lag;
        QTEST(planchart::taskStatus(item, now), "status");
        // The deadline itself and the plan start itself keep "not started".
        DataModel edge;
        // These two checks do not depend on the data row and run again with each. Here the start
        // equals now, so the comparison with the start has to be a strict one.
        edge.planStart = now;
        edge.planEnd = now.addDays(1);
        QCOMPARE(planchart::taskStatus(edge, now), 3);
        edge.planStart = now.addDays(-1);
        edge.planEnd = now;
        QCOMPARE(planchart::taskStatus(edge, now), 3);
    }

    // Each row gives the children of group 1 as hour offsets from a fixed "now". The group's
    // deadline is the latest plan end among its children plus the group's own lag in minutes.
    void groupStatus_data()
    {
        QTest::addColumn<QVariantList>("children");
        QTest::addColumn<int>("groupLag");
        QTest::addColumn<int>("status");
        const QDateTime now(QDate(2026, 5, 10), QTime(12, 0));
        const auto h = [&now](int hours) { return now.addSecs(hours * 3600); };
        // The latest plan end is 20 hours ago and there is no lag, so the deadline has passed with
        // nothing finished: failed.
        QTest::newRow("all due, deadline passed")
            << QVariantList{record(2, 1, false, "a", h(-50), h(-30)), record(3, 1, false, "b", h(-40), h(-20))} << 0
            << 2;
        // The same children, but a lag of 1440 minutes moves the deadline from 20 hours ago to 4
        // hours ahead. The children are due while the group can still make it, hence 1 and not 2.
        QTest::newRow("all due, group lag still running")
            << QVariantList{record(2, 1, false, "a", h(-50), h(-30)), record(3, 1, false, "b", h(-40), h(-20))}
            << 24 * 60 << 1;
        // Child "a" finished 10 hours ago, later than the latest plan end of 20 hours ago. That
        // alone fails the group, although the lag would keep its deadline 4 hours ahead.
        QTest::newRow("a child finished after the latest plan end")
            << QVariantList{record(2, 1, false, "a", h(-50), h(-30), h(-10)), record(3, 1, false, "b", h(-40), h(-20))}
            << 24 * 60 << 2;
        // Child "a" missed its own end by an hour (-29 against -30), but the group's latest plan
        // end is 40 hours ahead, so one failed child does not spoil the group.
        QTest::newRow("failed and on plan, none late, deadline ahead")
            << QVariantList{record(2, 1, false, "a", h(-50), h(-30), h(-29)), record(3, 1, false, "b", h(-5), h(40))}
            << 0 << 0;
        QTest::newRow("only not started")
            << QVariantList{record(2, 1, false, "a", h(5), h(30)), record(3, 1, false, "b", h(10), h(40))} << 0 << 3;
        // An empty group must not be taken for one whose children are all due, which is what a
        // test of "every child is due" would say of an empty list.
        QTest::newRow("no children") << QVariantList{} << 0 << 3;
    }
    void groupStatus()
    {
        QFETCH(QVariantList, children);
        QFETCH(int, groupLag);
        const QDateTime now(QDate(2026, 5, 10), QTime(12, 0));
        QVariantList records = children;
        // The list holds more than the children, as the chart's own list does: the group itself,
        // and an overdue task of group 7. Only records whose parent is 1 may count; if the stray
        // one did, the row without children would find a due child and no longer give 3.
        records.prepend(record(1, 0, true, "group"));
        records.append(record(9, 7, false, "of another group", now.addDays(-9), now.addDays(-8)));
        QTEST(planchart::groupStatus(1, groupLag, records, now), "status");
    }

    void scaleAndZoom()
    {
        // The expected pair is the scale code and the day width to set with it. A width of 0 comes
        // with "Авто" and "Неделя", which bring no width of their own. The match is exact: the
        // lower-case "неделя" and the empty string give -1, no such scale.
        const struct
        {
            const char *label;
            int code;
            int width;
        } labels[] = {{"Авто", 0, 0},   {"Минута", 8, 29000}, {"10 Минут", 1, 6000}, {"Час", 2, 600},
                      {"День", 3, 24},  {"Неделя", 4, 0},     {"Месяц", 5, 15},      {"Квартал", 6, 3},
                      {"Год", 7, 1},    {"неделя", -1, 0},    {"", -1, 0}};
        for (const auto &row : labels) {
            const QPair<int, int> scale = planchart::scaleForLabel(u(row.label));
            QCOMPARE(scale.first, row.code);
            QCOMPARE(scale.second, row.width);
        }
        // A step adds a tenth of the width, rounded down, but at least 1: 24 gains 2 and becomes
        // 26, while 1 and 9, whose tenth rounds to 0, still grow by 1. Without that minimum small
        // widths could never be zoomed in.
        const int zoomIn[][2] = {{1, 2}, {9, 10}, {10, 11}, {24, 26}, {1000, 1100}};
        for (const auto &step : zoomIn)
            QCOMPARE(planchart::zoomedIn(step[0]), step[1]);
        // {width, scale, result}: -1 leaves the width as it is.
        const int zoomOut[][3] = {{1, 7, -1},  {5, 7, 4},    {2, 5, -1},    {24, 3, 22},       {21, 3, -1},
                                  {25, 0, -1}, {25, 4, -1},  {660, 2, -1},  {6700, 1, 6030},   {29000, 8, -1},
                                  {3, 6, 2},   {16, 5, 15}};
        for (const auto &step : zoomOut)
            QCOMPARE(planchart::zoomedOut(step[0], step[1]), step[2]);
    }

    // Table and field names from the settings go into the query text itself, where they cannot be
    // bound as values, so only plain names may pass: letters (Cyrillic too), digits and
    // underscores, not starting with a digit. The bad ones cover an empty name, spaces, dots,
    // quotes, semicolons and equal signs.
    void namesForQueries()
    {
        for (const char *good : {"ПланРабот", "ВремяНачала", "plan_2", "_x"})
            QVERIFY2(planchart::isPlainName(u(good)), good);
        for (const char *bad : {"", "2plan", "План Работ", "x; DELETE FROM y", "a.b", "x'--", "a=1"})
            QVERIFY2(!planchart::isPlainName(u(bad)), bad);
    }

    void chartWithoutSettings()
    {
        // Three ways of having no settings: the property is absent, its text is not JSON, and its
        // text is valid JSON but an array where an object is needed. All must end in the same
        // default chart.
        for (const QString &json : {QString(), u("Свойства отображения диаграммы"), QStringLiteral("[1, 2]")}) {
            QScopedPointer<ObjectWidget> chart(make(json));
            QVERIFY(chart);
            QCOMPARE(chart->getObjectClassAlias(), u("ДиаграммаГантта"));
            QCOMPARE(chart->getWidget()->objectName(), QStringLiteral("PlanChartFrame"));
            KDGantt::DateTimeGrid *grid = gridOf(chart.data());
            QCOMPARE(int(grid->scale()), int(KDGantt::DateTimeGrid::AutoScale));
            QCOMPARE(grid->startDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
            QCOMPARE(grid->dayWidth(), 1000.);
            QVERIFY(!relationsOf(chart.data()));
            QCOMPARE(modelOf(chart.data())->columnCount(), 0);
            // Records without "colums" show nothing.
            load(chart.data(), demoPlan(QDateTime::currentDateTime()));
            // The columns come from "colums"; without them the model has no columns, and the load
            // must leave it without rows too.
            QCOMPARE(modelOf(chart.data())->rowCount(), 0);
        }
        // The property list declares the settings property.
        QScopedPointer<ObjectWidget> chart(make());
        bool declared = false;
        for (const ObjectPropertyPointer &p : chart->getProperties())
            declared = declared || p->name == QStringLiteral("jsonPropertiesDiagramm");
        QVERIFY(declared);
    }

    // The text is put in just before the closing brace of the settings, which is why each variant
    // carries its own leading comma and the missing one is an empty string.
    void treeColumns_data()
    {
        // A missing "isTree" reads as false, as every missing setting does.
        QTest::addColumn<QString>("isTree");
        QTest::addColumn<bool>("treeShown");
        QTest::newRow("false") << QStringLiteral(", \"isTree\": false") << false;
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("true") << QStringLiteral(", \"isTree\": true") << true;
    }

    void treeColumns()
    {
        QFETCH(QString, isTree);
        QFETCH(bool, treeShown);
        QScopedPointer<ObjectWidget> chart(
            make(QStringLiteral("{\"colums\": [[\"A\"], [\"B\"], [\"C\"]]%1}").arg(isTree)));
        QStandardItemModel *model = modelOf(chart.data());
        // Three configured columns and eleven of the chart's own. The first configured one is
        // column 0, columns 1 to 11 hold the row's data for the engine, and the other configured
        // ones follow from 12: "B" is 12 and "C" is 13.
        QCOMPARE(model->columnCount(), 14);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
        QCOMPARE(model->headerData(12, Qt::Horizontal).toString(), QStringLiteral("B"));
        QCOMPARE(model->headerData(13, Qt::Horizontal).toString(), QStringLiteral("C"));
        auto *tree = qobject_cast<QTreeView *>(viewOf(chart.data())->leftView());
        QVERIFY(tree);
        // The engine's columns hold types and dates for the drawing, not text for the user, so the
        // tree hides them.
        for (int c = 1; c <= 11; ++c)
            QVERIFY(tree->isColumnHidden(c));
        QVERIFY(!tree->isColumnHidden(0) && !tree->isColumnHidden(12) && !tree->isColumnHidden(13));
        // isHidden() tells whether the tree itself was hidden, whatever the state of the windows
        // around it, so the check does not depend on the chart being on screen yet.
        QCOMPARE(tree->isHidden(), !treeShown);
        QVERIFY(!relationsOf(chart.data()));
    }

    void planOfGroupsTasksAndEvents()
    {
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        QVERIFY(relationsOf(chart.data()));
        // One "now" serves the plan and the comparisons below. The chart takes its own clock a
        // moment later, but each date of the plan is a whole number of days away, at least one, so
        // no status can tip over in between.
        const QDateTime now = QDateTime::currentDateTime();
        load(chart.data(), demoPlan(now));
        QStandardItemModel *model = modelOf(chart.data());
        QCOMPARE(model->rowCount(), 3);
        int tasks = 0, events = 0;
        QSet<int> statuses;
        for (int g = 0; g < 3; ++g) {
            const QModelIndex group = model->index(g, 0);
            // Column 1 carries the row's type. A group must be a summary even though its record
            // has no dates.
            QCOMPARE(model->index(g, 1).data().toInt(), int(KDGantt::TypeSummary));
            for (int r = 0; r < model->rowCount(group); ++r) {
                const int type = model->index(r, 1, group).data().toInt();
                tasks += type == KDGantt::TypeTask;
                events += type == KDGantt::TypeEvent;
                if (type == KDGantt::TypeTask)
                    statuses.insert(model->index(r, 0, group).data(KDGantt::AlarmStateRole).toInt());
            }
        }
        QCOMPARE(tasks, 10);
        QCOMPARE(events, 2);
        QCOMPARE(statuses, (QSet<int>{0, 1, 2, 3}));
        // Pairs of record id and status, from the day offsets in demoPlan(). Record 5 ended 3 days
        // ago with no fact and is due (1); 6 ended a day after its plan end and is failed (2); 7
        // has a fact start and an end still ahead (0); 8 starts tomorrow (3).
        const int expected[][2] = {{4, 0}, {5, 1}, {6, 2}, {7, 0}, {8, 3}, {9, 3}, {10, 0}, {11, 3}, {12, 1}, {15, 3}};
        for (const auto &row : expected)
            QVERIFY2(statusOf(chart.data(), row[0]) == row[1], qPrintable(QString::number(row[0])));
        // Groups: "Подготовка" has a child that finished late, "Производство"
        // runs on plan, "Сдача" has a due child with its deadline ahead.
        QCOMPARE(statusOf(chart.data(), 1), 2);
        QCOMPARE(statusOf(chart.data(), 2), 0);
        QCOMPARE(statusOf(chart.data(), 3), 1);
        // The late task is red in the tree; a task finished early draws its
        // fact in the plan's colour.
        QCOMPARE(find(chart.data(), 6).data(Qt::ForegroundRole).value<QColor>(), QColor(QStringLiteral("#BE5858")));
        // The record names its own fact colour, #7BC47F, which is set aside here because the task
        // finished early.
        QCOMPARE(find(chart.data(), 4).data(KDGantt::FactColorRole).toString(), QStringLiteral("#4A90D9"));
        // The row layout the engine reads.
        const QModelIndex task = find(chart.data(), 7);
        // Columns 2 and 3 keep the dates under the engine's time roles. Column 1 keeps the record
        // id under UserRole beside the type, and column 12 is the second configured column, here
        // the lag.
        QCOMPARE(task.sibling(task.row(), 2).data(KDGantt::StartTimeRole).toDateTime(), now.addDays(-2));
        QCOMPARE(task.sibling(task.row(), 3).data(KDGantt::EndTimeRole).toDateTime(), now.addDays(3));
        QCOMPARE(task.sibling(task.row(), 1).data(Qt::UserRole).toLongLong(), 7);
        QCOMPARE(task.sibling(task.row(), 12).data().toString(), QStringLiteral("0"));
        QCOMPARE(task.data().toString(), u("Сборка"));
        auto *tree = qobject_cast<QTreeView *>(viewOf(chart.data())->leftView());
        for (int g = 0; g < 3; ++g)
            QVERIFY(tree->isExpanded(model->index(g, 0)));
        // Plan and fact rows drawn: a visible plan bar for every row with
        // dates, a fact bar for the tasks with a fact.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddFakt", Q_ARG(int, 1)));
        // A day before the earliest start, which is 10 days ago, so that the whole plan lies to
        // the right of the view's left edge.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "scrollToTime", Q_ARG(QDateTime, now.addDays(-11))));
        // Lets the pending layout and scene updates run; the items are looked up only after that.
        QApplication::processEvents();
        KDGantt::GraphicsScene *scene = viewOf(chart.data())->graphicsView()->ganttScene();
        int planBars = 0, factBars = 0;
        for (int g = 0; g < 3; ++g) {
            const QModelIndex group = model->index(g, 0);
            for (int r = 0; r < model->rowCount(group); ++r) {
                // The scene knows its items by indexes of its own summary model, so a source index
                // goes up through both proxies in order: first the view's, then the scene's. An
                // index of another model would find no item.
                const QModelIndex row = scene->summaryHandlingModel()->mapFromSource(
                    viewOf(chart.data())->ganttProxyModel()->mapFromSource(model->index(r, 0, group)));
                KDGantt::GraphicsItem *plan = scene->findItem(row);
                // A width of 0 is accepted, since an event has a start and no end. The null check
                // comes first because a row may have no item at all.
                planBars += plan && plan->isVisible() && plan->rect().width() >= 0;
                KDGantt::GraphicsItem *fact = scene->findFactItem(row);
                factBars += fact && fact->isVisible();
                // Both bars of a row carry its caption, each beside itself.
                if (fact && fact->isVisible()) {
                    QCOMPARE(fact->styleOption().labelPosition, int(KDGantt::StyleOptionGanttItem::LabelRight));
                    QVERIFY(plan->styleOption().labelPosition != int(KDGantt::StyleOptionGanttItem::LabelHidden));
                    QCOMPARE(plan->styleOption().text, row.data(Qt::DisplayRole).toString());
                    QCOMPARE(fact->styleOption().text, row.data(Qt::DisplayRole).toString());
                }
            }
        }
        // The ten tasks and two events of the plan. The three fact bars are those of records 4 and
        // 6, which are finished, and 7, which has only started.
        QCOMPARE(planBars, 12);
        QCOMPARE(factBars, 3);
        savePng(chart->getWidget(), QStringLiteral("plan-chart"));
        // A second load replaces the first.
        load(chart.data(), demoPlan(now).mid(0, 4));
        // The first four records are the three groups and task 4, so the first group keeps a
        // single child. If the load added to the old rows, both counts would be higher.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
    }

    // "topRows" counts the rows without a parent row and "allRows" those at any depth. A load that
    // followed the parent ids blindly would not come to an end on these lists.
    void parentLoopsEnd_data()
    {
        QTest::addColumn<QVariantList>("records");
        QTest::addColumn<int>("topRows");
        QTest::addColumn<int>("allRows");
        const QDateTime t = QDateTime::currentDateTime();
        // Each group waits for the other to be placed, so neither is reachable from the top and
        // only "x" is shown.
        QTest::newRow("A under B, B under A")
            << QVariantList{record(1, 2, true, "A"), record(2, 1, true, "B"), record(3, 0, false, "x", t, t.addDays(1))}
            << 1 << 1;
        // "G" and "y" are shown. "G again" has the id of the group it would hang under, so
        // entering it would list the same children once more, itself among them.
        QTest::newRow("a group its own parent, under a group of the same id")
            << QVariantList{record(1, 0, true, "G"), record(1, 1, true, "G again"), record(2, 1, false, "y", t, t.addDays(1))}
            << 1 << 2;
        // 0 is also the parent id that marks a top record, so the children of a group with id 0
        // would be the top records over again. One row in all must remain.
        QTest::newRow("a group of id 0 at the top")
            << QVariantList{record(0, 0, true, "zero"), record(2, 0, false, "y", t, t.addDays(1))} << 1 << 1;
        // A, B and C are placed one under the other, three rows. "A again" carries id 1, already
        // on the path above it, so the check has to look at the whole chain of parents and not
        // just at the nearest one.
        QTest::newRow("a chain coming back three levels down")
            << QVariantList{record(1, 0, true, "A"), record(2, 1, true, "B"), record(3, 2, true, "C"),
                            record(1, 3, true, "A again")}
            << 1 << 3;
    }
    // In the main diagram the rows show the records' own "Состояние". A
    // record without one has no status of its own: its task keeps "not
    // started" and its group -1, where reading the missing field as 0 would
    // show both "on plan" though nothing said so.
    void mainDiagramShowsTheRecordsOwnStatus()
    {
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        // Switched on before the load, so that the records are read with it in force.
        chart->setObjectProperty(QStringLiteral("mainDiagramm"), true);
        const QDateTime now = QDateTime::currentDateTime();
        // Takes the map by value: the state goes into a copy, and record() stays free of a field
        // that only this test needs.
        const auto withState = [](QVariantMap r, int state) {
            r.insert(u("Состояние"), state);
            return r;
        };
        // Without the main diagram's own statuses these would read: group 1
        // on plan (0), task 3 due (1), task 4 failed (2).
        load(chart.data(), QVariantList{record(1, 0, true, u("Без состояния")),
                                        withState(record(2, 0, true, u("Сорванная")), 2),
                                        record(3, 1, false, u("Просрочена"), now.addDays(-5), now.addDays(-1)),
                                        record(4, 1, false, u("Поздно"), now.addDays(-5), now.addDays(-3), now.addDays(-1)),
                                        withState(record(5, 2, false, u("В срок"), now.addDays(-5), now.addDays(-1)), 0),
                                        withState(record(6, 2, false, u("Минус"), now.addDays(-5), now.addDays(-1)), -1)});
        // Task 5 shows its own 0 although its plan ended yesterday without a fact, which would
        // otherwise read as due. Task 6 has -1, which for a task comes out as 3, not started, the
        // same as a missing state. Group 1 has no state and keeps -1.
        const int expected[][2] = {{1, -1}, {2, 2}, {3, 3}, {4, 3}, {5, 0}, {6, 3}};
        for (const auto &row : expected)
            QVERIFY2(statusOf(chart.data(), row[0]) == row[1],
                     qPrintable(QStringLiteral("%1: %2").arg(row[0]).arg(statusOf(chart.data(), row[0]))));
    }

    void parentLoopsEnd()
    {
        QFETCH(QVariantList, records);
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        load(chart.data(), records);
        QStandardItemModel *model = modelOf(chart.data());
        QTEST(model->rowCount(), "topRows");
        int all = 0;
        // A std::function held in a named variable, so that the lambda can call itself through the
        // reference. Getting this far already shows that the load came to an end.
        std::function<void(const QModelIndex &)> count = [&](const QModelIndex &parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                ++all;
                count(model->index(r, 0, parent));
            }
        };
        count(QModelIndex());
        QTEST(all, "allRows");
    }

    void relationsLoaded()
    {
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        // The records have to be loaded first, because a relation is kept as the indexes of its
        // two rows and those must exist.
        load(chart.data(), demoPlan(QDateTime::currentDateTime()));
        KDGantt::ConstraintModel *relations = relationsOf(chart.data());
        // The two ends are read from the fields that "listRelation" names in the settings, so
        // these keys must match planSettings.
        const auto link = [](qint64 a, qint64 b, int direction) {
            return QVariantMap{{u("Операция1"), a}, {u("Операция2"), b}, {u("ТипСязи"), 1},
                               {u("НаправлениеСвязи"), direction}};
        };
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "loadConstraitsSource",
                                          Q_ARG(QVariantList, (QVariantList{link(4, 5, 0), link(7, 99, 0),
                                                                            link(8, 9, 2)}))));
        // Of the three links, the one from 7 to 99 is left out, as no record has id 99. The others
        // keep their order, so the link from 8 to 9 is at position 1.
        QCOMPARE(relations->constraints().size(), 2);
        KDGantt::Constraint second = relations->constraints().at(1);
        QCOMPARE(second.startIndex(), find(chart.data(), 8));
        QCOMPARE(second.endIndex(), find(chart.data(), 9));
        QCOMPARE(int(second.type()), 1);
        QCOMPARE(int(second.relationType()), 2);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "loadConstraitsSource",
                                          Q_ARG(QVariantList, (QVariantList{link(10, 11, 1)}))));
        // A new load replaces the relations and does not add to them; the model stays the same
        // object, so the pointer taken above still serves.
        QCOMPARE(relations->constraints().size(), 1);
        QCOMPARE(relations->constraints().first().startIndex(), find(chart.data(), 10));
    }

    void selectionAndRows()
    {
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        const QDateTime now = QDateTime::currentDateTime();
        load(chart.data(), demoPlan(now));
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "setCurrentItemForModel", Q_ARG(QVariant, 8)));
        const QVariantMap selected = chart->getObjectProperty(QStringLiteral("selected_data")).toMap();
        // "tgId" is the id of the selected record and "planeId" that of its parent: task 8 belongs
        // to group 2.
        QCOMPARE(selected.value(QStringLiteral("tgId")).toInt(), 8);
        QCOMPARE(selected.value(QStringLiteral("planeId")).toInt(), 2);
        // Starts from a value that cannot be the answer, so the 8 below must have come from the
        // slot. The row further down starts from 0 for the same reason, as -1 is expected there.
        int current = -1;
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "getCurrentItemFromModel", Q_RETURN_ARG(int, current)));
        QCOMPARE(current, 8);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "slotPressTree", Q_ARG(QModelIndex, find(chart.data(), 9))));
        // Pressing a row in the tree publishes its dates as properties; task 9 starts 4 days from
        // now.
        QCOMPARE(chart->getObjectProperty(QStringLiteral("dtBegin")).toDateTime(), now.addDays(4));
        int row = 0;
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "getRowById", Q_RETURN_ARG(int, row), Q_ARG(int, -5)));
        QCOMPARE(row, -1);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "getRowById", Q_RETURN_ARG(int, row), Q_ARG(int, 3)));
        // Rows are counted from 0, so group 3, the third record at the top, is row 2. An id
        // without a row gives -1.
        QCOMPARE(row, 2);

        // Plan and fact rows: the last one stays, the plan goes in front.
        KDGantt::GraphicsScene *scene = viewOf(chart.data())->graphicsView()->ganttScene();
        // Reads the list anew at each call, since the slots change it between the checks.
        const auto rows = [scene]() { return scene->getListPlanFakt(); };
        // Starts from the plan row alone, whatever the chart set up itself. Turning the plan off
        // then has no effect, because it is the last row; once the fact row is there, the same
        // call removes it. Turned on again, the plan is put in front of the fact although it came
        // later.
        scene->setListPlanFakt({KDGantt::TypeTask});
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddPlane", Q_ARG(int, 0)));
        QCOMPARE(rows(), (QList<KDGantt::ItemType>{KDGantt::TypeTask}));
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddFakt", Q_ARG(int, 1)));
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddPlane", Q_ARG(int, 0)));
        QCOMPARE(rows(), (QList<KDGantt::ItemType>{KDGantt::TypeTaskF}));
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddPlane", Q_ARG(int, 1)));
        QCOMPARE(rows(), (QList<KDGantt::ItemType>{KDGantt::TypeTask, KDGantt::TypeTaskF}));
        // -1 is neither on nor off here: both rows stay.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "AddFakt", Q_ARG(int, -1)));
        QCOMPARE(rows().size(), 2);

        KDGantt::DateTimeGrid *grid = gridOf(chart.data());
        // The slots are expected to follow the tables of scaleAndZoom(): at the day scale 24 grows
        // to 26, while 21 is at its limit, where a result of -1 means that the width is not
        // touched.
        grid->setScale(KDGantt::DateTimeGrid::DayScale);
        grid->setDayWidth(24);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "zoomIn"));
        QCOMPARE(grid->dayWidth(), 26.);
        grid->setDayWidth(21);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "zoomOut"));
        QCOMPARE(grid->dayWidth(), 21.);
    }

    // The chart printed into a PDF file on a disk with 4 KB left: no cut
    // PDF is left and the older file stays as it was (Qt's PDF printer
    // tells nothing of the refused bytes).
    void printIntoAFullDiskLeavesNoCutPdf()
    {
        // Needs a disk that can really run full; where none can be made, the test is skipped with
        // the reason.
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("план.pdf"));
        {
            // The block closes the file, and so writes its bytes out, before the rest of the disk
            // is filled.
            QFile older(path);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("older");
        }
        QVERIFY(disk.fill(4096));
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        load(chart.data(), demoPlan(QDateTime(QDate(2026, 12, 29), QTime(10, 20))));
        gridOf(chart.data())->setScale(KDGantt::DateTimeGrid::DayScale);
        QApplication::processEvents();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setFullPage(true);
        // This only tells that the slot was called, not whether the printing worked, so the
        // outcome is read from the disk itself.
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "printPreview", Q_ARG(QPrinter *, &printer)));
        // Exactly one entry: neither a half-written PDF nor a temporary file may stay beside the
        // older one.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("план.pdf")});
        QFile older(path);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
    }

    // Plans at several days and times of day, so that the pages' ends fall
    // on different places of the scale: no day's label may be cut, whatever
    // the day the plan starts on.
    void printPreviewToPdf_data()
    {
        QTest::addColumn<QDateTime>("now");
        const QDateTime base(QDate(2026, 12, 29), QTime(10, 20));
        // Each plan moves on by one day and 12345 seconds (3:25:45). Plan 0 is at 10:20 on 29
        // December; plan 5 is 5 days and 17:08:45 later, at 03:28:45 on 4 January, so the set also
        // crosses the turn of the year. With a fixed base each run prints the same plans.
        for (int k = 0; k < 6; ++k)
            QTest::newRow(qPrintable(QStringLiteral("plan %1").arg(k))) << base.addDays(k).addSecs(k * 12345);
    }

    void printPreviewToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        QFETCH(QDateTime, now);
        QScopedPointer<ObjectWidget> chart(make(u(planSettings)));
        load(chart.data(), demoPlan(now));
        KDGantt::DateTimeGrid *grid = gridOf(chart.data());
        grid->setScale(KDGantt::DateTimeGrid::DayScale);
        // Wide days on purpose: the plan runs from 10 days before now to 11 after it, 21 days of
        // 150 pixels each, which has to take more than one page, as checked below.
        grid->setDayWidth(150);
        QApplication::processEvents();
        const QString path = QDir(outputDir()).filePath(QStringLiteral("widgetframes-plan-chart.pdf"));
        // All the data rows write to the same path. Without this the size check below could pass
        // on the file of an earlier row or run.
        QFile::remove(path);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        // Puts the printer's origin at the corner of the paper, not at that of the printable area,
        // so positions on the page can be measured from the paper's edge.
        printer.setFullPage(true);
        QVERIFY(QMetaObject::invokeMethod(chart.data(), "printPreview", Q_ARG(QPrinter *, &printer)));
        QVERIFY(QFileInfo(path).size() > 0);
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY2(pages.hasMatch(), qPrintable(info));
        const int count = pages.captured(1).toInt();
        QVERIFY2(count >= 2, qPrintable(info));
        // Landscape A4: 842 x 595 points.
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts \\(A4\\)")).match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        // pdfinfo gives fractions of a point (A4 is about 841.89 x 595.28), hence the rounding.
        QCOMPARE(qRound(size.captured(1).toDouble()), 842);
        QCOMPARE(qRound(size.captured(2).toDouble()), 595);
        const QString texts = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Every page must carry its own number; a missing one prints the start of the extracted
        // text.
        for (int n = 1; n <= count; ++n)
            QVERIFY2(texts.contains(u("Стр. %1").arg(n)), qPrintable(texts.left(400)));
        // The task list on the first page at a readable size: every name of
        // the plan, each word inside the frame (10 mm from the edges).
        const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                QStringLiteral("1"), QStringLiteral("-l"),
                                                                QStringLiteral("1"), path, QStringLiteral("-")});
        // 10 mm in points, about 28.35; the words' boxes are in points too.
        const qreal margin = 10 * 72 / 25.4;
        // The first page at 72 dpi: a pixel a point, as the words' boxes.
        const QString firstPrefix = QDir(outputDir()).filePath(QStringLiteral("widgetframes-plan-chart-first"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), path, firstPrefix});
        // With -singlefile, pdftoppm adds only ".png" to the prefix and no page number.
        const QImage firstPage(firstPrefix + QStringLiteral(".png"));
        QVERIFY(!firstPage.isNull());
        QRegularExpressionMatchIterator words =
            QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                              "yMax=\"([\\d.]+)\">([^<]*)</word>"))
                .globalMatch(boxes);
        QStringList names;
        while (words.hasNext()) {
            const QRegularExpressionMatch word = words.next();
            // The boxes are measured from the top left corner, as the image's pixels are, so one
            // rectangle serves for both.
            const QRectF box(QPointF(word.captured(1).toDouble(), word.captured(2).toDouble()),
                             QPointF(word.captured(3).toDouble(), word.captured(4).toDouble()));
            // A word is inside the frame, or not shown at all: the scale's
            // header cell of the day after a page's slice is drawn whole and
            // painted over in white, which leaves its text in the file's
            // text layer, wherever that day's label falls.
            if (!QRectF(margin, margin, 842 - 2 * margin, 595 - 2 * margin).contains(box)) {
                // Widened to whole pixels and cut to the page, since a box may reach past the
                // paper and pixel() must not be asked outside the image. A box wholly off the page
                // leaves an empty rectangle and no dark pixels.
                const QRect shown = box.toAlignedRect().intersected(firstPage.rect());
                int dark = 0;
                for (int y = shown.top(); y <= shown.bottom(); ++y)
                    for (int x = shown.left(); x <= shown.right(); ++x)
                        if (qGray(firstPage.pixel(x, y)) < 250)
                            ++dark;
                QVERIFY2(dark == 0, qPrintable(word.captured(5)));
                // A word that is not shown is not collected either, so a task name counts below
                // only if it is really visible inside the frame.
                continue;
            }
            names << word.captured(5);
            // Measured in points on one long name: text scaled down to fit the page would still be
            // found by its letters, but not be readable.
            if (word.captured(5) == u("Согласование"))
                QVERIFY2(box.width() > 40 && box.height() > 6, "the task list is squeezed");
        }
        // Only names of a single word, because pdftotext gives each word its own box and a name
        // with a space would come in two pieces.
        for (const char *name : {"Подготовка", "Согласование", "Документация", "Обучение"})
            QVERIFY2(names.contains(u(name)), qPrintable(names.join(QLatin1Char(' '))));
        // The first page starts with the plan, not with the empty days the
        // scene keeps before it: its bars are there (the only coloured
        // pixels of a page; the grid, the header and the texts are grey
        // and black).
        int coloured = 0;
        for (int y = 0; y < firstPage.height(); ++y)
            for (int x = 0; x < firstPage.width(); ++x) {
                const QColor c = firstPage.pixelColor(x, y);
                // The spread between the strongest and the weakest channel: 0 for any grey, and
                // 143 for the plan colour #4A90D9 (217 less 74). The limit of 80 leaves out the
                // faint tints of smoothed edges.
                if (qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue())) > 80)
                    ++coloured;
            }
        QVERIFY2(coloured > 200, qPrintable(QStringLiteral("%1 pixels of bars on the first page").arg(coloured)));
        // Nothing of the chart lies outside the frame on any page (the
        // scale's header cells ran past it): the margins stay white.
        for (int n = 1; n <= count; ++n) {
            // The same picture file is written again for each page; it is read and checked before
            // the next one replaces it.
            const QString prefix = QDir(outputDir()).filePath(QStringLiteral("widgetframes-plan-chart-page"));
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-f"),
                                             QString::number(n), QStringLiteral("-l"), QString::number(n),
                                             QStringLiteral("-singlefile"), QStringLiteral("-png"), path, prefix});
            const QImage image(prefix + QStringLiteral(".png"));
            QVERIFY(!image.isNull());
            // 9 mm at 36 dpi, 13 pixels after rounding. That is a little less than the 10 mm
            // frame, so the blur of a line drawn on the frame itself does not count as a mark in
            // the margin.
            const int edge = qRound(9 * 36 / 25.4);
            int marked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((x < edge || y < edge || x >= image.width() - edge || y >= image.height() - edge)
                        && qGray(image.pixel(x, y)) < 250)
                        ++marked;
            // Names the page, as the pages' ends fall on different days and one page alone may be
            // wrong.
            QVERIFY2(marked == 0, qPrintable(QStringLiteral("page %1: %2 dark pixels in the margin").arg(n).arg(marked)));
        }
    }
};

// Makes the QApplication the widgets need and runs the tests. The moc file has to be included
// after it because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestPlanChart)
#include "tst_planchart.moc"
