/*
 * Declares a form component that shows its children's widgets as pages of a tab widget, with the
 * tab bar and tab widget classes that go with it. The component keeps its Qt widgets in QPointers,
 * so one that Qt has already destroyed reads as null instead of dangling. Tabs can be addressed by
 * index or by name, and the class offers lookups from either to the object shown on the page. A
 * tab change can be refused through prepareForTabChange().
 */
#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// The tab bar of the tab widget component: tabs sized from the lines of
// their captions, no room for disabled (hidden) tabs, and two arrow buttons
// of its own at the right end, shown only while the tabs do not fit.
class ZVMETAGUI_EXPORT AutoWidthTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit AutoWidthTabBar(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
    QFrame *getBackgroundFrame() const { return backgroundFrame; }
    QToolButton *getLeftArrow() const { return leftArrow; }
    QToolButton *getRightArrow() const { return rightArrow; }
    // Qt calls this for each tab whenever it lays out the bar, so it has to stay cheap and free of
    // side effects.
    QSize tabSizeHint(int index) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *backgroundFrame = nullptr;
    QToolButton *leftArrow = nullptr;
    QToolButton *rightArrow = nullptr;
};

// QTabWidget keeps setTabBar() protected; the using declaration makes it public so that a custom
// bar can be installed from outside. Qt requires the bar to be set before the first tab is added.
class ZVMETAGUI_EXPORT TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    using QTabWidget::QTabWidget;
    using QTabWidget::setTabBar;
};

// Shows the widgets of its children as the pages of a tab widget.
class ZVMETAGUI_EXPORT BaseTabWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseTabWidget(const ObjectPropertyList &properties);
    ~BaseTabWidget() override;

    TabWidget *getTabWidget() const { return tabWidget.data(); }
    QToolButton *getShowTabsButton() const { return showTabsButton.data(); }
    QMenu *getTabMenu() const { return tabMenu.data(); }
    static QTabWidget::TabPosition getTabPosition(const QString &key);
    static QString getTabPositionString(int position);
    // Whether the tab may change: asks the form to commit first.
    bool prepareForTabChange();

signals:
    // Carries no index; a receiver asks getCurrentIndex() or getCurrentName() for the new tab.
    void currentTabChanged();

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    void refreshWidget() override;
    QWidget *getWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    // Passes a null component, so the two-argument overload has to accept a widget that has no
    // ObjectWidget behind it.
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    bool isCanAddChild() const override;
    int getEmptyTabsCount() const;
    QStringList getTabsNames() const;
    QStringList getTabIconFileNames() const;
    // The list is taken by non-const reference, so a caller needs a named list and cannot pass a
    // temporary.
    void setTabIconFileNames(QStringList &fileNameList);
    void setIconForTab(int tabIndex, const QString &fileName);
    void setIconForTab(const QString &tabName, const QString &fileName);
    QString getTabObjectNameByTabName(const QString &tabName) const;
    QString getTabObjectClassByTabName(const QString &tabName) const;
    int getTabsCount() const;
    QString getTabObjectNameByTabIndex(int tabIndex) const;
    QString getTabObjectClassByTabIndex(int tabIndex) const;

private slots:
    void onCurrentChanged(int index);
    void onTabBarClicked(int index);
    QString splitCaption(const QString &_caption);
    void tabMenuActionTriggered();
    void showTabsButtonClicked();

public slots:
    void setTabText(const QString &text);
    void setTabText(QWidget *widget, const QString &text);
    bool checkTabVisability(const QString &tabName) const;
    void setTabVisability(const QString &tabName, bool visible);
    void setTabVisabilityByIndex(int tabIndex, bool visible);
    void updateTab(int tabIndex);
    void setCurrentTab(const QString &tabName);
    int getCurrentIndex() const;
    QString getCurrentName() const;

private:
    QPointer<TabWidget> tabWidget;
    // Starts at -1, the index Qt uses for no current tab.
    int previousIndex = -1;
    bool changeRefused = false;
    // A component deleted elsewhere leaves its key with a null pointer, so check the value after a
    // lookup and not just that the key exists.
    QMap<int, QPointer<ObjectWidget>> tabObjects;
    QStringList tabsNames;
    QStringList iconNames;
    QStringList hiddenTabs;
    QStringList toolTips;
    int maxCaptionWidth = 250;
    QPointer<QToolButton> showTabsButton;
    QPointer<QMenu> tabMenu;
};

// The macro ends its class with a semicolon, so none is needed here.
ZV_DECLARE_CONTAINER_CREATOR(BaseTabWidgetCreator)
