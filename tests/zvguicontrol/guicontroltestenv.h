#pragma once

// What the GUI-controller tests share: a controller on the demo database
// (started as the desktop program does: storages, database in mode "db",
// helpers, form creators), stand-ins for the form classes that the form
// layer does not build yet, and a recorder of the messages and questions.

#include "baseguicontroller.h"
#include "testdatabase.h"

#include "objects/objectwidget.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

class TestGuiController : public BaseGuiController
{
    Q_OBJECT

public:
    TestGuiController();

    QString executedAction;
    QVariantMap executedParams;
    void execAction(QString action, QVariantMap params) override
    {
        executedAction = action;
        executedParams = params;
    }
    UserInfo &newUserRef() { return newUser; }
    QList<DbSettings> &dbsRef() { return dbsSettings; }
    QString &currentDbRef() { return currentDbName; }
    QString &lastDbRef() { return lastDbName; }
    void setCurrentUserForTest(const UserInfo &user) { currentUser = user; }
    void callExit(bool ask, bool restart) { exit(ask, restart); }
};

namespace zvguicontroltest {

// The controller and the demo database once per process; the server's
// account is the database user; the storages are the build's.
TestGuiController *startUp(zvtest::TestDatabase &db, QString *error);
// The same start-up for a controller of the caller's (the database must have
// been created).
bool startUp(BaseGuiController *controller, zvtest::TestDatabase &db, QString *error);
zvtest::DbServer server();
// The stand-ins are registered for classes that have no creator of their own.
void registerStandIns();
ObjectHelper::ObjectInfo dictionary(const QString &alias);
// The texts of a tree view's rows (groups and their children, depth first),
// and the row of a text made current.
QStringList treeTexts(QTreeView *tree);
bool selectTreeRow(QTreeView *tree, const QString &text);

// Error messages ("text|informative|detailed"), questions ("text|informative")
// and their answers.
class MessageRecorder : public QObject
{
    Q_OBJECT

public:
    MessageRecorder();
    QStringList errors;
    QList<int> errorTypes;
    QStringList questions;
    QList<QStringList> questionButtons;
    QList<int> questionAutoClose;
    int answer = 1;

public slots:
    void error(QString text, QString informativeText, QString detailedText, QString title, int autoCloseTime,
               int messageType);
    void question(QString text, int *result, QString informativeText, QString detailedText, QString title,
                  QStringList buttonTexts, int autoCloseTime, int messageType, bool oldButtonIndex);
};

} // namespace zvguicontroltest

// A top-level dialog; modal when its "modal" property says so.
class StandInDialog : public ObjectWidget
{
    Q_OBJECT

public:
    explicit StandInDialog(const ObjectPropertyList &properties);
    ~StandInDialog() override;

public slots:
    QWidget *getWidget() const override { return dialog.data(); }
    QLayout *getLayout() const override { return layout.data(); }
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void refreshWidget() override;
    void showWidget() override;
    void setVisible(bool visible) override;
    void destructWidget() override;

private:
    QPointer<QDialog> dialog;
    QPointer<QVBoxLayout> layout;
};

// A field frame: an editable combo box for list fields, else a line edit
// (masked when "fieldEditEchoMode" is "password").
class StandInFieldEditFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit StandInFieldEditFrame(const ObjectPropertyList &properties);
    ~StandInFieldEditFrame() override;

    QString itemsText;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void refreshWidget() override;
    void setValue(QVariant value);
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    QVariant getValue(const QString &name, const QString &param) const override;
    void destructWidget() override;
    QLineEdit *lineEdit() const;

private:
    void build();
    QPointer<QFrame> frame;
    QPointer<QComboBox> combo;
    QPointer<QLineEdit> edit;
};
