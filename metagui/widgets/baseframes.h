/*
 * Declares three scriptable wrappers around Qt widgets: a frame, a set of children chosen by radio
 * buttons, and a tab bar. Each creates its widget or layout in the constructor, brings it in line
 * with the properties in refreshWidget and gives it up in destructWidget, after which getWidget
 * returns null while the wrapper lives on. Events and signals of the inner widgets come out as the
 * wrapper's own signals.
 */
#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRadioButton>
#include <QStringList>
#include <QTabBar>

// A forward declaration is enough for the pointer below; the delete stays in the source file,
// where the full type must be known.
class BaseBoxLayout;

// A plain borderless frame for child components; it keeps its height or
// stretches, and reports every resize.
class ZVMETAGUI_EXPORT BaseCommonFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseCommonFrame(const ObjectPropertyList &properties);
    ~BaseCommonFrame() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool isExpandable() const { return expandable; }

signals:
    void resized();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    bool isCanAddChild() const override;

private:
    // Guarded, because a Qt parent can destroy the frame before this object goes.
    QPointer<QFrame> frame;
    bool expandable = false;
};

// Each child gets a radio button in front of it; only the child of the
// checked button is enabled.
class ZVMETAGUI_EXPORT BaseRadioGroupFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseRadioGroupFrame(const ObjectPropertyList &properties);
    ~BaseRadioGroupFrame() override;

    // Captions from the frameNames property, not the texts now on the buttons.
    QStringList getCaptions() const { return captions; }
    QList<QRadioButton *> getButtons() const;

signals:
    void currentItemChanged();

public slots:
    ObjectWidget *getCurrentObjectWidget();
    QString getCurrentElementName();
    QString getCurrentObjectWidgetName();
    void setCurrentObjectWidgetByName(QString name);
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    void refreshWidget() override;
    QWidget *getWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    // Leaves the child without an ObjectWidget, so getCurrentObjectWidget returns null while its
    // button is checked.
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    bool isCanAddChild() const override;

private slots:
    void onCurrentItemChange(bool state);
    void onCurrentItemChange() { onCurrentItemChange(true); }

private:
    // Owned here and not guarded: code that deletes it must also set it to null, since the methods
    // test it for presence.
    BaseBoxLayout *layout = nullptr;
    // One pair per child, in the order of adding. Either half can turn null, and the second is
    // null from the start for a plain widget.
    QList<QPair<QPointer<QRadioButton>, QPointer<ObjectWidget>>> pairs;
    QStringList captions;
    // When true, children are added enabled and their enabled state isn't tied to the checked
    // button.
    bool openInTemplateEditor = false;
};

// A bare tab bar (no pages) that scripts fill and drive.
class ZVMETAGUI_EXPORT BaseTabBar : public ObjectWidget
{
    Q_OBJECT
    Q_PROPERTY(bool autoHide READ isAutoHide WRITE setAutoHide)
    Q_PROPERTY(bool expanding READ isExpanding WRITE setExpanding)
    Q_PROPERTY(bool movable READ isMovable WRITE setMovable)
    Q_PROPERTY(bool closable READ isClosable WRITE setClosable)
    Q_PROPERTY(bool usesScrollButtons READ isUsesScrollButtons WRITE setUsesScrollButtons)

public:
    explicit BaseTabBar(const ObjectPropertyList &properties);
    ~BaseTabBar() override;

signals:
    void currentTabChanged(int index);
    void tabClicked(int index);
    void tabDoubleClicked(int index);
    void tabCloseRequested(int index);
    void tabMoved(int from, int to);

public slots:
    bool isAutoHide();
    void setAutoHide(bool autoHide);
    bool isExpanding();
    void setExpanding(bool expanding);
    bool isMovable();
    void setMovable(bool movable);
    bool isClosable();
    void setClosable(bool closable);
    bool isUsesScrollButtons();
    void setUsesScrollButtons(bool usesScrollButtons);
    void setProperties(const ObjectPropertyList &_properties) override;
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    int addTab(QString text);
    int count();
    int currentIndex();
    int insertTab(int index, QString text);
    void moveTab(int from, int to);
    // When called from a handler during a running removal, the tab is still there on return.
    void removeTab(int index);
    QVariant getCurrentTabData();
    QString getCurrentTabText();
    int getCurrentTabIndex();
    void setCurrentIndex(int index);
    void setTabData(int index, QVariant data);
    void setTabText(int index, QString text);
    void setTabToolTip(int index, QString text);
    QVariant tabData(int index);
    QString tabText(int index);
    QString tabToolTip(int index);

private:
    QPointer<QTabBar> tabBar;
    // A removal asked while one runs (by a handler of the change it
    // announces) waits in pendingRemovals until that one is over.
    bool removingTab = false;
    // Tab indexes in the order asked, each applied to the bar as it is when its turn comes.
    QList<int> pendingRemovals;
    // Copies of the bar's settings, from which the getters answer even after the bar is gone.
    bool autoHide = false;
    bool expanding = false;
    bool movable = false;
    bool closable = false;
    bool usesScrollButtons = true;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseCommonFrameCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseRadioGroupFrameCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseTabBarCreator)
