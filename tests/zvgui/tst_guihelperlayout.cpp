/*
 * Calls the helper directly and checks its geometry rules, widget lookups, focus order,
 * collapsible frames and table settings. One helper is created for all tests, and the desktop
 * rectangle read at the start serves as the base for the expected positions, so the numbers follow
 * the screen the tests run on. The widgets are local to each test. Frames, however, are registered
 * with the shared helper, so the collapsible one is given back with freeFrame() before it is
 * destroyed.
 */
#include "guihelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QtTest>

// Window placement against the desktop, parents and visibility flags,
// focus walks and collapsible frames.
class TestGuiHelperLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popupStaysOnTheDesktop();
    void windowKeepsHalfOnTheDesktop();
    void windowSizeIsLimitedByTheDesktop();
    void sizeLimitsOfZeroChangeNothing();
    void parentLookupAndVisibilityFlag();
    void fieldPropertiesGoToTheContainer();
    void focusWalkOverAList();
    void tabOrderSkipsNullMembers();
    void collapsibleFrame();
    void singleFrameIsNotRegistered();
    void tableLook();

private:
    GuiHelper *helper = nullptr;
    QRect desktop;
};

void TestGuiHelperLayout::initTestCase()
{
    new SystemUtils();
    helper = new GuiHelper();
    desktop = QApplication::desktop()->geometry();
    // The placement tests use a window of 400 by 300, so a desktop no larger than that would make
    // their expected positions meaningless.
    QVERIFY(desktop.width() > 400 && desktop.height() > 300);
}

void TestGuiHelperLayout::popupStaysOnTheDesktop()
{
    // Too far right: moved left to the edge; too low: flipped above its field.
    const QSize size(300, 200);
    // On a desktop of 1920 by 1080 at (0, 0) right() is 1919, so the request is (1819, 1000). The
    // popup is 300 wide and moves to x = 1920 - 300 = 1620; it is 200 high and goes above its 25
    // pixel field, to y = 1000 - 25 - 200 = 775.
    const QPoint requested(desktop.right() - 100, desktop.height() - 80);
    const QPoint placed = helper->fixPopupPos(requested, size, 25);
    QCOMPARE(placed, QPoint(desktop.x() + desktop.width() - 300, requested.y() - 25 - 200));
    // Room enough: unchanged.
    QCOMPARE(helper->fixPopupPos(QPoint(desktop.x() + 10, 10), size, 25), QPoint(desktop.x() + 10, 10));
    // Too far left and above the top.
    QCOMPARE(helper->fixPopupPos(QPoint(desktop.x() - 50, -30), size, 25), QPoint(desktop.x(), 0));
}

void TestGuiHelperLayout::windowKeepsHalfOnTheDesktop()
{
    const QSize size(400, 300);
    // Up to half of the window may hang over an edge. On a 1920 by 1080 desktop at (0, 0) the
    // request (2019, -500) becomes (1920 - 200, -150) = (1720, -150).
    const QPoint placed = helper->fixWindowPos(QPoint(desktop.right() + 100, desktop.y() - 500), size);
    QCOMPARE(placed, QPoint(desktop.x() + desktop.width() - 200, desktop.y() - 150));
    // The opposite corner on the same desktop: (-1000, 1179) becomes (-200, 1080 - 150) = (-200,
    // 930).
    const QPoint low = helper->fixWindowPos(QPoint(desktop.x() - 1000, desktop.bottom() + 100), size);
    QCOMPARE(low, QPoint(desktop.x() - 200, desktop.y() + desktop.height() - 150));
}

void TestGuiHelperLayout::windowSizeIsLimitedByTheDesktop()
{
    // Width and height are limited separately, and a small size is not enlarged: the 100 here and
    // the 10 below come back as given.
    QCOMPARE(helper->fixWindowSize(QSize(desktop.width() + 500, 100)), QSize(desktop.width(), 100));
    QCOMPARE(helper->fixWindowSize(QSize(10, desktop.height() * 2)), QSize(10, desktop.height()));
}

void TestGuiHelperLayout::sizeLimitsOfZeroChangeNothing()
{
    QWidget w;
    w.setMinimumSize(10, 20);
    w.setMaximumSize(100, 200);
    helper->changeWidgetSize(&w, 0, 0, 0, 0);
    QCOMPARE(w.minimumSize(), QSize(10, 20));
    QCOMPARE(w.maximumSize(), QSize(100, 200));
    // Height comes before width: the first argument raises the minimum height from 20 to 30, and
    // the last lowers the maximum width from 100 to 90. The zeros between them leave the other two
    // limits alone.
    helper->changeWidgetSize(&w, 30, 0, 0, 90);
    QCOMPARE(w.minimumSize(), QSize(10, 30));
    QCOMPARE(w.maximumSize(), QSize(90, 200));
    // A null widget must be accepted without a crash; there is nothing to compare afterwards.
    helper->changeWidgetSize(nullptr, 1, 2, 3, 4);
}

void TestGuiHelperLayout::parentLookupAndVisibilityFlag()
{
    QFrame outer;
    outer.setObjectName(QStringLiteral("outer"));
    auto *inner = new QWidget(&outer);
    inner->setObjectName(QStringLiteral("inner"));
    auto *label = new QLabel(inner);
    // The class name is the second argument and the object name the third, with "*" matching
    // anything. The search starts at the widget itself, so two wildcards give back the label.
    QCOMPARE(helper->findParentWidget(label, QStringLiteral("*"), QStringLiteral("*")), label);
    // QLabel inherits QFrame, yet the label is passed over: the class name has to match exactly,
    // not through inheritance.
    QCOMPARE(helper->findParentWidget(label, QStringLiteral("QFrame"), QStringLiteral("*")), &outer);
    QCOMPARE(helper->findParentWidget(label, QStringLiteral("*"), QStringLiteral("inner")), inner);
    // Both conditions must hold for the same widget. The one named "inner" is a plain QWidget, so
    // the class of one and the name of another do not add up to a match.
    QVERIFY(!helper->findParentWidget(label, QStringLiteral("QFrame"), QStringLiteral("inner")));
    QVERIFY(!helper->findParentWidget(label, QStringLiteral("qframe"), QStringLiteral("*")));

    outer.show();
    QVERIFY(label->isVisible());
    // The helper reads a flag of its own, not Qt's state: the label is on the screen, but the flag
    // is not set until setWidgetVisible() is called with true.
    QVERIFY(!helper->isWidgetVisible(label));
    helper->setWidgetVisible(label, false);
    QVERIFY(!label->isVisible());
    helper->setWidgetVisible(label, true);
    QVERIFY(helper->isWidgetVisible(label));
    QVERIFY(!helper->isWidgetVisible(nullptr));
}

void TestGuiHelperLayout::fieldPropertiesGoToTheContainer()
{
    QWidget container;
    // The helper recognises the container by this object name and sets the state there, so the
    // style sheet applies to the whole field. Without such a parent the properties would have no
    // container to go to.
    container.setObjectName(QStringLiteral("fieldEditContainer"));
    container.setProperty("overloadedStyleSheet", QStringLiteral("QWidget { color: red; }"));
    auto *edit = new QLineEdit(&container);
    helper->setWidgetProperties(edit, true, true, false);
    QCOMPARE(container.property("isReadOnly").toBool(), true);
    QCOMPARE(container.property("isNecessary").toBool(), true);
    QCOMPARE(container.property("isValid").toBool(), false);
    // An invalid variant shows that the property was never set on the edit itself.
    QVERIFY(!edit->property("isReadOnly").isValid());
    QCOMPARE(container.styleSheet(), QStringLiteral("QWidget { color: red; }"));
    // A plain line edit only gets the properties, never the read-only state.
    QVERIFY(!edit->isReadOnly());
}

void TestGuiHelperLayout::focusWalkOverAList()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *a = new QLineEdit(&form);
    auto *hidden = new QLineEdit(&form);
    auto *noFocus = new QLabel(QStringLiteral("label"), &form);
    auto *b = new QPushButton(QStringLiteral("b"), &form);
    for (QWidget *w : QList<QWidget *>{a, hidden, noFocus, b})
        layout->addWidget(w);
    // Shown before one field is hidden, so that the remaining children count as visible in the
    // walk.
    form.show();
    hidden->hide();
    QWidget outsider;

    const QList<QWidget *> list{a, hidden, noFocus, b};
    // From a, the hidden field and the label, which takes no focus, are passed over, and b is
    // reached.
    QCOMPARE(helper->getNextPrevFocusWidgetFromWidgets(a, list, true), b);
    QCOMPARE(helper->getNextPrevFocusWidgetFromWidgets(b, list, true), a);  // wraps to the first
    QCOMPARE(helper->getNextPrevFocusWidgetFromWidgets(a, list, false), b); // wraps to the last
    QVERIFY(!helper->getNextPrevFocusWidgetFromWidgets(&outsider, list, true));
    // One null in the list makes the walk give up, although b could be reached.
    // getWidgetsForFocus() below just drops null members.
    QVERIFY(!helper->getNextPrevFocusWidgetFromWidgets(a, {a, nullptr, b}, true));
    // With no other widget able to take the focus the answer is null, not the starting widget.
    QVERIFY(!helper->getNextPrevFocusWidgetFromWidgets(a, {a, noFocus}, true));
    QCOMPARE(helper->getWidgetsForFocus({a, nullptr, hidden, noFocus, b}), (QList<QWidget *>{a, b}));
    QCOMPARE(helper->getFocusWidget(a, true), a);
    // A widget that can take the focus is its own answer; for one that cannot, the answer is its
    // neighbour in the given direction.
    QCOMPARE(helper->getFocusWidget(noFocus, true), helper->getNextPrevFocusWidget(noFocus, true));
    QVERIFY(!helper->getFocusWidget(nullptr, true));
}

void TestGuiHelperLayout::tabOrderSkipsNullMembers()
{
    QWidget form;
    auto *x = new QLineEdit(&form);
    auto *a = new QLineEdit(&form);
    auto *b = new QLineEdit(&form);
    auto *c = new QLineEdit(&form);
    Q_UNUSED(b)
    helper->setTabOrderAfter(x, {nullptr, c, nullptr, a});
    // Creation order gives the chain x, a, b, c. The list {null, c, null, a} turns it into x, c,
    // a: a null neither ends the list nor breaks the link between its neighbours.
    QCOMPARE(x->nextInFocusChain(), c);
    QCOMPARE(c->nextInFocusChain(), a);
}

void TestGuiHelperLayout::collapsibleFrame()
{
    QFrame frame;
    auto *layout = new QVBoxLayout(&frame);
    auto *label = new QLabel(QStringLiteral("Заголовок"), &frame);
    auto *child = new QFrame(&frame);
    layout->addWidget(label);
    layout->addWidget(child);
    frame.show();
    // The spy is set up before initFrame(), which already reports the collapsed state with a first
    // signal.
    QSignalSpy changes(helper, &GuiHelper::frameChanged);

    helper->initFrame(&frame, label, layout, child, true);
    QVERIFY(child->isHidden());
    QVERIFY(!helper->getFrameChildVisible(&frame));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(1).toBool(), false);
    QCOMPARE(frame.property("mainFrame").toBool(), true);
    // A QLabel takes no focus by default; the caption needs it to receive the Space key.
    QCOMPARE(label->focusPolicy(), Qt::WheelFocus);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 5, 5, 5));

    // Space on the caption toggles; another key does nothing special.
    QTest::keyClick(label, Qt::Key_Space);
    QVERIFY(helper->getFrameChildVisible(&frame));
    QVERIFY(!child->isHidden());
    QTest::keyClick(label, Qt::Key_A);
    QVERIFY(helper->getFrameChildVisible(&frame));
    // A press on the frame toggles back.
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QVERIFY(!helper->getFrameChildVisible(&frame));
    // One signal from initFrame(), one from Space and one from the mouse press; the A key adds
    // none.
    QCOMPARE(changes.count(), 3);

    // The event is sent straight to the label, so the test does not depend on the window being
    // active.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(label, &in);
    QCOMPARE(label->property("focused").toBool(), true);

    helper->freeFrame(&frame);
    QVERIFY(!helper->getFrameChildVisible(&frame));
    QTest::keyClick(label, Qt::Key_Space);
    // After freeFrame() the caption no longer toggles anything, so the count stays at 3.
    QCOMPARE(changes.count(), 3);
}

void TestGuiHelperLayout::singleFrameIsNotRegistered()
{
    QFrame frame;
    QLabel label(&frame);
    QSignalSpy changes(helper, &GuiHelper::frameChanged);
    helper->initFrame(&frame, &label, nullptr, nullptr, false);
    QCOMPARE(frame.property("singleFrame").toBool(), true);
    QCOMPARE(label.property("frameLabelForSingleFrame").toBool(), true);
    QVERIFY(!helper->getFrameChildVisible(&frame));
    // The press is handed straight to the event filter. False means that it was not consumed, so a
    // frame without a collapsible child keeps its normal mouse handling.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!helper->eventFilter(&frame, &press));
    QCOMPARE(changes.count(), 0);
}

void TestGuiHelperLayout::tableLook()
{
    QTableView view;
    helper->initTableView(&view);
    // These are the helper's own settings, in part different from Qt's defaults (a QTableView
    // selects single cells), so a change of the common table look has to be repeated here.
    QCOMPARE(view.minimumHeight(), 150);
    QVERIFY(view.alternatingRowColors());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), 22);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
}

QTEST_MAIN(TestGuiHelperLayout)
#include "tst_guihelperlayout.moc"
