// The plain frame, the radio group frame and the tab bar components.
#include "widgets/baseframes.h"

#include "widgets/widgets_p.h"

#include "containers/baselayouts.h"

#include "objecthelper.h"

#include <QEvent>

using namespace zvwidgets;

// ---- common frame ------------------------------------------------------------------------------

BaseCommonFrame::BaseCommonFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseCommonFrame"));
    expandable = false;
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("baseCommonFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The frame is a plain QFrame, so its resizes are seen through an event filter and turned into
    // the resized signal.
    frame->installEventFilter(this);
    ObjectWidget::setProperties(properties);
}

BaseCommonFrame::~BaseCommonFrame()
{
    BaseCommonFrame::destructWidget();
}

bool BaseCommonFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The event is watched, not consumed: it goes on to the base class, whose result is returned.
    // After destructWidget the frame pointer is null, so a resize that arrives before the deferred
    // deletion emits nothing.
    if (event->type() == QEvent::Resize && frame && watched == frame.data())
        emit resized();
    return ObjectWidget::eventFilter(watched, event);
}

QString BaseCommonFrame::getObjectClassAlias() const
{
    return codecText("ОбычныйФрейм");
}

ObjectPropertyList BaseCommonFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    addValueProperty(this, list, "isExpandable", expandable, "Растягиваться на все доступное место", false,
                     getObjectClassAlias(), "bool");
    return list;
}

QWidget *BaseCommonFrame::getWidget() const
{
    return frame.data();
}

void BaseCommonFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (const auto property = widgetProperty(QStringLiteral("isExpandable")))
        expandable = property->value.toBool();
    if (frame)
        frame->setSizePolicy(QSizePolicy::Expanding, expandable ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    refreshWidgetFinished();
}

void BaseCommonFrame::destructWidget()
{
    if (frame)
        frame->deleteLater();
    frame = nullptr;
}

bool BaseCommonFrame::isCanAddChild() const
{
    return true;
}

// ---- radio group -------------------------------------------------------------------------------

BaseRadioGroupFrame::BaseRadioGroupFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseRadioGroupFrame"));
    // The layout must exist before setProperties, which passes the layout properties on to it and
    // skips that step when it is null.
    layout = new BaseBoxLayout(ObjectPropertyList());
    BaseRadioGroupFrame::setProperties(properties);
}

BaseRadioGroupFrame::~BaseRadioGroupFrame()
{
    // This class deletes the layout itself, here or earlier in destructWidget, which leaves null
    // behind; deleting null does nothing.
    delete layout;
    layout = nullptr;
    pairs.clear();
    captions.clear();
}

QList<QRadioButton *> BaseRadioGroupFrame::getButtons() const
{
    // An entry is null when its button has been destroyed, so callers must check for that;
    // positions still match the order in which children were added.
    QList<QRadioButton *> buttons;
    for (const auto &pair : pairs)
        buttons.append(pair.first.data());
    return buttons;
}

ObjectWidget *BaseRadioGroupFrame::getCurrentObjectWidget()
{
    // Null has three causes: no button is checked, the checked child was added without an
    // ObjectWidget, or that object has since been destroyed.
    for (const auto &pair : qAsConst(pairs))
        if (pair.first && pair.first->isChecked())
            return pair.second.data();
    return nullptr;
}

QString BaseRadioGroupFrame::getCurrentElementName()
{
    for (const auto &pair : qAsConst(pairs))
        if (pair.first && pair.first->isChecked())
            return pair.first->text();
    return QString();
}

QString BaseRadioGroupFrame::getCurrentObjectWidgetName()
{
    ObjectWidget *current = getCurrentObjectWidget();
    return current ? current->getObjectName() : QString();
}

void BaseRadioGroupFrame::setCurrentObjectWidgetByName(QString name)
{
    // The name is compared with the button text, the value getCurrentElementName returns. Qt does
    // not let setChecked(false) clear the checked one of several auto-exclusive buttons, so a name
    // that matches nothing leaves the choice as it was.
    for (const auto &pair : qAsConst(pairs))
        if (pair.first)
            pair.first->setChecked(pair.first->text() == name);
}

QString BaseRadioGroupFrame::getObjectClassAlias() const
{
    return codecText("ФреймРадиогрупп");
}

void BaseRadioGroupFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    if (const auto property = widgetProperty(QStringLiteral("frameNames"))) {
        const QString names = property->value.toString();
        // Empty parts are dropped, so "A,,B" gives two captions and B belongs to the second child.
        // An empty value leaves the earlier captions in place.
        if (!names.isEmpty())
            captions = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    if (const auto property = valueProperty(properties, QStringLiteral("openInTemplateEditor"), QString()))
        openInTemplateEditor = property->value.toBool();
    if (layout)
        layout->setLayoutProperties(_properties);
}

ObjectPropertyList BaseRadioGroupFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    // Joining with commas mirrors the split in setProperties, so the list survives a round trip;
    // captions taken from a child's frameCaption aren't part of it.
    addValueProperty(this, list, "frameNames", captions.join(QLatin1Char(',')), "Имена вкладок", QString(),
                     getObjectClassAlias(), "stringlist");
    if (layout)
        layout->addLayoutProperties(list);
    return list;
}

void BaseRadioGroupFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // No button has been toggled here; passing true forces a full pass that brings captions and
    // enabled states up to date, and it also emits dataChanged and currentItemChanged.
    onCurrentItemChange(true);
    if (layout)
        layout->refreshWidget();
    refreshWidgetFinished();
}

QWidget *BaseRadioGroupFrame::getWidget() const
{
    return layout ? layout->getWidget() : nullptr;
}

QList<QWidget *> BaseRadioGroupFrame::getWidgets() const
{
    QList<QWidget *> widgets = ObjectWidget::getWidgets();
    // A child added without an ObjectWidget, or whose object is gone, isn't listed.
    for (const auto &pair : pairs)
        if (pair.second && pair.second->getWidget())
            widgets.append(pair.second->getWidget());
    return widgets;
}

void BaseRadioGroupFrame::destructWidget()
{
    // Unlike the frame and the tab bar, the layout is deleted at once. The pairs stay, but their
    // guarded pointers turn null as the objects behind them are destroyed.
    delete layout;
    layout = nullptr;
}

// Puts a radio button and then the child into the layout, so every child takes two slots: even for
// the button, odd for the child. onCurrentItemChange relies on this pairing.
void BaseRadioGroupFrame::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    // A script may hand over nothing, and the layout may be gone.
    if (!layout || !childWidget)
        return;
    // Counted before adding: with four items in the layout, two children are there and the new one
    // takes captions.at(2).
    const int position = layout->itemsCount() / 2;
    QString caption = position < captions.size() ? captions.at(position) : codecText("Без заголовка");
    // The child's own frameCaption wins over the list here, but a later pass of
    // onCurrentItemChange writes the list caption again if the list reaches this position.
    if (childObjectWidget) {
        const ObjectPropertyPointer property = objectHelper
            ? objectHelper->findProperty(childObjectWidget->getAllProperties(), QStringLiteral("frameCaption"))
            : ObjectProperty::findInList(childObjectWidget->getAllProperties(), QStringLiteral("frameCaption"));
        if (const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property))
            caption = value->value.toString();
    }
    auto *button = new QRadioButton(caption, layout->getWidget());
    // The first button starts checked. This is set before the connection below, so it doesn't
    // trigger onCurrentItemChange while its child is still missing from the layout.
    button->setChecked(layout->itemsCount() == 0);
    connect(button, &QRadioButton::toggled, this, [this](bool state) { onCurrentItemChange(state); });
    layout->addChildWidget(button, nullptr);
    // Outside the template editor a child starts disabled, the first one included; the pass made
    // by refreshWidget or the next toggle enables the child of the checked button.
    childWidget->setEnabled(openInTemplateEditor);
    layout->addChildWidget(childWidget, childObjectWidget);
    pairs.append(qMakePair(QPointer<QRadioButton>(button), QPointer<ObjectWidget>(childObjectWidget)));
}

bool BaseRadioGroupFrame::isCanAddChild() const
{
    return true;
}

void BaseRadioGroupFrame::onCurrentItemChange(bool state)
{
    // A switch makes two toggled signals, one from the button turned off and one from the button
    // turned on. The first is ignored here, so listeners hear of one change.
    if (!state || !layout)
        return;
    const int count = layout->itemsCount();
    // With four items, i is 0 and 2: buttons at 0 and 2, children at 1 and 3, captions 0 and 1.
    for (int i = 0; i < count; i += 2) {
        auto *button = qobject_cast<QRadioButton *>(layout->widgetAt(i));
        if (!button)
            continue;
        // Positions beyond the list keep the caption they got when added.
        if (i / 2 < captions.size())
            button->setText(captions.at(i / 2));
        // With openInTemplateEditor set, the enabled states aren't touched, so children stay as
        // addChildWidget left them.
        if (!openInTemplateEditor)
            if (QWidget *child = layout->widgetAt(i + 1))
                child->setEnabled(button->isChecked());
    }
    emit dataChanged(true);
    emit currentItemChanged();
}

// ---- tab bar -----------------------------------------------------------------------------------

BaseTabBar::BaseTabBar(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTabBar"));
    tabBar = new QTabBar();
    tabBar->setObjectName(QStringLiteral("baseTabBar"));
    tabBar->setElideMode(Qt::ElideRight);
    tabBar->setAutoHide(false);
    tabBar->setExpanding(false);
    tabBar->setMovable(false);
    tabBar->setTabsClosable(false);
    tabBar->setUsesScrollButtons(true);
    // The fields must match the values just given to the bar, since the getters and getProperties
    // answer from them, not from the bar.
    autoHide = expanding = movable = closable = false;
    usesScrollButtons = true;
    connect(tabBar.data(), &QTabBar::currentChanged, this, &BaseTabBar::currentTabChanged);
    connect(tabBar.data(), &QTabBar::tabBarClicked, this, &BaseTabBar::tabClicked);
    connect(tabBar.data(), &QTabBar::tabBarDoubleClicked, this, &BaseTabBar::tabDoubleClicked);
    connect(tabBar.data(), &QTabBar::tabCloseRequested, this, &BaseTabBar::tabCloseRequested);
    connect(tabBar.data(), &QTabBar::tabMoved, this, &BaseTabBar::tabMoved);
    ObjectWidget::setProperties(properties);
}

BaseTabBar::~BaseTabBar()
{
    BaseTabBar::destructWidget();
}

bool BaseTabBar::isAutoHide()
{
    return autoHide;
}

void BaseTabBar::setAutoHide(bool _autoHide)
{
    // The field is set even without a bar, so the getter and getProperties still answer with the
    // last value. The other flag setters below follow the same pattern.
    if (tabBar)
        tabBar->setAutoHide(_autoHide);
    autoHide = _autoHide;
}

bool BaseTabBar::isExpanding()
{
    return expanding;
}

void BaseTabBar::setExpanding(bool _expanding)
{
    if (tabBar)
        tabBar->setExpanding(_expanding);
    expanding = _expanding;
}

bool BaseTabBar::isMovable()
{
    return movable;
}

void BaseTabBar::setMovable(bool _movable)
{
    if (tabBar)
        tabBar->setMovable(_movable);
    movable = _movable;
}

bool BaseTabBar::isClosable()
{
    return closable;
}

void BaseTabBar::setClosable(bool _closable)
{
    if (tabBar)
        tabBar->setTabsClosable(_closable);
    closable = _closable;
}

bool BaseTabBar::isUsesScrollButtons()
{
    return usesScrollButtons;
}

void BaseTabBar::setUsesScrollButtons(bool _usesScrollButtons)
{
    if (tabBar)
        tabBar->setUsesScrollButtons(_usesScrollButtons);
    usesScrollButtons = _usesScrollButtons;
}

void BaseTabBar::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
}

QString BaseTabBar::getObjectClassAlias() const
{
    return codecText("ПанельВкладок");
}

ObjectPropertyList BaseTabBar::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "autoHide", autoHide, "Скрывать когда меньше двух вкладок", false, group, "bool");
    addValueProperty(this, list, "expanding", expanding, "Растягивать вкладки по ширине виджета", false, group,
                     "bool");
    addValueProperty(this, list, "movable", movable, "Можно перемещать вкладки", false, group, "bool");
    addValueProperty(this, list, "closable", closable, "Можно удалять вкладки", false, group, "bool");
    addValueProperty(this, list, "usesScrollButtons", usesScrollButtons, "Использовать кнопки скролла", true, group,
                     "bool");
    return list;
}

QWidget *BaseTabBar::getWidget() const
{
    return tabBar.data();
}

void BaseTabBar::refreshWidget()
{
    // Going through the setters keeps bar and field in step; a missing property leaves its flag
    // unchanged.
    ObjectWidget::refreshWidget();
    if (const auto property = widgetProperty(QStringLiteral("autoHide")))
        setAutoHide(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("expanding")))
        setExpanding(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("movable")))
        setMovable(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("closable")))
        setClosable(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("usesScrollButtons")))
        setUsesScrollButtons(property->value.toBool());
    refreshWidgetFinished();
}

void BaseTabBar::destructWidget()
{
    if (tabBar)
        tabBar->deleteLater();
    tabBar = nullptr;
}

// Without a tab bar (after destructWidget) the tab operations do nothing and
// answer as an empty bar.
int BaseTabBar::addTab(QString text)
{
    return tabBar ? tabBar->addTab(text) : -1;
}

int BaseTabBar::count()
{
    return tabBar ? tabBar->count() : 0;
}

int BaseTabBar::currentIndex()
{
    return tabBar ? tabBar->currentIndex() : -1;
}

int BaseTabBar::insertTab(int index, QString text)
{
    // QTabBar appends the tab when the index is out of range, so the returned index can differ
    // from the one asked for.
    return tabBar ? tabBar->insertTab(index, text) : -1;
}

void BaseTabBar::moveTab(int from, int to)
{
    if (tabBar)
        tabBar->moveTab(from, to);
}

void BaseTabBar::removeTab(int index)
{
    if (!tabBar)
        return;
    // The bar announces the new current tab from inside its removal and
    // then goes on with the removed tab's entry: a handler of
    // currentTabChanged that removed a tab there freed that entry under it.
    // Such a removal is done once the running one is over, in the order
    // asked.
    if (removingTab) {
        // The index is stored as given and applied to the bar as it stands at that later time: two
        // waiting requests for 0 remove the first tab and then the one that took its place.
        pendingRemovals.append(index);
        return;
    }
    // The flag must be up before the bar is touched, since the handlers run inside the call.
    removingTab = true;
    tabBar->removeTab(index);
    // The flag is still set, so removals asked by handlers during this loop join the same queue.
    // The pointer is tested each round because a handler may call destructWidget.
    while (!pendingRemovals.isEmpty() && tabBar)
        tabBar->removeTab(pendingRemovals.takeFirst());
    pendingRemovals.clear();
    removingTab = false;
}

QVariant BaseTabBar::getCurrentTabData()
{
    return tabBar && tabBar->currentIndex() >= 0 ? tabBar->tabData(tabBar->currentIndex()) : QVariant();
}

QString BaseTabBar::getCurrentTabText()
{
    return tabBar && tabBar->currentIndex() >= 0 ? tabBar->tabText(tabBar->currentIndex()) : QString();
}

int BaseTabBar::getCurrentTabIndex()
{
    return currentIndex();
}

void BaseTabBar::setCurrentIndex(int index)
{
    if (tabBar)
        tabBar->setCurrentIndex(index);
}

void BaseTabBar::setTabData(int index, QVariant data)
{
    // QTabBar ignores an index that has no tab, here and in the text and tool tip setters.
    if (tabBar)
        tabBar->setTabData(index, data);
}

void BaseTabBar::setTabText(int index, QString text)
{
    if (tabBar)
        tabBar->setTabText(index, text);
}

void BaseTabBar::setTabToolTip(int index, QString text)
{
    if (tabBar)
        tabBar->setTabToolTip(index, text);
}

QVariant BaseTabBar::tabData(int index)
{
    return tabBar ? tabBar->tabData(index) : QVariant();
}

QString BaseTabBar::tabText(int index)
{
    return tabBar ? tabBar->tabText(index) : QString();
}

QString BaseTabBar::tabToolTip(int index)
{
    return tabBar ? tabBar->tabToolTip(index) : QString();
}

// ---- creators ----------------------------------------------------------------------------------

ZV_DEFINE_CONTAINER_CREATOR(BaseCommonFrameCreator, "baseCommonFrame", "Обычный фрейм",
                            "components/components_base_common_frame", "Контейнеры", new BaseCommonFrame(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseRadioGroupFrameCreator, "baseRadioGroupFrame", "Фрейм с радиогруппами",
                            "components/components_base_radio_group_frame", "Контейнеры",
                            new BaseRadioGroupFrame(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseTabBarCreator, "baseTabBar", "Панель вкладок", "components/components_base_tab_widget",
                            nullptr, new BaseTabBar(properties))

namespace {
const CreatorPlace radioGroupPlace(true, 5, &makeCreator<BaseRadioGroupFrameCreator>);
const CreatorPlace commonFramePlace(false, 3, &makeCreator<BaseCommonFrameCreator>);
const CreatorPlace tabBarPlace(false, 14, &makeCreator<BaseTabBarCreator>);
} // namespace
