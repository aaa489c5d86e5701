// A real drag in the tree view under an X server: the demo catalogue shown
// as a tree (groups by their parent), a record dragged with the pointer onto
// another group. The model moves exactly that record, the tree reports the
// move with the record's id and the new group's id, and the new parent
// written to PostgreSQL changes that record's row and no other.
#include "formtestutil.h"

#include "tree/basetreemodel.h"
#include "tree/basetreeview.h"

#include "advancedtreewidget.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "windowtest.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Key under which Qt keeps the connection: parents(), the move handler and the cleanup look it up
// by this name, so no QSqlDatabase object is stored.
const char connectionName[] = "treeDrop";

// Starts one detached xdotool process and returns at once, because the test's own event loop must
// run to receive the pointer events. A failed QVERIFY here leaves only this helper; the caller
// goes on and then waits in vain for the move.
void realDrag(const QPoint &from, const QPoint &to)
{
    // The first step with the button held is 12 + 4 = 16 pixels, past Qt's usual drag start
    // distance of 10. The pauses add up to 1.5 seconds and let Qt handle each step before the
    // next.
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                     "mousedown", "1", "sleep", "0.2",
                     "mousemove", QString::number(from.x() + 12), QString::number(from.y() + 4), "sleep", "0.3",
                     "mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                     "sleep", "0.3",
                     "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.4",
                     "mouseup", "1"};
    QVERIFY(QProcess::startDetached(QStringLiteral("xdotool"), args));
}

// id -> parent id of every catalogue row (0 for none).
QMap<qulonglong, qulonglong> parents()
{
    QMap<qulonglong, qulonglong> result;
    QSqlQuery query(QSqlDatabase::database(QLatin1String(connectionName)));
    if (!query.exec(QStringLiteral("SELECT id, coalesce(parent_id, 0) FROM s_content.dict_catalogue"))) {
        qWarning() << query.lastError().text();
        // An empty map cannot pass for a good result: the expected map in the test holds at least
        // 7 -> 5.
        return result;
    }
    while (query.next())
        result.insert(query.value(0).toULongLong(), query.value(1).toULongLong());
    return result;
}

} // namespace

class TestDbTreeViewDrop : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvformtest::initGuiFormGlobals(0, false);
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(zvtest::openPlainConnection(m_db, QLatin1String(connectionName), &error), qPrintable(error));
    }

    // The queries on this connection are locals of functions that have returned by now; Qt warns
    // if a connection is removed while still in use.
    void cleanupTestCase() { QSqlDatabase::removeDatabase(QLatin1String(connectionName)); }

    void droppedRecordMovesAloneIntoTheGroup()
    {
        // The rows of the catalogue, groups first so that every row finds
        // its group in one pass.
        QVariantList rows;
        QSqlQuery query(QSqlDatabase::database(QLatin1String(connectionName)));
        // PostgreSQL sorts true above false, hence DESC. Among groups the lower id comes first, so
        // a nested group finds its parent in the same pass only if the parent's id is smaller.
        QVERIFY(query.exec(QStringLiteral("SELECT id, name, coalesce(parent_id, 0), is_group FROM s_content.dict_catalogue "
                                          "ORDER BY is_group DESC, id")));
        while (query.next()) {
            // Rows are linked by name, so the name is built from the unique id and the catalogue
            // name is only the caption: record 7 under group 3 becomes "g7" with group "g3".
            QVariantMap row{{QStringLiteral("id"), query.value(0).toULongLong()},
                            {QStringLiteral("name"), QStringLiteral("g%1").arg(query.value(0).toULongLong())},
                            {QStringLiteral("columns"),
                             QVariantList{QVariantMap{{QStringLiteral("caption"), query.value(1).toString()}}}}};
            if (query.value(2).toULongLong() != 0) {
                row.insert(QStringLiteral("group"), QStringLiteral("g%1").arg(query.value(2).toULongLong()));
                // Without this, a row that comes before its group would get an automatic group,
                // which has no catalogue id to report.
                row.insert(QStringLiteral("autoGroup"), false);
            }
            // Groups take drops; records are dragged.
            if (query.value(3).toBool()) {
                row.insert(QStringLiteral("isGroup"), true);
                // A group's default flags are 33 (selectable 1, enabled 32); Qt drops onto an item
                // only if it also has the drop flag, 8. Records keep their default 37, which
                // includes the drag flag, 4.
                row.insert(QStringLiteral("flags"), QVariantMap{{QStringLiteral("itemIsSelectable"), true},
                                                                {QStringLiteral("itemIsEnabled"), true},
                                                                {QStringLiteral("itemIsDropEnabled"), true}});
            }
            rows << row;
        }
        ObjectPropertyList properties{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetDragDropMode"), QStringLiteral("InternalMove")))};
        BaseTreeView view(properties);
        view.model()->addColumn(QStringLiteral("Name"), {});
        view.refreshWidget();
        view.addRowsToTree(rows);
        QCOMPARE(view.getAllItemsData().size(), 2);
        // Moves are written by the form; here straight into the table.
        connect(&view, &BaseTreeView::itemMoved, this, [](DBSerial id, DBSerial group) {
            QSqlQuery update(QSqlDatabase::database(QLatin1String(connectionName)));
            update.prepare(QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = ? WHERE id = ?"));
            // Group 0 is stored as NULL, the reverse of the coalesce in parents(). The values are
            // bound in the order of the placeholders, group before id.
            update.addBindValue(group ? QVariant(qulonglong(group)) : QVariant(QVariant::LongLong));
            update.addBindValue(qulonglong(id));
            if (!update.exec())
                qWarning() << update.lastError().text();
        });
        QSignalSpy moved(&view, &BaseTreeView::itemMoved);
        AdvancedTreeView *tree = view.view();
        tree->resize(420, 700);
        tree->move(100, 100);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree));
        // A row inside a collapsed group has an empty visualRect, so there would be no point to
        // drag from.
        tree->expandAll();
        tree->resizeColumnToContents(0);
        QTest::qWait(300);
        const QMap<qulonglong, qulonglong> before = parents();
        BaseTreeModel *model = view.model();
        const QModelIndex record = model->indexOfItem(model->findItemById(7), 0);
        const QModelIndex group = model->indexOfItem(model->findItemById(5), 0);
        QVERIFY(record.isValid() && group.isValid());
        // Record 7 must start under group 3, or the drop onto group 5 would prove no change.
        QCOMPARE(record.parent(), model->indexOfItem(model->findItemById(3), 0));
        // visualRect is in viewport coordinates, while xdotool takes screen ones. The centre of
        // the row is used because a drop near its edge can count as between rows.
        const QPoint from = tree->viewport()->mapToGlobal(tree->visualRect(record).center());
        const QPoint to = tree->viewport()->mapToGlobal(tree->visualRect(group).center());
        realDrag(from, to);
        QTRY_COMPARE_WITH_TIMEOUT(moved.count(), 1, 8000);
        QCOMPARE(moved.first().at(0).toULongLong(), 7ULL);
        QCOMPARE(moved.first().at(1).toULongLong(), 5ULL);
        // The indexes are looked up again, since a plain QModelIndex does not follow a move.
        QCOMPARE(model->indexOfItem(model->findItemById(7), 0).parent(), model->indexOfItem(model->findItemById(5), 0));
        QMap<qulonglong, qulonglong> expected = before;
        // Replaces the one entry 7 -> 3 by 7 -> 5; comparing whole maps then also catches a change
        // to another row.
        expected.insert(7, 5);
        QCOMPARE(parents(), expected);
        zvwindowtest::saveScreenshot(tree->grab().toImage(), QStringLiteral("treeview-drop"));
    }
};

ZV_WINDOW_TEST_MAIN(TestDbTreeViewDrop)
#include "tst_db_treeviewdrop.moc"
