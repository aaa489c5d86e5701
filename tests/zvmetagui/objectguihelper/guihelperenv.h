#pragma once

// The set-up of the GUI helper's tests: the form globals with the GUI and
// style helpers, the GUI helper started as the application starts it
// (components from the data storage's files), a stand-in of the GUI
// controller, and a small selection form.

#include "formtestutil.h"

#include "objectguihelper/objectguihelper.h"

#include <QListWidget>
#include <QPointer>

namespace zvguihelpertest {

// The globals and both start-up steps of the GUI helper (once per process).
void initGlobals(int level = 0x00ff0000);
// Window tests start themselves again on a private Xvfb screen
// (scripts/xvfb-private.sh, 1920 x 1080, no window manager).
void reexecUnderWindowManager(int argc, char **argv);
QStringList takeLogLines();

} // namespace zvguihelpertest

// The GUI controller's part in these tests: it answers the helper's
// operation signals. "dict_table" GET opens a selection form of class
// "testSelectionForm" unless refused; other operations only record what
// they were given.
class ControllerStandIn : public QObject
{
    Q_OBJECT

public:
    explicit ControllerStandIn(QObject *parent = nullptr);
    ~ControllerStandIn() override;

    QString answer = QStringLiteral("SUCCESS");
    QString errorMessage;
    bool openForms = true;
    bool openedSynchronously = false;
    int operations = 0;
    ObjectHelper::ObjectInfo lastObject;
    ObjectHelper::ObjectInfo lastParent;
    QString lastOperation;
    ObjectPropertyList lastProperties;
    QPointer<ObjectWidget> lastForm;

    QStringList propertyNames() const;

public slots:
    void executeOperationSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                              ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                              ObjectOperationResult &result);
    void isOperationAvailableSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                  ObjectHelper::ObjectOperation operation, bool &result);
};

// A selection form: the records of a dictionary in a list; a double click
// chooses one, the form calls the receiver's refresh method with its id and
// then, closing, the closed method.
class TestSelectionForm : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestSelectionForm(const ObjectPropertyList &properties);
    ~TestSelectionForm() override;

    QWidget *getWidget() const override { return list; }
    void fill(const ObjectHelper::ObjectInfo &dictionary);
    void choose(int row);
    void close();

    QPointer<QListWidget> list;
};
