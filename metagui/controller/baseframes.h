#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QPointer>
#include <QVariantMap>

class AdvancedLineEdit;
class QFrame;
class QHBoxLayout;
class QScrollArea;
class QTimer;
class QToolButton;

// The child widgets of a search frame.
struct SearchFrameParts
{
    QHBoxLayout *searchLayout = nullptr;
    AdvancedLineEdit *searchTextLineEdit = nullptr;
    QToolButton *searchButton = nullptr;
    QToolButton *searchLeftTopButton = nullptr;
    QToolButton *searchRightBottomButton = nullptr;
};

// The quick search of a form: a line edit with a search button and two
// buttons that go on upwards and downwards from the current record. It
// announces searches through its signals and learns through the result flag
// whether something was found; typing searches by itself after a pause.
class ZVMETAGUI_EXPORT BaseSearchFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseSearchFrame(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseSearchFrame() override;

    bool eventFilter(QObject *obj, QEvent *event) override;
    using ObjectWidget::setFocus;
    const SearchFrameParts &getParts() const { return parts; }
    QTimer *getAutoSearchTimer() const { return autoSearchTimer; }

signals:
    void search(QString text, int startPosition, int direction, bool *result);
    void search(QVariantMap searchMap);
    void onSearchTextChanged(QString text);
    void onSearchStarted(QString text);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void refreshWidget() override;
    void destructWidget() override;
    int processKeyPress(int key, int modifiers) override;
    void keyPressed(int key, int modifiers);
    void setFocus() override;
    QString getSearchText() const;
    void setSearchText(QString searchText);
    void searchButtonClicked();
    void searchLeftTopButtonClicked();
    void searchRightBottomButtonClicked();
    void searchTextChanged(QString searchText);
    void searchTextLineReturnPressed();
    void clearActionTriggered();
    void autoSearchTimerTimeout();

private:
    void runSearch(int startPosition, int direction, bool showContinueButtons);
    void updateFrameWidths();

    SearchFrameParts parts;
    QPointer<QFrame> searchFrame;
    bool searchButtonIsVisible = true;
    QTimer *autoSearchTimer = nullptr;
    int autoSearchTimerInterval = 1000;
    QString lastSearchText;
};

// A borderless frame that may stretch vertically.
class ZVMETAGUI_EXPORT BaseSimpleFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseSimpleFrame(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseSimpleFrame() override;

    bool eventFilter(QObject *obj, QEvent *event) override;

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
    QPointer<QFrame> frame;
    bool isExpandable = false;
};

// A frame inside a scroll area; the children scroll in the frame.
class ZVMETAGUI_EXPORT BaseScrollArea : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseScrollArea(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseScrollArea() override;

    bool eventFilter(QObject *obj, QEvent *event) override;

signals:
    void resized();

public slots:
    QString getObjectClassAlias() const override;
    QWidget *getWidget() const override;
    QList<QWidget *> getWidgets() const override;
    QWidget *getWidgetForChilds() const override;
    void refreshWidget() override;
    void destructWidget() override;
    bool isCanAddChild() const override;

private:
    QPointer<QFrame> frame;
    QPointer<QScrollArea> scrollArea;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseSearchFrameCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseSimpleFrameCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseScrollAreaCreator)
