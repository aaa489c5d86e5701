#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

class BaseToolButton;

// The menu entry of a child tool button that has a script: a push button
// with the child's text and icon and a small help button at its right end.
class ZVMETAGUI_EXPORT ActionWithHelp : public QWidgetAction
{
    Q_OBJECT

public:
    explicit ActionWithHelp(QObject *parent);
    ~ActionWithHelp() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setHelpText(const QString &helpText);
    void setButtonForExecScript(BaseToolButton *button);
    void adjustSize();

    QPushButton *getMainButton() const { return mainButton.data(); }
    QToolButton *getHelpButton() const { return helpButton.data(); }

public slots:
    void onHelpButtonClicked();

private:
    void restyle();

    QPointer<QPushButton> mainButton;
    QHBoxLayout *layout = nullptr;
    QPointer<QToolButton> helpButton;
    QPointer<BaseToolButton> toolButton;
};

// A tool-bar button: text and icon (themed, template image or animated GIF),
// optionally checkable, running a function of a script file on a click;
// child tool buttons become the entries of its drop-down menu.
class ZVMETAGUI_EXPORT BaseToolButton : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseToolButton(const ObjectPropertyList &properties);
    ~BaseToolButton() override;

    QToolButton *getToolButton() const { return toolButton.data(); }
    QMenu *getMenu() const { return menu.data(); }
    // The base name and the extension of a script name ("a.b.c": "a.b", "c").
    static void splitScriptName(const QString &scriptName, QString *baseName, QString *extension);
    // Whether a script name stays inside the scripts directory.
    static bool isPlainScriptName(const QString &name);

signals:
    void clicked();
    void pressed(bool isPressed);
    void released(bool isReleased);
    void stateChanged(bool checked);
    void beforeShowMenu();
    void refreshParentButtonMenuAction();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }
    bool isCanAddChild() const override;
    QString getText() const;
    void setText(const QString &text);
    QString getToolTip() const;
    void setToolTip(const QString &text);
    QString getHelpText() const;
    void setHelpText(const QString &helpText);
    QString getScriptName() const;
    void setScriptName(const QString &scriptName);
    QIcon getIcon() const;
    QString getImagePath() const;
    void setIcon(const QIcon &icon);
    void setIcon(const QString &iconPath);
    void setCheckable(bool checkable);
    bool isCheckable() const;
    void triggered(bool checked);
    void toggled(bool checked);
    void setChecked(bool checked);
    bool isChecked() const;
    void setCheckState(bool checked);
    void setChildCheckState(bool checked);
    void switchToNextCheckableChild();
    void setGifImage(const QString &gifName);
    void execScript();
    void toolButtonShowMenu();

private slots:
    void onFrameChanged(int frameNumber);
    void onVisibleChildButtonChanged();
    void refreshMenuAction();

private:
    QList<QAction *> childActions() const;
    static BaseToolButton *childOf(QAction *action);

    QPointer<QToolButton> toolButton;
    QPointer<QFrame> holderFrame;
    QPointer<QMenu> menu;
    bool switchingInstalled = false;
    QString text;
    QString checkedText;
    QString helpText;
    QString scriptName;
    QString imagePath;
    QFont font;
    QPointer<QMovie> movie;
    int minimumChildCount = 2;
};

// A row of push-style tool buttons whose captions come from one property;
// a click (or Return on the focused button) reports the button's position.
class ZVMETAGUI_EXPORT BaseButtonGroup : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseButtonGroup(const ObjectPropertyList &properties);
    ~BaseButtonGroup() override;

    QList<QToolButton *> getButtons() const;

signals:
    void buttonClicked(int index);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void refreshWidget() override;
    void destructWidget() override;
    QWidget *getWidget() const override;
    QList<QWidget *> getWidgets() const override;
    void keyPressed(int key, int modifiers);
    // The caption of one button, in place: the buttons and the focus stay
    // (a count-down in a caption).
    void setButtonText(int index, QString text);

private slots:
    void onButtonClicked();

private:
    QPointer<QFrame> frame;
    QPointer<QHBoxLayout> layout;
    QList<QPointer<QToolButton>> buttons;
    QStringList buttonsNames;
    QString defaultButtonName;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseToolButtonCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseButtonGroupCreator)

Q_DECLARE_METATYPE(BaseToolButton *)
