/*
 * Drives the tab widget and the splitter through templates, then acts on them as a user or a
 * script would: clicks on tabs and menu entries, calls by name, saved and restored states. Each
 * form test builds its form with buildForm, shows it where clicks or sizes matter, and checks the
 * QTabWidget or QSplitter underneath against what the component reports. Several tests connect
 * handlers that refuse a tab change, close the form or refresh it in the middle of a signal, so
 * the order of the steps there is part of what is tested.
 */
#include "containersenv.h"

#include "containers/basesplitter.h"
#include "containers/basetabwidget.h"
#include "objectguihelper/objectguihelper.h"

#include "systemutils.h"

#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace zvcontainerstest;

namespace {

// Template text for a baseLabel child. The caption is appended after arg() has run, so a percent
// sign in it is left alone. This text is the label's content and does not name the tab it ends up
// on.
QString label(const char *name, const QString &text)
{
    return QStringLiteral("<widget class=\"baseLabel\" name=\"%1\">").arg(QLatin1String(name))
           + prop("labelCaption", text) + QStringLiteral("</widget>");
}

// The marker sits inside the splitter element, in front of the children, so a test can insert
// properties or nothing. "left" becomes pane 0 and "right" pane 1. The text is read with
// fromLatin1, so it has to stay within Latin-1.
const char splitterBody[] = "<widget class=\"baseSplitter\" name=\"split\">%1"
                            "<widget class=\"baseLabel\" name=\"left\"/>"
                            "<widget class=\"baseLabel\" name=\"right\"/></widget>";

} // namespace

// Slots run in the order of their declaration, after initTestCase. Lambdas connected in the tests
// capture locals by reference with the test object as context, so the form that sends the signal
// must be deleted before the test returns.
class TestContainerTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void childrenBecomeTabPages();
    void failedCommitKeepsTheCurrentTab();
    void tabMenuEntryThatClosesTheFormKeepsItsMenu();
    void hiddenTabsTakeNoRoom();
    void listPropertiesFollowTheirTargets();
    void longCaptionsWrap();
    void tabBarSizesTabsFromTheirLines();
    void splitterAppliesItsProperties_data();
    void splitterAppliesItsProperties();
    void splitterSizesTextIsParsed_data();
    void splitterSizesTextIsParsed();
    void splitterStateIsKeptAndRestored();
    void hiddenChildHidesItsPane();
    void tabMenuEntryThatRefreshesTheTabsKeepsItsMenu();
};

void TestContainerTabs::initTestCase()
{
    initGlobals();
}

// A tab's caption is found in steps: the entry of tabsNames at the same position, then the child's
// own frameCaption, then "Без заголовка". Four children with two names go through each step, since
// the third has a frameCaption and the fourth has neither.
void TestContainerTabs::childrenBecomeTabPages()
{
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">") + prop("tabsNames", "Общие,Адрес")
        + prop("tabsToolTips", "Основные сведения") + label("one", "Первая страница") + label("two", "Вторая")
        + QStringLiteral("<widget class=\"baseFrame\" name=\"own\">") + prop("frameCaption", "Своя подпись")
        + QStringLiteral("</widget>") + label("four", "Четвёртая") + QStringLiteral("</widget>"));
    QVERIFY(form);
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    QTabWidget *widget = tabs->getTabWidget();
    QCOMPARE(widget->count(), 4);
    QCOMPARE(widget->tabText(0), QStringLiteral("Общие"));
    QCOMPARE(widget->tabText(1), QStringLiteral("Адрес"));
    QCOMPARE(widget->tabText(2), QStringLiteral("Своя подпись"));
    QCOMPARE(widget->tabText(3), QStringLiteral("Без заголовка"));
    // The tooltip list has one entry, which goes to the first tab by position.
    QCOMPARE(widget->tabToolTip(0), QStringLiteral("Основные сведения"));
    // The names stay aligned with the tabs; "Без заголовка" is not a name.
    QCOMPARE(tabs->getTabsNames(), QStringList({"Общие", "Адрес", "Своя подпись"}));
    // Counts the names, not the pages: the widget has four tabs, but the one without a caption
    // adds no name.
    QCOMPARE(tabs->getTabsCount(), 3);
    QCOMPARE(tabs->getEmptyTabsCount(), -1);
    // A refresh keeps every tab's own caption.
    tabs->refreshWidget();
    QCOMPARE(widget->tabText(2), QStringLiteral("Своя подпись"));
    QCOMPARE(widget->tabText(3), QStringLiteral("Без заголовка"));
    // The index lookup gives the child's name from the template, the lookup by caption gives its
    // class. An index beyond the tabs gives an empty string.
    QCOMPARE(tabs->getTabObjectNameByTabIndex(2), QStringLiteral("own"));
    QCOMPARE(tabs->getTabObjectClassByTabName(QStringLiteral("Адрес")), QStringLiteral("baseLabel"));
    QCOMPARE(tabs->getTabObjectNameByTabIndex(9), QString());
    // The form has not been shown yet, so isVisible() would be false in any case. isVisibleTo()
    // tells whether the button would appear once the tab widget does.
    QVERIFY(tabs->getShowTabsButton()->isVisibleTo(widget));
    QVERIFY(!tabs->getShowTabsButton()->icon().isNull());
    // The menu has an entry for each page, the unnamed one included, so its indexes match the tab
    // indexes.
    QCOMPARE(tabs->getTabMenu()->actions().size(), 4);

    // The spy is connected before the change, and the first tab is current at this point, so
    // moving to "Адрес" must give exactly one signal.
    QSignalSpy changed(tabs, &BaseTabWidget::currentTabChanged);
    tabs->setCurrentTab(QStringLiteral("Адрес"));
    QCOMPARE(tabs->getCurrentIndex(), 1);
    QCOMPARE(tabs->getCurrentName(), QStringLiteral("Адрес"));
    QCOMPARE(changed.count(), 1);
    showAndSave(widget, QSize(500, 200), QStringLiteral("containers-tabs"));
    objectGuiHelper->deleteObject(form);

    // One tab, or tabs at the side: no button for the tab menu.
    form = buildForm(QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">") + prop("tabPosition", "West")
                     + label("one", "1") + label("two", "2") + QStringLiteral("</widget>"));
    tabs = qobject_cast<BaseTabWidget *>(form);
    QCOMPARE(tabs->getTabWidget()->tabPosition(), QTabWidget::West);
    // There are two pages here, so it is the West position that hides the button and not the
    // number of tabs.
    QVERIFY(!tabs->getShowTabsButton()->isVisibleTo(tabs->getTabWidget()));
    QCOMPARE(BaseTabWidget::getTabPositionString(9), QStringLiteral("Out of range"));
    // An unknown position name falls back to North, while an unknown number, one line up, gives a
    // text instead.
    QCOMPARE(BaseTabWidget::getTabPosition(QStringLiteral("Nowhere")), QTabWidget::North);
    objectGuiHelper->deleteObject(form);
}

// With commitAllChangesEnabled a tab change first emits commitAllChanges, and a handler can veto
// it through the bool pointer. The test tries the three ways of changing tabs with a refusing
// handler, then repeats one of them with a consenting handler.
void TestContainerTabs::failedCommitKeepsTheCurrentTab()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">")
                                   + QStringLiteral("<property name=\"commitAllChangesEnabled\"><bool>true</bool>"
                                                    "</property>")
                                   + prop("tabsNames", "1,2,3") + label("one", "1") + label("two", "2") + label("three", "3")
                                   + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    QTabWidget *widget = tabs->getTabWidget();
    showAndSave(widget, QSize(400, 150), QStringLiteral("containers-tabs-commit"));
    bool commitWorks = false;
    int asked = 0;
    // QOverload picks the version of the signal that carries the bool pointer. Leaving *ok
    // untouched means consent, so the handler writes only when it refuses. It uses asked and
    // commitWorks by reference, which is why the form is deleted before they go out of scope.
    connect(tabs, QOverload<bool *>::of(&ObjectWidget::commitAllChanges), this, [&](bool *ok) {
        ++asked;
        if (!commitWorks)
            *ok = false;
    });
    QTabBar *bar = widget->tabBar();
    // By the tab bar, the menu and by name: all refused.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(tabs->getCurrentIndex(), 0);
    // A refusal must not leave the widget with updates switched off, or it would stop repainting.
    QVERIFY(widget->updatesEnabled());
    // Entry 2 belongs to the third tab, the same one that is asked for by name below.
    tabs->getTabMenu()->actions().at(2)->trigger();
    QCOMPARE(tabs->getCurrentIndex(), 0);
    tabs->setCurrentTab(QStringLiteral("3"));
    QCOMPARE(tabs->getCurrentIndex(), 0);
    // One question for each attempt: staying on or going back to the old tab must not ask again.
    QCOMPARE(asked, 3);
    commitWorks = true;
    // The same click as the first one now succeeds, so the earlier result was due to the handler
    // and not to a click that missed the tab.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(tabs->getCurrentIndex(), 1);
    objectGuiHelper->deleteObject(form);
}

// A tab-menu entry whose tab change makes a handler close the form (a
// form a script opened goes at once) keeps the menu it was picked from
// until the event loop runs: the tab widget's end deleted the menu inside
// that pick, whose handling went on in freed memory.
void TestContainerTabs::tabMenuEntryThatClosesTheFormKeepsItsMenu()
{
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">") + prop("tabsNames", "Общие,Адрес")
        + label("one", "Первая страница") + label("two", "Вторая") + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    showAndSave(tabs->getTabWidget(), QSize(500, 200), QStringLiteral("containers-tabs-menu-close"));
    // QPointer turns null when its object is destroyed, so the menu and the form can be watched
    // without touching freed memory.
    QPointer<QMenu> menu = tabs->getTabMenu();
    QPointer<ObjectWidget> guard(form);
    bool outlived = false;
    // Runs while the menu is still handling the mouse click. The state of the menu is noted
    // straight after the deletion, before any event can be processed, because later it would be
    // too late to tell a delayed deletion from an immediate one.
    connect(tabs, &BaseTabWidget::currentTabChanged, this, [&] {
        objectGuiHelper->deleteObject(form);
        outlived = !menu.isNull();
    });
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu.data()));
    // A real click sends the pick through the menu's own mouse handling, which action->trigger()
    // would bypass. Entry 1 is not the current tab, so the pick does change the tab and emits the
    // signal.
    QTest::mouseClick(menu.data(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().at(1)).center());
    QVERIFY(!guard);
    QVERIFY(outlived);
    // Delivers the pending deleteLater() requests by hand, as the test has not gone back to the
    // event loop. The menu must be gone afterwards, so it is kept for a while but not leaked. The
    // handler has deleted the form, so no deleteObject follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!menu);
}

// Hiding and showing are not symmetrical: hiding is noted and takes effect at the next
// refreshWidget, showing takes effect within the call.
void TestContainerTabs::hiddenTabsTakeNoRoom()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">")
                                   + prop("tabsNames", "Общие,Адрес,Счета") + label("one", "1") + label("two", "2")
                                   + label("three", "3") + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    QTabWidget *widget = tabs->getTabWidget();
    tabs->setTabVisability(QStringLiteral("Адрес"), false);
    QVERIFY(widget->isTabEnabled(1)); // hiding waits for the next refresh
    tabs->refreshWidget();
    QVERIFY(!widget->isTabEnabled(1));
    QVERIFY(!tabs->getTabMenu()->actions().at(1)->isVisible());
    // The hidden tab stays in the widget with width 0 instead of being removed, so the indexes of
    // the tabs after it do not shift.
    QCOMPARE(widget->tabBar()->tabRect(1).width(), 0);
    QVERIFY(!tabs->checkTabVisability(QStringLiteral("Адрес")));
    showAndSave(widget, QSize(400, 150), QStringLiteral("containers-tabs-hidden"));
    // Showing refreshes at once.
    tabs->setTabVisability(QStringLiteral("Адрес"), true);
    QVERIFY(widget->isTabEnabled(1));
    // An index beyond the names is kept as its text.
    tabs->setTabVisabilityByIndex(7, false);
    // There are three names, so index 7 has none and is stored as the text "7". The same text has
    // to be used to ask for it, and showing index 7 takes it out again.
    QVERIFY(!tabs->checkTabVisability(QStringLiteral("7")));
    tabs->setTabVisabilityByIndex(7, true);
    QVERIFY(tabs->checkTabVisability(QStringLiteral("7")));
    objectGuiHelper->deleteObject(form);
}

// The list properties are looked up for the component's own name, as its
// other properties are: a list aimed at another component is not taken, and
// one aimed at this one wins over the general one.
void TestContainerTabs::listPropertiesFollowTheirTargets()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">")
                                   + prop("tabsNames", "Общие,Адрес,Счета") + label("one", "1") + label("two", "2")
                                   + label("three", "3") + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    // Makes a property with a target, or a general one when the target is empty, since then no
    // name is added to targetNames.
    const auto aimed = [](const char *name, const QString &value, const QString &target) {
        auto property = ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), value, false));
        if (!target.isEmpty())
            property->targetNames << target;
        return property;
    };
    // Starts from the properties the form already has, so the captions from the template stay in
    // the list next to the added ones.
    ObjectPropertyList list = form->getAllProperties();
    list << aimed("hiddenTabs", QStringLiteral("Счета"), QString())
         << aimed("hiddenTabs", QStringLiteral("Адрес"), QStringLiteral("tabs"))
         << aimed("tabsToolTips", QStringLiteral("Чужая подсказка"), QStringLiteral("other"));
    tabs->setProperties(list);
    tabs->refreshWidget();
    QTabWidget *widget = tabs->getTabWidget();
    // Tab 1 is hidden by the list aimed at "tabs", and tab 2 stays enabled although the general
    // list names it: the aimed list takes the place of the general one, the two are not merged.
    QVERIFY(!widget->isTabEnabled(1));
    QVERIFY(widget->isTabEnabled(2));
    // The tooltip aimed at "other" must not show up here. The expected value comes from
    // stringListToStr, so the check does not depend on how an empty list is written as text.
    QCOMPARE(findPropertyAs<ObjectQVariantProperty>(tabs->getProperties(), QStringLiteral("tabsToolTips"))
                 ->value.toString(),
             systemUtils->stringListToStr(QStringList()));
    objectGuiHelper->deleteObject(form);
}

void TestContainerTabs::longCaptionsWrap()
{
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">")
                                   + QStringLiteral("<property name=\"maxCaptionWidth\"><int>80</int></property>")
                                   + prop("tabsNames", "Сведения о договоре поставки,Непереносимоеоченьдлинноеслово")
                                   + label("one", "1") + label("two", "2") + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    QTabWidget *widget = tabs->getTabWidget();
    // Where the breaks fall depends on the font, so one or more are accepted, and the next check
    // only asks that breaks replaced spaces: putting the spaces back must give the original
    // caption.
    QVERIFY(widget->tabText(0).count(QLatin1Char('\n')) >= 1);
    QCOMPARE(widget->tabText(0).split(QLatin1Char('\n')).join(QLatin1Char(' ')),
             QStringLiteral("Сведения о договоре поставки"));
    // A single word has no space to break at, so it stays whole even if it is wider than 80.
    QCOMPARE(widget->tabText(1), QStringLiteral("Непереносимоеоченьдлинноеслово"));
    showAndSave(widget, QSize(400, 150), QStringLiteral("containers-tabs-wrapped"));
    objectGuiHelper->deleteObject(form);
}

void TestContainerTabs::tabBarSizesTabsFromTheirLines()
{
    // Created without a parent because setTabBar hands it to the tab widget, which deletes it. Qt
    // requires the bar to be set before the first tab is added.
    auto *bar = new AutoWidthTabBar();
    TabWidget tabWidget;
    tabWidget.setTabBar(bar);
    tabWidget.addTab(new QWidget(), QStringLiteral("один\nдва длинных\nтри"));
    tabWidget.addTab(new QWidget(), QStringLiteral("скрытая"));
    const QFontMetrics metrics(bar->font());
    // The height grows with the number of lines and the width follows the widest line, here the
    // middle one. With a line height of 16, three lines need 3 * 16 + 15 = 63.
    QCOMPARE(bar->tabSizeHint(0).height(), 3 * metrics.height() + 15);
    QCOMPARE(bar->tabSizeHint(0).width(), metrics.horizontalAdvance(QStringLiteral("два длинных")) + 30);
    bar->setTabEnabled(1, false);
    // A disabled tab asks for no room at all, which is how a hidden tab disappears from the bar
    // while its page stays.
    QCOMPARE(bar->tabSizeHint(1), QSize(0, 0));
    // The arrow frame shows only while the tabs do not fit.
    tabWidget.resize(600, 120);
    tabWidget.show();
    QApplication::processEvents();
    // The frame is shown or hidden and placed by the time the bar has been painted, so events are
    // processed and a paint is forced before each look at it.
    bar->repaint();
    QVERIFY(!bar->getBackgroundFrame()->isVisible());
    for (int i = 0; i < 12; ++i)
        tabWidget.addTab(new QWidget(), QStringLiteral("Вкладка номер %1").arg(i));
    tabWidget.resize(300, 120);
    QApplication::processEvents();
    bar->repaint();
    QVERIFY(bar->getBackgroundFrame()->isVisible());
    // The frame keeps one pixel free at the right edge: in a bar 300 wide, a frame of 40 would
    // start at x = 259.
    QCOMPARE(bar->getBackgroundFrame()->x(), bar->width() - bar->getBackgroundFrame()->width() - 1);
    // The arrows follow the built-in scroll buttons: at the first tab the
    // left one is off, at the last the right one.
    auto *leftOld = bar->findChild<QToolButton *>(QStringLiteral("leftArrowOld"));
    auto *rightOld = bar->findChild<QToolButton *>(QStringLiteral("rightArrowOld"));
    auto *left = bar->findChild<QToolButton *>(QStringLiteral("leftArrow"));
    auto *right = bar->findChild<QToolButton *>(QStringLiteral("rightArrow"));
    // The four buttons are found by object name, so renaming one makes this check fail before a
    // null pointer is used.
    QVERIFY(leftOld && rightOld && left && right);
    bar->setCurrentIndex(0);
    QApplication::processEvents();
    QCOMPARE(left->isEnabled(), leftOld->isEnabled());
    QVERIFY(!left->isEnabled());
    QVERIFY(right->isEnabled());
    bar->setCurrentIndex(bar->count() - 1);
    QApplication::processEvents();
    QCOMPARE(right->isEnabled(), rightOld->isEnabled());
    QVERIFY(!right->isEnabled());
    QVERIFY(left->isEnabled());
    // A click on an arrow is the built-in button's.
    QSignalSpy leftClicks(leftOld, &QToolButton::clicked);
    // The last tab is current, so the left arrow is enabled; click() on a disabled button would do
    // nothing and the spy would stay empty.
    left->click();
    QCOMPARE(leftClicks.count(), 1);
    // The frame stays at the right end as the bar grows.
    tabWidget.resize(340, 120);
    QApplication::processEvents();
    bar->repaint();
    QCOMPARE(bar->getBackgroundFrame()->x(), bar->width() - bar->getBackgroundFrame()->width() - 1);
    savePng(&tabWidget, QStringLiteral("containers-tabbar-arrows"));
}

void TestContainerTabs::splitterAppliesItsProperties_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("collapsible");
    QTest::newRow("no properties") << QString() << int(Qt::Horizontal) << true;
    // The names are compared with their case: "vertical" is not known and leaves the default,
    // Horizontal.
    QTest::newRow("lower-case name is horizontal") << prop("orientation", "vertical") << int(Qt::Horizontal) << true;
    QTest::newRow("vertical, not collapsible")
        << prop("orientation", "Vertical") + "<property name=\"childrenCollapsible\"><bool>false</bool></property>"
        << int(Qt::Vertical) << false;
}

void TestContainerTabs::splitterAppliesItsProperties()
{
    QFETCH(QString, properties);
    QFETCH(int, orientation);
    QFETCH(bool, collapsible);
    ObjectWidget *form = buildForm(QString::fromLatin1(splitterBody).arg(properties));
    auto *splitter = qobject_cast<QSplitter *>(form->getWidget());
    QCOMPARE(int(splitter->orientation()), orientation);
    QCOMPARE(splitter->childrenCollapsible(), collapsible);
    QCOMPARE(splitter->count(), 2);
    // The splitter does not hold the children directly. Each pane is a frame around one child, and
    // this is the widget that the splitter sizes and hides.
    QCOMPARE(splitter->widget(0)->objectName(), QStringLiteral("childWidgetFrame"));
    // The window is square, so both orientations have the same length to divide. The data tag in
    // the picture's name gives each table row its own file.
    showAndSave(splitter, QSize(605, 605), QStringLiteral("containers-splitter-%1").arg(QTest::currentDataTag()));
    // "300,300": the two panes share the room equally.
    const QList<int> sizes = splitter->sizes();
    // What remains of 605 after the handle may be odd, so one pane can be a pixel larger.
    QVERIFY(qAbs(sizes.at(0) - sizes.at(1)) <= 1);
    // No sizes were given in the template, so "300,300" is the component's default text.
    QCOMPARE(qobject_cast<BaseSplitter *>(form)->getSizes(), QStringLiteral("300,300"));
    objectGuiHelper->deleteObject(form);
}

void TestContainerTabs::splitterSizesTextIsParsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("stray commas") << ",200,,100," << QList<int>({200, 100});
    // Text that is not a number counts as 0 and keeps its place, so 150 still belongs to the
    // second pane. Empty parts, as in the row above, are dropped and the following sizes move up.
    QTest::newRow("not a number") << "x,150" << QList<int>({0, 150});
    QTest::newRow("empty") << "" << QList<int>();
}

void TestContainerTabs::splitterSizesTextIsParsed()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    // parseSizes is static, so no form is needed here.
    QCOMPARE(BaseSplitter::parseSizes(text), sizes);
}

// Saves the state of a vertical splitter and restores it into a horizontal one. Both are shown at
// 300 by 405; with different window sizes the restored pane sizes could not be expected to match.
void TestContainerTabs::splitterStateIsKeptAndRestored()
{
    ObjectWidget *first = buildForm(QString::fromLatin1(splitterBody).arg(prop("orientation", "Vertical")));
    auto *source = qobject_cast<BaseSplitter *>(first);
    auto *sourceWidget = qobject_cast<QSplitter *>(source->getWidget());
    showAndSave(sourceWidget, QSize(300, 405), QStringLiteral("containers-splitter-source"));
    sourceWidget->setSizes({100, 300});
    // The sizes are read back instead of assuming 100 and 300, because QSplitter fits the
    // requested sizes to the room it has.
    const QList<int> kept = sourceWidget->sizes();
    const QString state = source->saveState();
    QVERIFY(!state.isEmpty());
    // The sizes text stays as stored, whatever the panes show.
    QCOMPARE(source->getSizes(), QStringLiteral("300,300"));

    ObjectWidget *second = buildForm(QString::fromLatin1(splitterBody).arg(QString()));
    auto *target = qobject_cast<BaseSplitter *>(second);
    auto *targetWidget = qobject_cast<QSplitter *>(target->getWidget());
    showAndSave(targetWidget, QSize(300, 405), QStringLiteral("containers-splitter-before"));
    const QList<int> before = targetWidget->sizes();
    // Restoring this text must change nothing, neither sizes nor orientation. It comes before the
    // valid state, while the target still has values that differ from the source.
    target->restoreState(QStringLiteral("bm90IGEgc3RhdGU="));
    QCOMPARE(targetWidget->sizes(), before);
    QCOMPARE(targetWidget->orientation(), Qt::Horizontal);
    target->restoreState(state);
    QApplication::processEvents();
    // The state carries the orientation along with the sizes, so the horizontal target turns
    // vertical.
    QCOMPARE(targetWidget->orientation(), Qt::Vertical);
    QCOMPARE(targetWidget->sizes(), kept);
    savePng(targetWidget, QStringLiteral("containers-splitter-restored"));
    objectGuiHelper->deleteObject(first);
    objectGuiHelper->deleteObject(second);
}

void TestContainerTabs::hiddenChildHidesItsPane()
{
    ObjectWidget *form = buildForm(QString::fromLatin1(splitterBody).arg(prop("sizes", "100,200")));
    auto *splitter = qobject_cast<QSplitter *>(form->getWidget());
    showAndSave(splitter, QSize(305, 100), QStringLiteral("containers-splitter-panes"));
    auto *right = child<ObjectWidget>(form, "right");
    // Hiding goes through the component, and its pane frame must follow; otherwise an empty pane
    // would keep its room beside the left one.
    right->setVisible(false);
    QVERIFY(splitter->widget(1)->isHidden());
    right->setVisible(true);
    QApplication::processEvents();
    QVERIFY(!splitter->widget(1)->isHidden());
    const QList<int> sizes = splitter->sizes();
    // The configured proportion comes back: 1 to 2.
    QVERIFY(qAbs(sizes.at(1) - 2 * sizes.at(0)) <= 2);
    objectGuiHelper->deleteObject(form);
}

// A tab-menu entry whose tab change makes a handler refresh the tab widget
// (which builds a new menu) keeps the menu it was picked from until the
// event loop runs: the menu is still handling that pick.
void TestContainerTabs::tabMenuEntryThatRefreshesTheTabsKeepsItsMenu()
{
    ObjectWidget *form = buildForm(
        QStringLiteral("<widget class=\"baseTabWidget\" name=\"tabs\">") + prop("tabsNames", "Общие,Адрес")
        + label("one", "Первая страница") + label("two", "Вторая") + QStringLiteral("</widget>"));
    auto *tabs = qobject_cast<BaseTabWidget *>(form);
    showAndSave(tabs->getTabWidget(), QSize(500, 200), QStringLiteral("containers-tabs-menu-refresh"));
    QPointer<QMenu> menu = tabs->getTabMenu();
    bool outlived = false;
    // The refresh happens inside the signal, so it replaces the menu whose click is still being
    // handled. The old menu must be alive right after it; unlike a handler that closes the form,
    // this one leaves the tab widget in use.
    connect(tabs, &BaseTabWidget::currentTabChanged, this, [&] {
        tabs->refreshWidget();
        outlived = !menu.isNull();
    });
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu.data()));
    QTest::mouseClick(menu.data(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().at(1)).center());
    QVERIFY(outlived);
    QCOMPARE(tabs->getCurrentIndex(), 1);
    // Now the old menu may go. The checks below make sure that the component has the new one, with
    // one entry for each of the two tabs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!menu);
    QVERIFY(tabs->getTabMenu());
    QCOMPARE(tabs->getTabMenu()->actions().size(), 2);
    objectGuiHelper->deleteObject(form);
}

QTEST_MAIN(TestContainerTabs)
#include "tst_containertabs.moc"
