// The plan chart plug-in: loadItemsFromSource of a plan of groups and tasks
// (each record read, its status rated, its row added to the item model, the
// tree expanded and the chart laid out) against a bare Gantt view fed the
// same rows straight into a QStandardItemModel (plan and fact dates, type,
// caption) and laid out alike, in the same run, at each size given (default
// 1,000 and 10,000 tasks in groups of 100), with the growth of the time per
// task. Both sides are checked to show the same number of rows.
// Run by hand: bench_planchart [tasks...] (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "benchtiming.h"

#include "ganttglobal.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttview.h"

#include "log.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStandardItemModel>
#include <QSignalBlocker>
#include <QTreeView>

#include <cstdio>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every task time counts from this moment, and the bare grid starts at it too.
const QDateTime base(QDate(2026, 3, 2), QTime(8, 0));

// Starts repeat every 50 tasks in steps of five hours: task 49 begins 245 hours after the base and
// task 50 at the base again. The time span therefore stays the same however many tasks there are,
// and only the number of rows grows.
QDateTime startOf(int i)
{
    return base.addSecs(qint64(i % 50) * 3600 * 5);
}

// Builds the records for the plug-in. Groups come before tasks, so a parent's record precedes
// those of its children.
QVariantList planRecords(int tasks)
{
    QVariantList records;
    // Rounded up, so that a last, partly filled group counts: 250 tasks give 3 groups, the third
    // with 50 tasks.
    const int groups = (tasks + 99) / 100;
    for (int g = 0; g < groups; ++g)
        records.append(QVariantMap{{u("Код"), 1000000 + g},
                                   {u("ИдентификаторРодительскойЗаписи"), 0},
                                   {u("ПризнакГруппы"), true},
                                   {u("Наименование"), QStringLiteral("Group %1").arg(g)}});
    // Task codes run from 1 and group codes from 1000000, so the two stay apart below a million
    // tasks; 0 is left for the groups' parent. Task 250 has code 251 and parent 1000002.
    for (int i = 0; i < tasks; ++i)
        records.append(QVariantMap{{u("Код"), i + 1},
                                   {u("ИдентификаторРодительскойЗаписи"), 1000000 + i / 100},
                                   {u("ПризнакГруппы"), false},
                                   {u("Наименование"), QStringLiteral("Task %1").arg(i)},
                                   {u("ВремяНачала"), startOf(i)},
                                   {u("ВремяОкончания"), startOf(i).addDays(3)},
                                   {u("ВремяНачалаФактическое"), startOf(i)},
                                   {u("ВремяОкончанияФактическое"), startOf(i).addDays(4)}});
    return records;
}

// Makes one row of unattached items, which the caller must hand to a model or a parent item to be
// owned.
QList<QStandardItem *> bareRow(const QString &name, int type, const QDateTime &start, const QDateTime &end)
{
    QList<QStandardItem *> row;
    // Has to agree with the column count that main sets on the bare model.
    for (int c = 0; c < 12; ++c)
        row << new QStandardItem();
    row[0]->setText(name);
    row[1]->setData(type, Qt::EditRole);
    row[2]->setData(start, KDGantt::StartTimeRole);
    row[3]->setData(end, KDGantt::EndTimeRole);
    // Groups come with null dates and get no fact times. For a task the fact end is a day after
    // the planned one, four days after the start, as in planRecords.
    if (type == KDGantt::TypeTask) {
        row[0]->setData(start, KDGantt::StartTimeRoleFact);
        row[0]->setData(end.addDays(1), KDGantt::EndTimeRoleFact);
    }
    return row;
}

// Counts by recursion through column 0, where the children hang. Collapsed rows count as well,
// since the model is asked and not the view.
int rowsOf(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    int n = 0;
    for (int r = 0; r < model->rowCount(parent); ++r)
        n += 1 + rowsOf(model, model->index(r, 0, parent));
    return n;
}

// Returns null when the library does not load or its object lacks the interface; main then ends
// with 1. The local loader may go out of scope, because destroying a QPluginLoader does not unload
// the library.
ObjectWidgetCreator *loadCreator()
{
    QString storage = qEnvironmentVariable("ZV_STORAGE_DIR");
    if (storage.isEmpty())
        storage = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../storage"));
    QPluginLoader loader(QDir(storage).filePath(QStringLiteral("halcyon/plugins/widgets/libplanchart.so")));
    QObject *instance = loader.instance();
    if (!instance) {
        std::fprintf(stderr, "no plan chart plug-in: %s\n", qPrintable(loader.errorString()));
        return nullptr;
    }
    return static_cast<ObjectWidgetCreator *>(instance->qt_metacast(ObjectWidgetCreator_iid));
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, whose constructor picks the platform plug-in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    logLevel = 0;
    new SystemUtils();
    ObjectWidgetCreator *creator = loadCreator();
    if (!creator)
        return 1;
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {1000, 10000};
    const QString settings = QStringLiteral("{\"colums\": [[\"%1\"]]}").arg(u("Наименование"));
    std::printf("%-8s %14s %14s %8s %16s\n", "tasks", "plan chart ms", "bare view ms", "ratio", "per task x10");
    double lastPerTask = 0;
    int lastSize = 0;
    for (int tasks : sizes) {
        const QVariantList records = planRecords(tasks);
        ObjectPropertyList properties{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("jsonPropertiesDiagramm"), settings))};
        auto *chart = qobject_cast<ObjectWidget *>(creator->construct(properties));
        // Sized and shown before the clock starts, so the measured part has a visible widget to
        // lay out.
        chart->getWidget()->resize(1200, 700);
        chart->getWidget()->show();
        KDGantt::View *chartView = chart->getWidget()->findChild<KDGantt::View *>();
        int chartRows = 0;
        // The method is called by name through the meta-object, so its name and argument type must
        // match the plug-in's. Events are processed inside the measured part to include work that
        // was posted for later.
        const qint64 planMicros = benchtiming::bestMicros([&] {
            QMetaObject::invokeMethod(chart, "loadItemsFromSource", Q_ARG(QVariantList, records));
            QApplication::processEvents();
            chartRows = rowsOf(chartView->model());
        });

        auto *bareGrid = new KDGantt::DateTimeGrid();
        KDGantt::View bare;
        bare.setGrid(bareGrid);
        bare.resize(1200, 700);
        bare.show();
        int bareRows = 0;
        const qint64 bareMicros = benchtiming::bestMicros([&] {
            auto *model = new QStandardItemModel();
            model->setColumnCount(12);
            const int groups = (tasks + 99) / 100;
            for (int g = 0; g < groups; ++g) {
                QList<QStandardItem *> group =
                    bareRow(QStringLiteral("Group %1").arg(g), KDGantt::TypeSummary, QDateTime(), QDateTime());
                // The bound cuts the last group short: with 250 tasks, group 2 takes tasks 200 to
                // 249.
                for (int i = g * 100; i < qMin(tasks, g * 100 + 100); ++i)
                    group[0]->appendRow(
                        bareRow(QStringLiteral("Task %1").arg(i), KDGantt::TypeTask, startOf(i), startOf(i).addDays(3)));
                // Attached only once its tasks are in, so the model announces one top-level
                // insertion for each group.
                model->appendRow(group);
            }
            // The old model is deleted after the view has let go of it; the other order would
            // leave the view with a dangling pointer.
            QAbstractItemModel *old = bare.model();
            bare.setModel(model);
            delete old;
            bareGrid->setStartDateTime(base);
            // Opened at once and laid out once, as the plan chart does (the
            // view's expandAll lays the chart out after every group).
            {
                // The inner block ends the blocker before the scene is updated, so the tree's
                // signals work again from there on.
                auto *tree = qobject_cast<QTreeView *>(bare.leftView());
                const QSignalBlocker blocker(tree);
                tree->expandAll();
                tree->doItemsLayout();
            }
            bare.graphicsView()->updateScene();
            bare.graphicsView()->updateSceneRect();
            QApplication::processEvents();
            bareRows = rowsOf(model);
        });
        // Comparing with the expected number too catches both sides being short alike: 1000 tasks
        // need 1010 rows.
        if (chartRows != bareRows || chartRows != tasks + (tasks + 99) / 100) {
            std::fprintf(stderr, "rows differ: plan chart %d, bare view %d\n", chartRows, bareRows);
            return 2;
        }
        const double perTask = double(planMicros) / tasks;
        QString growth;
        // Filled in only when the size is exactly ten times the one before. x1.00 means linear
        // time; x2.00 means each task costs twice as much, so the whole load takes 20 times as
        // long.
        if (lastSize && tasks == lastSize * 10)
            growth = QStringLiteral("x%1").arg(perTask / lastPerTask, 0, 'f', 2);
        std::printf("%-8d %14.1f %14.1f %7.2fx %16s\n", tasks, planMicros / 1000., bareMicros / 1000.,
                    double(planMicros) / double(bareMicros), qPrintable(growth));
        lastPerTask = perTask;
        lastSize = tasks;
        delete chart;
    }
    return 0;
}
