// A real drag in the tree widget under an X server, with the rows of a
// field settings dialog and local moves only: a row dragged over the upper
// half of a row of its own group lands before that row; a row dragged onto
// another group stays where it was; no drag loses or doubles a row.
#include "formtestutil.h"

#include "tree/basetreewidget.h"

#include "advancedtreewidget.h"
#include "systemutils.h"
#include "windowtest.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Plays a left-button drag between two points in global screen pixels through one xdotool command
// line. The process is started detached and this function returns at once, because the view can
// only follow the drag while the caller turns the event loop; a caller must therefore wait
// afterwards.
void realDrag(const QPoint &from, const QPoint &to)
{
    // The first move of 4 and 12 pixels is longer than Qt's usual drag start distance of 10, so
    // the press becomes a drag and not a click. From (50, 80) to (50, 60) the pointer goes over
    // (54, 92) and (50, 70) to the target. The pauses add up to 1.5 seconds, the least time a
    // caller has to allow.
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                     "mousedown", "1", "sleep", "0.2",
                     "mousemove", QString::number(from.x() + 4), QString::number(from.y() + 12), "sleep", "0.3",
                     "mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                     "sleep", "0.3",
                     "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.4",
                     "mouseup", "1"};
    // This checks only that the process started. A failed QVERIFY leaves just this helper, and the
    // calling test runs on.
    QVERIFY(QProcess::startDetached(QStringLiteral("xdotool"), args));
}

// Builds one row description. Only a group gets the drop flag, so a plain row cannot take another
// row as its child, and a drop on it has to be read as before or after it.
QVariantMap settingRow(const QString &name, const QString &group, bool isGroup)
{
    QVariantMap flags{{QStringLiteral("itemIsUserCheckable"), true},
                      {QStringLiteral("itemIsDragEnabled"), true},
                      {QStringLiteral("itemIsSelectable"), true},
                      {QStringLiteral("itemIsEnabled"), true}};
    if (isGroup)
        flags.insert(QStringLiteral("itemIsDropEnabled"), true);
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("group"), group},
                       {QStringLiteral("isGroup"), isGroup},
                       {QStringLiteral("flags"), flags},
                       {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("name"), name},
                                                                            {QStringLiteral("caption"), name},
                                                                            {QStringLiteral("isChecked"), true}}}}};
}

// Writes the names below an item in order, with the children of each in brackets, such as "G1(a1
// a2) G2(b1)", so one string comparison shows a lost, doubled or misplaced row. A group without
// children prints like a plain row.
QString layoutOf(QTreeWidgetItem *holder)
{
    QStringList parts;
    for (int i = 0; i < holder->childCount(); ++i) {
        QTreeWidgetItem *item = holder->child(i);
        parts << (item->childCount() ? QStringLiteral("%1(%2)").arg(item->text(0), layoutOf(item)) : item->text(0));
    }
    return parts.join(QLatin1Char(' '));
}

// The recursive match is needed to reach rows inside groups. The result is null for an unknown
// name, and callers pass it on unchecked, so the name has to be in the tree.
QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

ObjectPropertyPointer value(const char *name, const QVariant &data)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), data));
}

// A tree that runs the view's own drag, as a subclass with its own work
// around the drag may.
class PlainDragTree : public AdvancedTreeWidget
{
protected:
    // The qualified call goes straight to Qt's base view, past any handling in the classes
    // between. Qt's version may remove the selected rows after a drag that ended as a move.
    void startDrag(Qt::DropActions supportedActions) override { QAbstractItemView::startDrag(supportedActions); }
};

} // namespace

class TestTreeWidgetDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The globals come first, because the tests use systemUtils to turn columns and rows into
        // JSON.
        zvformtest::initGuiFormGlobals(0, false);
        if (systemUtils)
            systemUtils->setShowErrorMessages(false);
    }

    void draggedRowStaysInItsGroup()
    {
        const QVariantList rows{settingRow(QStringLiteral("G1"), QString(), true),
                                settingRow(QStringLiteral("a1"), QStringLiteral("G1"), false),
                                settingRow(QStringLiteral("a2"), QStringLiteral("G1"), false),
                                settingRow(QStringLiteral("G2"), QString(), true),
                                settingRow(QStringLiteral("b1"), QStringLiteral("G2"), false)};
        BaseTreeWidget tree(ObjectPropertyList{
            value("baseTreeWidgetSimplifiedMode", true), value("baseTreeWidgetInternalMoveMode", true),
            value("baseTreeWidgetOnlyLocalMoved", true),
            value("baseTreeWidgetColumns", systemUtils->variantListToJson(
                                               QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("n")},
                                                                        {QStringLiteral("caption"), QStringLiteral("N")}}},
                                               true)),
            value("baseTreeWidgetRows", systemUtils->variantListToJson(rows, true))});
        tree.refreshWidget();
        AdvancedTreeWidget *view = tree.tree();
        // The spy counts over both drags of this test, so the total stays at 1 when the second one
        // is refused.
        QSignalSpy moved(view, &AdvancedTreeWidget::itemsMoved);
        view->resize(320, 400);
        view->move(100, 100);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // Rows in a collapsed group have an empty rectangle, and the drag points are taken from
        // these rectangles.
        view->expandAll();
        QTest::qWait(300);
        QTreeWidgetItem *root = view->invisibleRootItem();
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a1 a2) G2(b1)"));

        // a2 over the upper half of a1 (a row that takes no drop): before a1.
        QRect a1 = view->visualItemRect(itemNamed(view, QStringLiteral("a1")));
        QRect a2 = view->visualItemRect(itemNamed(view, QStringLiteral("a2")));
        // The rectangles are in viewport coordinates, hence the mapping through the viewport. A
        // third of the height lies in the upper half: in a row 18 pixels high, 6 pixels below its
        // top.
        realDrag(view->viewport()->mapToGlobal(a2.center()),
                 view->viewport()->mapToGlobal(QPoint(a1.center().x(), a1.top() + a1.height() / 3)));
        QTRY_COMPARE_WITH_TIMEOUT(moved.count(), 1, 8000);
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a2 a1) G2(b1)"));

        // a1 onto the other group: refused, nothing moves or goes missing.
        a1 = view->visualItemRect(itemNamed(view, QStringLiteral("a1")));
        // The rectangles are read again after the first drag, since a1 and a2 have changed places.
        const QRect g2 = view->visualItemRect(itemNamed(view, QStringLiteral("G2")));
        realDrag(view->viewport()->mapToGlobal(a1.center()), view->viewport()->mapToGlobal(g2.center()));
        // A refused drop sends no signal to wait for, so a fixed time covers the 1.5 seconds of
        // the drag and leaves some for the drop.
        QTest::qWait(3000);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a2 a1) G2(b1)"));
        zvwindowtest::saveScreenshot(view->grab().toImage(), QStringLiteral("treewidget-drop"));
    }

    // A flat list reordered by a drag that the view runs itself: the row
    // moves and is not taken away afterwards as moved out.
    void reorderedRowIsNotTakenAway()
    {
        PlainDragTree view;
        view.setColumnCount(1);
        view.setDragDropMode(QAbstractItemView::InternalMove);
        for (const char *name : {"a", "b", "c"}) {
            auto *item = new QTreeWidgetItem(&view, QStringList{QLatin1String(name)});
            // Without the drop flag a row cannot become the parent of another, so the list stays
            // flat. The view given to the constructor owns the item.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        }
        QSignalSpy moved(&view, &AdvancedTreeWidget::itemsMoved);
        view.resize(320, 300);
        view.move(500, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(300);
        const QRect a = view.visualItemRect(itemNamed(&view, QStringLiteral("a")));
        const QRect c = view.visualItemRect(itemNamed(&view, QStringLiteral("c")));
        realDrag(view.viewport()->mapToGlobal(c.center()),
                 view.viewport()->mapToGlobal(QPoint(a.center().x(), a.top() + a.height() / 3)));
        QTRY_COMPARE_WITH_TIMEOUT(moved.count(), 1, 8000);
        // The signal can arrive while the drag call is still running, and the view's own removal
        // of moved rows would come after it. Comparing at once could miss a row taken away late.
        QTest::qWait(500);
        QCOMPARE(layoutOf(view.invisibleRootItem()), QStringLiteral("c a b"));
    }
};

ZV_WINDOW_TEST_MAIN(TestTreeWidgetDrop)
#include "tst_treewidgetdrop.moc"
