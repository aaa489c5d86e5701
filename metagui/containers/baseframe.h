#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

// The collapsible container of a form: a caption bar (a caption with field
// placeholders, a right-hand caption and an arrow) over a child area whose
// children are created when it is first shown.
class ZVMETAGUI_EXPORT BaseFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseFrame(const ObjectPropertyList &properties);
    ~BaseFrame() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QFrame *getMainFrame() const { return mainFrame.data(); }
    QLabel *getMainLabel() const { return mainLabel.data(); }
    QLabel *getStateLabel() const { return mainStateLabel.data(); }
    QLabel *getRightLabel() const { return mainRightLabel.data(); }
    // The caption with its placeholders filled, as the label shows it.
    static QString fillCaption(const QString &caption, ObjectWidget *root, QObject *receiver);

signals:
    void resized();
    void childVisibleChanged(bool isVisible);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    QWidget *getEffectWidget() const override;
    QList<QWidget *> getWidgets() const override;
    QWidget *getWidgetForChilds() const override;
    void refreshWidget() override;
    void destructWidget() override;
    bool isCanAddChild() const override;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void updateDataAfterSave(const ObjectPropertyList &_properties) override;
    void setFrameCaption(const QString &_frameCaption);
    void showFrameCaption();
    void setFrameRightCaption(const QString &_frameRightCaption);
    void showFrameRightCaption();
    bool isCanHide() const;
    bool isShowCaption() const;
    void setChildVisible(bool isVisible);
    bool getChildVisible() const;
    void ensureChildFrameVisible();

private slots:
    void frameChanged(QFrame *frame, bool isVisible);

private:
    void applyExpanding();

    QPointer<QFrame> outerFrame;
    QPointer<QFrame> mainFrame;
    QPointer<QLabel> mainStateLabel;
    QPointer<QLabel> mainLabel;
    QPointer<QLabel> mainRightLabel;
    QPointer<QFrame> childFrame;
    QHBoxLayout *mainFrameLayout = nullptr;
    QString frameCaption;
    QString frameRightCaption;
    bool canHide = true;
    bool showCaption = true;
    bool noWordWrap = false;
    bool childVisible = true;
    bool expandable = false;
};

// A component without a widget: it shows its message each time the form
// refreshes it, through the system's error-message path.
class ZVMETAGUI_EXPORT BaseMessageBox : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseMessageBox(const ObjectPropertyList &properties);

    QString getTitle() const { return title; }
    QString getText() const { return text; }
    QString getInformativeText() const { return informativeText; }
    QString getDetailedText() const { return detailedText; }
    int getMessageType() const { return messageType; }

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    void refreshWidget() override;

private:
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    int messageType = 3;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseFrameCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseMessageBoxCreator)
