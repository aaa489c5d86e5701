#pragma once

#include "containers/containercreator.h"
#include "objects/objectwidget.h"

#include "datainputdialog.h"
#include "datawindow.h"

#include <QPointer>
#include <QVariantMap>

class BaseController;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;

// The form object that shows a form as a top-level main window: it holds a
// DataWindow, gives the form's children its central frame, binds the form's
// controller, builds the menu bar from the controller's main menu text,
// shows a status bar and relays the window's close protocol.
class ZVMETAGUI_EXPORT BaseDataWindow : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseDataWindow(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseDataWindow() override;

    DataWindow *getWindow() const { return window.data(); }
    // The form's components stack up in the central frame.
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    QLabel *getStatusBarFilterLabel() const { return statusBarFilterLabel; }
    QLabel *getStatusBarLabel() const { return statusBarLabel; }

signals:
    void showed();
    void closed();
    void closed(bool *canClose);
    void closeCompleted();
    void closeIgnored();
    void beforeClose();
    void resized();
    void keyPressed(int key, int modifiers);
    void clicked();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    QWidget *getWidgetForChilds() const override;
    void showWidget() override;
    void showAndRaise();
    void activateWindowAndRaise();
    void refreshWidget() override;
    void destructWidget() override;
    bool isCanAddChild() const override;
    bool haveVisibleProperty() const override;
    int processKeyPress(int key, int modifiers) override;
    BaseController *getBaseController() const;
    void close();
    void onClosed(bool *canClose);
    void onCloseCompleted();
    void setWindowTitle(QString text);
    void setStatusBarText(QString text);
    void setStatusBarHaveFilters(bool isHaveFilters);
    void setFormSizeAndPos(QVariantMap formSizeAndPosMap);
    void getFormSizeAndPos(QVariantMap &formSizeAndPosMap);
    void makeMenuBar(QList<QMenu *> mainMenuItems);
    void setMenuBarVisibility();
    QVariant getGeometry();

private:
    void buildMainMenu();

    QFrame *statusBarFrame = nullptr;
    QHBoxLayout *statusBarFrameLayout = nullptr;
    QLabel *statusBarFilterLabel = nullptr;
    QLabel *statusBarMidLabel = nullptr;
    QLabel *statusBarLabel = nullptr;
    QPointer<DataWindow> window;
    // Where the form's children go: inside the window's scroll area.
    QPointer<QWidget> content;
    QString baseControllerName;
    QPointer<BaseController> baseController;
    bool isOnFullScreen = false;
};

// The form object that shows a form as a dialog, run modally ("isDialog") or
// modelessly, with the title bar its properties choose.
class ZVMETAGUI_EXPORT BaseDataDialog : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseDataDialog(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseDataDialog() override;

    DataInputDialog *getDialog() const { return dialog.data(); }
    // The form's children go inside the dialog's scroll area.
    QWidget *getWidgetForChilds() const override;
    // The form's components stack up in the dialog.
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

signals:
    void showed();
    void closed(bool *canClose);
    void closeCompleted();
    void closeIgnored();
    void beforeClose();
    void resized();
    void keyPressed(int key, int modifiers);
    void clicked();
    void refreshed();
    void whatsThisClicked();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void showWidget() override;
    void showAndRaise();
    void activateWindowAndRaise();
    void refreshWidget() override;
    void destructWidget() override;
    bool isCanAddChild() const override;
    bool haveVisibleProperty() const override;
    void setWindowState(int _state);
    BaseController *getBaseController() const;
    void close();
    void accept();
    void reject();
    int getExecResult() const;
    void onClosed(bool *canClose);
    void onCloseCompleted();
    void setWindowTitle(QString text);
    void setFixedWidth(int width);
    void setFixedHeight(int height);
    void setFormSizeAndPos(QVariantMap formSizeAndPosMap);
    void getFormSizeAndPos(QVariantMap &formSizeAndPosMap);
    QVariantMap getFormSizeAndPosSettings();

private:
    QPointer<DataInputDialog> dialog;
    QPointer<QWidget> content;
    bool isDialog = false;
    QString baseControllerName;
    QPointer<BaseController> baseController;
    bool isOnFullScreen = false;
    bool withoutTitleBar = false;
    bool useCustomWhatsThis = false;
    bool withSimpleTitleBar = false;
    bool fixedSize = false;
    int execResult = 0;
    // A modal dialog that ran is not run again by the refresh that started it.
    bool shownOnce = false;
    // While the modal dialog runs, its form is not deleted: the refresh that
    // runs it goes on over the form after it. A close asked meanwhile
    // deletes the form once the dialog has returned.
    bool running = false;
    bool deleteAfterRun = false;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseDataWindowCreator)
ZV_DECLARE_CONTAINER_CREATOR(BaseDataDialogCreator)
