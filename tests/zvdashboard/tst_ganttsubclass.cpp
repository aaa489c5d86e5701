// Subclasses of the Gantt scene and view that hand in a private record of
// their own: what they filled is what the scene or view then has, what they
// left unset is made as for a plain one, and the record is owned from then
// on (the scene has no parent object).
#include "ganttgraphicsscene_p.h"
#include "ganttgraphicsview_p.h"

#include <QApplication>
#include <QtTest>

using namespace KDGantt;

namespace {

class FilledScene : public GraphicsScene
{
public:
    // A read-only scene on a grid of its own, its delegate left to the scene.
    explicit FilledScene(DateTimeGrid *ownGrid) : GraphicsScene(record(ownGrid)) {}

private:
    static Private *record(DateTimeGrid *ownGrid)
    {
        auto *dd = new Private;
        dd->readOnly = true;
        dd->grid = ownGrid;
        return dd;
    }
};

class FilledView : public GraphicsView
{
public:
    // A view on a scene that the subclass made itself.
    FilledView(GraphicsScene *ownScene, QWidget *parent) : GraphicsView(record(ownScene), parent) {}

private:
    static Private *record(GraphicsScene *ownScene)
    {
        auto *dd = new Private;
        dd->scene = ownScene;
        return dd;
    }
};

} // namespace

class GanttSubclassTest : public QObject
{
    Q_OBJECT

private slots:
    void sceneTakesTheSubclassRecord()
    {
        DateTimeGrid grid;
        grid.setDayWidth(42.);
        QObject owner;
        auto *scene = new FilledScene(&grid);
        QVERIFY(!scene->parent());
        QVERIFY(scene->isReadOnly());
        QCOMPARE(scene->grid(), static_cast<AbstractGrid *>(&grid));
        QVERIFY(scene->itemDelegate());
        QVERIFY(scene->summaryHandlingModel());
        QVERIFY(scene->constraintModel());
        QCOMPARE(scene->itemIndexMethod(), QGraphicsScene::NoIndex);
        delete scene;

        // The public constructor builds its own record, on its own grid.
        GraphicsScene plain(&owner);
        QCOMPARE(plain.parent(), &owner);
        QVERIFY(!plain.isReadOnly());
        QVERIFY(plain.grid() && plain.grid() != static_cast<AbstractGrid *>(&grid));
    }

    void viewTakesTheSubclassRecord()
    {
        QWidget host;
        auto *scene = new GraphicsScene();
        QPointer<GraphicsScene> watched(scene);
        auto *view = new FilledView(scene, &host);
        QCOMPARE(view->scene(), static_cast<QGraphicsScene *>(scene));
        QVERIFY(view->headerWidget());
        QCOMPARE(view->summaryHandlingModel(), scene->summaryHandlingModel());
        delete view;
        // The view owned the scene it was given.
        QVERIFY(watched.isNull());
    }
};

QTEST_MAIN(GanttSubclassTest)
#include "tst_ganttsubclass.moc"
