#pragma once

#include "formtestutil.h"

#include "controller/basecontroller.h"
#include "controller/baseframes.h"
#include "controller/basewindows.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>

class FieldEdit;

// What the controller and window tests share: the globals with the built-in
// creators, two small components (line edits, a field editor) and a
// recorder of the order of signals.
namespace zvcontrollertest {

// Log capture, the core globals, the GUI helpers, the form GUI helper with
// its built-in creators and the test classes "testEdits", "testFieldHolder".
void initGlobals(int level = 0x00ff0000);

// A form built from the body of a "gui" document and refreshed as its
// opener does it; null when it could not be built.
ObjectWidget *openForm(const QString &body, const ObjectPropertyList &properties = ObjectPropertyList());

template<class T>
T *objectOf(ObjectWidget *form, const QString &name)
{
    if (!form)
        return nullptr;
    if (form->getObjectName() == name)
        return qobject_cast<T *>(form);
    return qobject_cast<T *>(form->findObjectInAllChildObjects(name));
}

QStringList takeLogLines();

// Deletes a whole form when a signal reaches its slot deleteForm(), as a
// form's script may (objectGuiHelper.deleteObject) on a record it cannot
// show.
class FormDeleter : public QObject
{
    Q_OBJECT

public:
    QPointer<ObjectWidget> form;

public slots:
    void deleteForm();
};

} // namespace zvcontrollertest

// A component of line edits ("editCount", default 2); it answers keys with
// keyAnswer (0 unless a test sets it), counts the keys offered to it and the
// runs of its hot-key handler "hotKeyRun()".
class TestEdits : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestEdits(const ObjectPropertyList &properties);
    ~TestEdits() override;

    QList<QLineEdit *> edits;
    int offeredKeys = 0;
    int keyAnswer = 0;
    int hotKeyRuns = 0;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QList<QWidget *> getWidgets() const override;
    int processKeyPress(int key, int modifiers) override;
    void destructWidget() override;
    void hotKeyRun() { ++hotKeyRuns; }

private:
    QPointer<QFrame> frame;
};

// A frame with one text field editor of the field "fieldMetaAlias".
class TestFieldHolder : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestFieldHolder(const ObjectPropertyList &properties);
    ~TestFieldHolder() override;

    FieldEdit *editor() const;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QList<QWidget *> getWidgets() const override;
    QList<FieldEditPointer> getFieldEdits() const override;
    void destructWidget() override;

private:
    QPointer<QFrame> frame;
    QPointer<QObject> fieldEdit;
};

// Writes the names of signals into a list in the order they come.
class SignalOrder : public QObject
{
    Q_OBJECT

public:
    // Every signal of the object's class whose name is in `names`.
    void watch(QObject *object, const QStringList &names);
    QStringList order;

private slots:
    void record();
};
