// A real drag in the sort order editor under an X server: a sort key dragged
// above the first one moves there, is not taken away as moved out, and stays
// the selected and current row, so that the editor's buttons act on the row
// the user sees chosen.
#include "filterframesenv.h"

#include "objectproperty.h"
#include "windowtest.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace zvfiltertest;

namespace {

// Returns as soon as xdotool is launched, since a drag needs this process's event loop to keep
// running; the caller has to wait for the result. Both points are global screen coordinates.
void realDrag(const QPoint &from, const QPoint &to)
{
    // The button goes down before the first small step of 4 right and 12 up, 16 pixels in all,
    // which passes Qt's default start distance of 10 and so begins a drag. The sleeps give the
    // application time to handle each step.
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                     "mousedown", "1", "sleep", "0.2",
                     "mousemove", QString::number(from.x() + 4), QString::number(from.y() - 12), "sleep", "0.3",
                     "mousemove", QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                     "sleep", "0.3",
                     "mousemove", QString::number(to.x()), QString::number(to.y()), "sleep", "0.4",
                     "mouseup", "1"};
    // Checks only that the process started. A failure here returns from this helper alone, and the
    // test runs on to its own checks.
    QVERIFY(QProcess::startDetached(QStringLiteral("xdotool"), args));
}

FieldInfo sortField(const QString &alias, const QString &caption)
{
    FieldInfo field;
    field.fieldMetaAlias = alias;
    field.comment = caption;
    field.properties.insert(QStringLiteral("so"), QStringLiteral("ASC"));
    return field;
}

// One string covers both order and number of rows, so a lost or doubled key fails the comparison
// as well as a misplaced one.
QString aliasesOf(QTreeWidget *tree)
{
    QStringList aliases;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        aliases << tree->topLevelItem(i)->text(2);
    return aliases.join(QLatin1Char(' '));
}

} // namespace

class SortFrameDragTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initGlobals();
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("sortOrderFrame")));
    }

    void movedKeyStaysTheChosenRow()
    {
        const QList<FieldInfo> fields{sortField(QStringLiteral("a"), QStringLiteral("Поле А")),
                                      sortField(QStringLiteral("b"), QStringLiteral("Поле Б")),
                                      sortField(QStringLiteral("c"), QStringLiteral("Поле В"))};
        QScopedPointer<ObjectWidget> frame(
            create(QStringLiteral("sortOrderFrame"), QStringLiteral("SortOrderFrame"),
                   {ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("settingSorts"), fields))}));
        QVERIFY(frame);
        QWidget *widget = frame->getWidget();
        auto *tree = widget->findChild<QTreeWidget *>(QStringLiteral("advancedTreeWidget"));
        QVERIFY(tree);
        QCOMPARE(aliasesOf(tree), QStringLiteral("a b c"));
        QSignalSpy deleted(frame.data(), SIGNAL(sortItemsDeleted(QVariantList)));
        QSignalSpy changed(frame.data(), SIGNAL(dataChanged(bool)));
        widget->resize(700, 300);
        widget->move(100, 100);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QTest::qWait(300);

        // Taken only once the window is shown and settled, because the rectangles depend on the
        // layout. They are in viewport coordinates, hence the mapping through the viewport below.
        const QRect a = tree->visualItemRect(tree->topLevelItem(0));
        const QRect c = tree->visualItemRect(tree->topLevelItem(2));
        realDrag(tree->viewport()->mapToGlobal(QPoint(40, c.center().y())),
                 tree->viewport()->mapToGlobal(QPoint(40, a.top() + a.height() / 4)));
        // Polls while running the event loop that the drag needs; the script's sleeps alone take
        // 1.5 seconds. A swap of the end rows would give "c b a" instead.
        QTRY_COMPARE_WITH_TIMEOUT(aliasesOf(tree), QStringLiteral("c a b"), 8000);
        // The poll stops at the first match, so this gives a late removal or signal time to show
        // up.
        QTest::qWait(800);
        QCOMPARE(aliasesOf(tree), QStringLiteral("c a b"));
        QCOMPARE(deleted.count(), 0);
        QVERIFY(!changed.isEmpty() && changed.last().first().toBool());
        QTreeWidgetItem *moved = tree->topLevelItem(0);
        // Qt keeps the current item and the selection separately, so each is checked.
        QCOMPARE(tree->currentItem(), moved);
        QVERIFY2(moved->isSelected(), "the moved key shows chosen");
        QCOMPARE(tree->selectedItems().size(), 1);
        zvwindowtest::saveScreenshot(widget->grab().toImage(), QStringLiteral("sortframe-drag"));

        // The buttons act on that row: "delete" gives back the moved key.
        QMetaObject::invokeMethod(frame.data(), "onItemDeleteClicked");
        QCOMPARE(aliasesOf(tree), QStringLiteral("a b"));
        QCOMPARE(deleted.count(), 1);
        // Unpacks first emission, its first argument, first entry, then "name"; an empty list
        // yields an empty string and a failed comparison, not a crash.
        QCOMPARE(deleted.first().first().toList().value(0).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("c"));
    }
};

ZV_WINDOW_TEST_MAIN(SortFrameDragTest)
#include "tst_sortframedrag.moc"
