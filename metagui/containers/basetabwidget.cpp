/*
 * Shows child objects as tabs of a QTabWidget with a custom-painted tab bar and lets a child
 * create its content when its tab becomes current. Names, tooltips and icons are lists matched to
 * the tabs by index; refreshWidget writes the names to the tabs, applies the hidden captions and
 * rebuilds the drop-down menu. A tab change needs the consent of prepareForTabChange. The menu and
 * setCurrentTab ask before they switch, while a click on the bar is undone afterwards through
 * changeRefused, set in onTabBarClicked and consumed in onCurrentChanged. previousIndex is the
 * last accepted tab.
 */
#include "containers/basetabwidget.h"

#include "containers/containers_p.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

using namespace zvcontainers;

// ---- auto-width tab bar --------------------------------------------------------------------------

AutoWidthTabBar::AutoWidthTabBar(QWidget *parent) : QTabBar(parent)
{
    // Collected before the bar's own arrows are created: findChildren searches the whole subtree,
    // so afterwards it would find four buttons and the check for exactly two below would fail.
    const QList<QToolButton *> builtIn = findChildren<QToolButton *>();
    backgroundFrame = new QFrame(this);
    backgroundFrame->setObjectName(QStringLiteral("backgroundFrame"));
    // The width is the sum of two arrows of 14 and the spacing of 2.
    backgroundFrame->setFixedSize(30, 41);
    auto *layout = new QHBoxLayout(backgroundFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    leftArrow = new QToolButton(backgroundFrame);
    leftArrow->setObjectName(QStringLiteral("leftArrow"));
    leftArrow->setArrowType(Qt::LeftArrow);
    leftArrow->setFixedSize(14, 41);
    rightArrow = new QToolButton(backgroundFrame);
    rightArrow->setObjectName(QStringLiteral("rightArrow"));
    rightArrow->setArrowType(Qt::RightArrow);
    rightArrow->setFixedSize(14, 41);
    layout->addStretch(1);
    layout->addWidget(leftArrow);
    layout->addWidget(rightArrow);
    backgroundFrame->hide();
    if (builtIn.size() == 2) {
        // A signal connected to a signal: a click on the new arrow makes the built-in button emit
        // clicked, so QTabBar's own handler does the scrolling.
        connect(leftArrow, &QToolButton::clicked, builtIn.at(0), &QToolButton::clicked);
        connect(rightArrow, &QToolButton::clicked, builtIn.at(1), &QToolButton::clicked);
        // eventFilter tells the two built-in buttons apart by these names, so they must match the
        // ones compared there.
        builtIn.at(0)->setObjectName(QStringLiteral("leftArrowOld"));
        builtIn.at(1)->setObjectName(QStringLiteral("rightArrowOld"));
        // Installed last, when leftArrow and rightArrow already exist, because eventFilter uses
        // them without a null check.
        builtIn.at(0)->installEventFilter(this);
        builtIn.at(1)->installEventFilter(this);
    }
    setFocusPolicy(Qt::StrongFocus);
}

bool AutoWidthTabBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    // QTabBar disables a built-in arrow when there is nothing more to scroll to on that side.
    // EnabledChange arrives after the state has changed, so isEnabled() already gives the new
    // value to copy to the visible arrow.
    if (button && event->type() == QEvent::EnabledChange) {
        if (button->objectName() == QLatin1String("leftArrowOld"))
            leftArrow->setEnabled(button->isEnabled());
        else if (button->objectName() == QLatin1String("rightArrowOld"))
            rightArrow->setEnabled(button->isEnabled());
    }
    // The event is passed on, not swallowed, so the built-in button still handles it.
    return QObject::eventFilter(watched, event);
}

void AutoWidthTabBar::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    if (backgroundFrame->isVisible())
        backgroundFrame->move(width() - backgroundFrame->width() - 1, 0);
}

QSize AutoWidthTabBar::tabSizeHint(int index) const
{
    // A disabled tab stands for a hidden one: refreshWidget disables the hidden captions, this
    // gives them no room and paintEvent skips them. The three places must agree.
    if (!isTabEnabled(index))
        return QSize(0, 0);
    const QStringList lines = tabText(index).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Room for the widest line plus 30, and for all lines plus 15. Two lines of 60 and 80 pixels
    // in a font 16 high give 110 by 47; an empty caption still gets 30 by 15.
    return QSize(widest + 30, lines.size() * metrics.height() + 15);
}

void AutoWidthTabBar::paintEvent(QPaintEvent *event)
{
    const QTabBar::Shape barShape = shape();
    const bool vertical = barShape == RoundedWest || barShape == RoundedEast || barShape == TriangularWest
                          || barShape == TriangularEast;
    const bool north = barShape == RoundedNorth || barShape == TriangularNorth;
    // Bars below the pages are left to QTabBar; only side and top bars are painted by hand.
    if (!vertical && !north) {
        QTabBar::paintEvent(event);
    } else {
        QStylePainter shapes(this);
        QPainter texts(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabEnabled(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            const QString text = option.text;
            const QIcon icon = option.icon;
            // With text and icon taken out, the style draws just the tab shape. They are drawn
            // separately below, which keeps the captions of side tabs horizontal where a style
            // would normally rotate them.
            option.text.clear();
            option.icon = QIcon();
            shapes.drawControl(QStyle::CE_TabBarTab, option);
            QRect rect = option.rect;
            if (vertical) {
                // Leaves 8 pixels free at both ends of a side tab; the icon then goes to the top
                // and the text to the bottom.
                rect.adjust(0, 8, 0, -8);
                texts.drawText(rect, Qt::AlignHCenter | Qt::AlignBottom, text);
                if (!icon.isNull())
                    icon.paint(&texts, QRect(0, rect.top(), option.iconSize.width(), option.iconSize.height()),
                               Qt::AlignHCenter | Qt::AlignTop, QIcon::Normal, QIcon::Off);
            } else {
                if (!icon.isNull()) {
                    const int iconWidth = option.iconSize.width();
                    icon.paint(&texts, QRect(rect.left() + 3, rect.top(), iconWidth + 6, rect.height()),
                               Qt::AlignCenter, QIcon::Normal, QIcon::Off);
                    // Moves the left edge past the icon so the text is centred in what remains:
                    // with an icon 16 wide the text area starts 23 pixels in.
                    rect.setLeft(rect.left() + iconWidth + 7);
                }
                texts.drawText(rect, Qt::AlignCenter, text);
            }
        }
    }
    // Decides on each repaint whether the arrows are needed, so changed captions and tab counts
    // are picked up too. Five tabs with a minimum of 100 need 500, so in a bar 400 wide the arrows
    // appear; side bars compare heights instead.
    int needed = 0;
    for (int i = 0; i < count(); ++i) {
        const QSize size = minimumTabSizeHint(i);
        needed += vertical ? size.height() : size.width();
    }
    const int available = vertical ? height() : width();
    backgroundFrame->setVisible(usesScrollButtons() && count() > 0 && needed > available);
    if (backgroundFrame->isVisible())
        backgroundFrame->move(width() - backgroundFrame->width() - 1, 0);
}

// ---- tab widget ----------------------------------------------------------------------------------

BaseTabWidget::BaseTabWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTabWidget"));
    tabWidget = new TabWidget();
    // QTabWidget requires its bar to be replaced before the first tab is added. Its setTabBar is
    // protected, which is why a TabWidget is created and not a plain QTabWidget.
    tabWidget->setTabBar(new AutoWidthTabBar());
    tabWidget->setObjectName(QStringLiteral("baseTabWidget"));
    // No tab has been accepted yet; -1 equals no real index, so the first currentChanged is not
    // taken for a repeat.
    previousIndex = -1;
    changeRefused = false;
    connect(tabWidget.data(), &QTabWidget::currentChanged, this, &BaseTabWidget::onCurrentChanged);
    connect(tabWidget.data(), &QTabWidget::tabBarClicked, this, &BaseTabWidget::onTabBarClicked);
    // Set before setProperties, which may replace it with the value of the property.
    maxCaptionWidth = 250;
    BaseTabWidget::setProperties(properties);
    // Being a child of the tab widget, the button is deleted along with it.
    showTabsButton = new QToolButton(tabWidget);
    if (styleHelper)
        styleHelper->setObjectIcon(showTabsButton, QStringLiteral("menu/toggle-off"));
    connect(showTabsButton.data(), &QToolButton::clicked, this, &BaseTabWidget::showTabsButtonClicked);
}

BaseTabWidget::~BaseTabWidget()
{
    BaseTabWidget::destructWidget();
    // The form may be closed from a pick of this menu (a tab change's
    // handler): the menu goes once that pick is over.
    if (tabMenu)
        tabMenu->deleteLater();
}

QTabWidget::TabPosition BaseTabWidget::getTabPosition(const QString &key)
{
    const QMetaEnum positions = QMetaEnum::fromType<QTabWidget::TabPosition>();
    bool ok = false;
    // The key is the enum's own name, such as "West"; an unknown key leaves ok false and gives
    // North.
    const int value = positions.keyToValue(key.toLatin1().constData(), &ok);
    return ok ? static_cast<QTabWidget::TabPosition>(value) : QTabWidget::North;
}

QString BaseTabWidget::getTabPositionString(int position)
{
    // valueToKey returns null for a number that is not in the enum.
    const char *key = QMetaEnum::fromType<QTabWidget::TabPosition>().valueToKey(position);
    return key ? QString::fromLatin1(key) : QStringLiteral("Out of range");
}

QString BaseTabWidget::getObjectClassAlias() const
{
    return codecText("ВиджетВкладок");
}

void BaseTabWidget::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    // A list is replaced only if its property exists; otherwise it keeps its present content. The
    // text format depends on whether systemUtils is there, and getProperties makes the same choice
    // when it writes the lists back.
    const auto listOf = [this](const char *name, QStringList *target) {
        if (const auto property = widgetProperty(QLatin1String(name)))
            *target = systemUtils ? systemUtils->stringListFromStr(property->value.toString())
                                  : property->value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    listOf("tabsNames", &tabsNames);
    listOf("hiddenTabs", &hiddenTabs);
    listOf("tabsToolTips", &toolTips);
    listOf("tabsIconFileNames", &iconNames);
    if (const auto property = widgetProperty(QStringLiteral("maxCaptionWidth")))
        maxCaptionWidth = property->value.toInt();
}

ObjectPropertyList BaseTabWidget::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    const auto text = [](const QStringList &values) {
        return systemUtils ? systemUtils->stringListToStr(values) : values.join(QLatin1Char(','));
    };
    addValueProperty(this, list, "tabsNames", text(tabsNames), "Имена вкладок", QString(), group, "stringlist");
    addValueProperty(this, list, "hiddenTabs", text(hiddenTabs), "Скрытые вкладки", QString(), group, "stringlist");
    addValueProperty(this, list, "tabsToolTips", text(toolTips), "Имена всплывающих подсказок", QString(), group,
                     "stringlist");
    addValueProperty(this, list, "tabsIconFileNames", text(iconNames), "Имена иконок", QString(), group,
                     "stringlist");
    addValueProperty(this, list, "maxCaptionWidth", maxCaptionWidth, "Максимальная ширина вкладки", 250, group,
                     "integer");
    addValueProperty(this, list, "tabPosition",
                     getTabPositionString(tabWidget ? tabWidget->tabPosition() : QTabWidget::North),
                     "Расположение вкладок", QStringLiteral("North"), group, "list",
                     {choice("North", "Сверху"), choice("South", "Снизу"), choice("West", "Слева"),
                      choice("East", "Справа")});
    return list;
}

void BaseTabWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (!tabWidget) {
        // Reported even without a widget, so that a refresh ends with the same call on both paths.
        refreshWidgetFinished();
        return;
    }
    if (const auto property = widgetProperty(QStringLiteral("tabPosition")))
        tabWidget->setTabPosition(getTabPosition(property->value.toString()));
    // The old menu may be the one whose entry asked for this refresh.
    if (tabMenu)
        tabMenu->deleteLater();
    // The menu has no parent, so this class must delete it itself, here on replacement and in the
    // destructor.
    tabMenu = new QMenu();
    tabMenu->setObjectName(QStringLiteral("dropDownMenu"));
    for (int i = 0; i < tabWidget->count(); ++i) {
        if (QWidget *page = tabWidget->widget(i)) {
            page->show();
            if (i != tabWidget->currentIndex())
                page->hide();
        }
        if (i < tabsNames.size()) {
            const QString name = tabsNames.at(i);
            // An empty name keeps the caption the tab already has. Splitting that caption again is
            // harmless, as splitCaption first turns its line breaks back into spaces.
            tabWidget->setTabText(i, splitCaption(name.isEmpty() ? tabWidget->tabText(i) : name));
        }
        const QString tabText = tabWidget->tabText(i);
        QAction *action = tabMenu->addAction(tabText);
        // The entry carries its tab index, which tabMenuActionTriggered and showTabsButtonClicked
        // read back; it holds only as long as the tabs keep their order.
        action->setData(i);
        action->setCheckable(true);
        action->setChecked(false);
        action->setVisible(!hiddenTabs.contains(tabText));
        connect(action, &QAction::triggered, this, &BaseTabWidget::tabMenuActionTriggered);
        // Disabling is what hides the tab: AutoWidthTabBar gives a disabled tab no size and does
        // not paint it.
        tabWidget->setTabEnabled(i, !hiddenTabs.contains(tabText));
    }
    const QTabWidget::TabPosition position = tabWidget->tabPosition();
    if (showTabsButton) {
        // With a single tab there is nothing to choose, and the corner button is offered only for
        // bars above or below the pages.
        if (tabWidget->count() >= 2 && (position == QTabWidget::North || position == QTabWidget::South)) {
            tabWidget->setCornerWidget(showTabsButton, Qt::TopLeftCorner);
            showTabsButton->show();
        } else {
            showTabsButton->hide();
        }
    }
    refreshWidgetFinished();
}

QWidget *BaseTabWidget::getWidget() const
{
    return tabWidget.data();
}

QList<QWidget *> BaseTabWidget::getWidgets() const
{
    QList<QWidget *> result = ObjectWidget::getWidgets();
    // This entry is null once the button has been destroyed with the tab widget, so callers have
    // to allow for null in the list.
    result << showTabsButton.data();
    if (tabWidget) {
        for (int i = 0; i < tabWidget->count(); ++i)
            result << tabWidget->widget(i);
    }
    return result;
}

void BaseTabWidget::destructWidget()
{
    ObjectWidget::destructWidget();
    if (tabWidget)
        tabWidget->deleteLater();
    tabWidget = nullptr;
}

bool BaseTabWidget::isCanAddChild() const
{
    return true;
}

void BaseTabWidget::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    if (!childWidget || !tabWidget)
        return;
    const QString untitled = codecText("Без заголовка");
    // The count before adding is the index the new tab will get, so it picks the matching entry of
    // tabsNames.
    const int position = tabWidget->count();
    QString caption = position < tabsNames.size() ? tabsNames.at(position) : untitled;
    if (childObjectWidget) {
        // A frameCaption property of the child wins over the name list and over the untitled text,
        // even when its value is empty.
        if (const auto own = findPropertyAs<ObjectQVariantProperty>(childObjectWidget->getAllProperties(),
                                                                    QStringLiteral("frameCaption")))
            caption = own->value.toString();
    }
    childWidget->setWindowTitle(caption);
    if (childObjectWidget)
        childObjectWidget->setParentWidget(tabWidget);
    // Qt makes the first tab current inside addTab, so onCurrentChanged runs for it before
    // tabObjects has its entry; updateTab then finds no child and returns.
    const int index = tabWidget->addTab(childWidget, splitCaption(caption));
    if (index < toolTips.size() && !toolTips.at(index).isEmpty())
        tabWidget->setTabToolTip(index, toolTips.at(index));
    // Keyed by index, which stays right because tabs are only appended here; inserting or moving a
    // tab would require new keys.
    tabObjects.insert(index, childObjectWidget);
    // The names stay aligned with the tabs: a tab within the list keeps its
    // caption at its own place (appending it again would give later tabs the
    // names of earlier ones at the next refresh).
    if (position < tabsNames.size())
        tabsNames[position] = caption;
    else if (caption != untitled)
        tabsNames.append(caption);
    const QString image = index < iconNames.size() && systemUtils ? systemUtils->getImage(iconNames.at(index))
                                                                   : QString();
    if (!image.isEmpty()) {
        tabWidget->setTabIcon(index, QIcon(image));
    } else {
        // Pads the list so this tab has an entry: index 2 with an empty list gives three blank
        // ones. When an image was found, the index already lies inside the list.
        while (iconNames.size() <= index)
            iconNames.append(QString());
    }
}

int BaseTabWidget::getEmptyTabsCount() const
{
    // Names still waiting for a tab: five names and three tabs give 2. Tabs added without a name
    // are not in the list, so the result can be negative.
    return tabsNames.size() - (tabWidget ? tabWidget->count() : 0);
}

QStringList BaseTabWidget::getTabsNames() const
{
    return tabsNames;
}

QStringList BaseTabWidget::getTabIconFileNames() const
{
    return iconNames;
}

void BaseTabWidget::setTabIconFileNames(QStringList &fileNameList)
{
    iconNames = fileNameList;
    refreshWidget();
}

void BaseTabWidget::setIconForTab(int tabIndex, const QString &fileName)
{
    // Also catches the overload by name, where indexOf returns -1 for an unknown tab.
    if (tabIndex < 0 || !tabWidget)
        return;
    if (fileName.isEmpty())
        tabWidget->setTabIcon(tabIndex, QIcon());
    else
        tabWidget->setTabIcon(tabIndex, QIcon(systemUtils ? systemUtils->getIcon(fileName) : QString()));
    // An index beyond the list pads it, as adding a tab does.
    while (iconNames.size() <= tabIndex)
        iconNames.append(QString());
    iconNames[tabIndex] = fileName;
}

void BaseTabWidget::setIconForTab(const QString &tabName, const QString &fileName)
{
    setIconForTab(tabsNames.indexOf(tabName), fileName);
}

QString BaseTabWidget::getTabObjectNameByTabName(const QString &tabName) const
{
    // An unknown name becomes index -1, which has no entry in tabObjects and so gives an empty
    // result.
    return getTabObjectNameByTabIndex(tabsNames.indexOf(tabName));
}

QString BaseTabWidget::getTabObjectClassByTabName(const QString &tabName) const
{
    return getTabObjectClassByTabIndex(tabsNames.indexOf(tabName));
}

int BaseTabWidget::getTabsCount() const
{
    // Counts the names, which can differ from the number of tabs that exist.
    return tabsNames.size();
}

QString BaseTabWidget::getTabObjectNameByTabIndex(int tabIndex) const
{
    const QPointer<ObjectWidget> object = tabObjects.value(tabIndex);
    return object ? object->getObjectName() : QString();
}

QString BaseTabWidget::getTabObjectClassByTabIndex(int tabIndex) const
{
    const QPointer<ObjectWidget> object = tabObjects.value(tabIndex);
    return object ? object->getObjectClass() : QString();
}

bool BaseTabWidget::prepareForTabChange()
{
    bool ok = true;
    if (isCommitAllChangesEnabled())
        emit commitAllChanges(&ok);
    return ok;
}

void BaseTabWidget::onTabBarClicked(int index)
{
    if (index == previousIndex || !tabWidget)
        return;
    // QTabBar emits this signal before it switches and cannot be stopped from here. The refusal is
    // therefore only noted, and painting is frozen so the short visit to the new tab is not seen.
    if (!prepareForTabChange()) {
        tabWidget->setUpdatesEnabled(false);
        changeRefused = true;
    }
}

void BaseTabWidget::onCurrentChanged(int index)
{
    // Besides repeats, this ends the nested call that setCurrentIndex(previousIndex) causes below.
    if (index == previousIndex || !tabWidget)
        return;
    // A hidden tab that becomes current is neither loaded nor remembered as accepted.
    if (hiddenTabs.contains(tabWidget->tabText(index)))
        return;
    if (changeRefused) {
        // With tab 1 accepted and a refused click on tab 3, Qt switches to 3 and this goes back to
        // 1; the nested signal for 1 returns at the first check, then the flag is cleared and
        // painting resumes.
        tabWidget->setCurrentIndex(previousIndex);
        changeRefused = false;
        tabWidget->setUpdatesEnabled(true);
        return;
    }
    // Stored before updateTab runs, so code called from there already sees the new tab as
    // accepted.
    previousIndex = index;
    updateTab(index);
}

QString BaseTabWidget::splitCaption(const QString &_caption)
{
    // simplified() turns line breaks and repeated blanks into single spaces, so only the breaks
    // chosen below remain.
    const QStringList words = _caption.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || !tabWidget)
        return _caption;
    const QFontMetrics metrics(tabWidget->font());
    QString result = words.first();
    int width = metrics.horizontalAdvance(words.first());
    for (int i = 1; i < words.size(); ++i) {
        const int wordWidth = metrics.horizontalAdvance(words.at(i));
        // With a limit of 250 and three words of 100 each, the second fits (200) and the third
        // does not (300), so it goes to a new line. A single word wider than the limit is never
        // cut.
        if (width + wordWidth < maxCaptionWidth) {
            result += QLatin1Char(' ') + words.at(i);
            width += wordWidth;
        } else {
            result += QLatin1Char('\n') + words.at(i);
            width = 0;
        }
    }
    return result;
}

void BaseTabWidget::tabMenuActionTriggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !tabWidget)
        return;
    const int index = action->data().toInt();
    if (index == previousIndex)
        return;
    // Consent is asked before the switch, so changeRefused plays no part on this path.
    if (prepareForTabChange())
        tabWidget->setCurrentIndex(index);
}

void BaseTabWidget::showTabsButtonClicked()
{
    if (!tabMenu || !tabWidget || !showTabsButton)
        return;
    for (QAction *action : tabMenu->actions())
        action->setChecked(action->data().toInt() == tabWidget->currentIndex());
    // exec blocks until the menu closes, and the chosen entry may have closed the form by then, so
    // nothing of this object is touched after it. The button's geometry is relative to the tab
    // widget, hence the mapping through it.
    tabMenu->exec(tabWidget->mapToGlobal(showTabsButton->geometry().bottomLeft()));
}

void BaseTabWidget::setTabText(const QString &text)
{
    auto *object = qobject_cast<ObjectBase *>(sender());
    if (!object || !tabWidget)
        return;
    for (auto it = tabObjects.constBegin(); it != tabObjects.constEnd(); ++it) {
        ObjectWidget *child = it.value();
        // Looks for the tab whose child contains the sender among all its descendants; a sender
        // outside every tab changes nothing.
        if (!child || !child->getAllChildObjects().contains(ObjectBasePointer(object)))
            continue;
        // A child with a frameCaption of its own keeps that caption; the search ends at this tab
        // either way.
        if (!findPropertyAs<ObjectQVariantProperty>(child->getAllProperties(), QStringLiteral("frameCaption")))
            tabWidget->setTabText(it.key(), splitCaption(text));
        return;
    }
}

void BaseTabWidget::setTabText(QWidget *widget, const QString &text)
{
    if (!tabWidget)
        return;
    // indexOf gives -1 for a widget that is not a page. Only the visible caption changes, so a
    // later refreshWidget writes the name from tabsNames again if there is one.
    const int index = tabWidget->indexOf(widget);
    if (index >= 0)
        tabWidget->setTabText(index, splitCaption(text));
}

bool BaseTabWidget::checkTabVisability(const QString &tabName) const
{
    return !hiddenTabs.contains(tabName);
}

void BaseTabWidget::setTabVisability(const QString &tabName, bool visible)
{
    if (visible) {
        const bool wasHidden = hiddenTabs.contains(tabName);
        hiddenTabs.removeAll(tabName);
        // Refreshes only if the name really was hidden, since a refresh also rebuilds the menu.
        if (wasHidden)
            refreshWidget();
    } else if (!hiddenTabs.contains(tabName)) {
        hiddenTabs.append(tabName);
    }
}

void BaseTabWidget::setTabVisabilityByIndex(int tabIndex, bool visible)
{
    if (tabIndex >= 0 && tabIndex < tabsNames.size()) {
        setTabVisability(tabsNames.at(tabIndex), visible);
        return;
    }
    const QString name = QString::number(tabIndex);
    if (visible)
        hiddenTabs.removeAll(name);
    else if (!hiddenTabs.contains(name))
        hiddenTabs.append(name);
}

void BaseTabWidget::updateTab(int tabIndex)
{
    if (tabIndex < 0 || !tabWidget || !tabWidget->widget(tabIndex))
        return;
    const QPointer<ObjectWidget> child = tabObjects.value(tabIndex);
    if (!child)
        return;
    // Creating the objects may destroy the child itself; the QPointer then reads null, so it is
    // tested again here and before setFocus.
    if (child->checkAndCreateChildObjects(false) && child) {
        // Handlers are connected once the child objects exist and before reloadWidget, so they are
        // in place during the reload.
        child->connectCallHandlers(true);
        child->reloadWidget();
        emit createChildObjectsFinished();
    }
    if (child)
        child->setFocus();
    if (QWidget *page = tabWidget->widget(tabIndex))
        page->updateGeometry();
    emit currentTabChanged();
}

void BaseTabWidget::setCurrentTab(const QString &tabName)
{
    const int index = tabsNames.indexOf(tabName);
    // Unknown names and the tab already accepted are ignored, without asking anyone to commit.
    if (index < 0 || index == previousIndex || !tabWidget)
        return;
    if (prepareForTabChange())
        tabWidget->setCurrentIndex(index);
}

int BaseTabWidget::getCurrentIndex() const
{
    return tabWidget ? tabWidget->currentIndex() : -1;
}

QString BaseTabWidget::getCurrentName() const
{
    if (!tabWidget || tabWidget->currentIndex() < 0)
        return QString();
    // Gives the caption as displayed, with the line breaks of splitCaption, so it can differ from
    // the entry in tabsNames.
    return tabWidget->tabText(tabWidget->currentIndex());
}

ZV_DEFINE_CONTAINER_CREATOR(BaseTabWidgetCreator, "baseTabWidget", "Виджет вкладок",
                            "components/components_base_tab_widget", "Контейнеры", new BaseTabWidget(properties))

namespace {
// Nothing in this file reads the object; it matters only through its construction, which receives
// the function that makes the creator.
const CreatorPlace tabWidgetPlace(false, 4, &makeCreator<BaseTabWidgetCreator>);
}
