#pragma once

// What the window tests on the demo database share: the demo's forms
// opened the way the program opens them (the business logic's child "GET"
// of a record, answered by the record's GUI logic as the program's GUI
// controller answers it), a form's save run as the program runs it, and
// the forms and their locks let go after each test.

#include "objects/objectwidget.h"

#include "objecthelper.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class BaseController;

namespace zvtest {
class TestDatabase;
}

namespace zvdemowindows {

// The objects of a type in a form, the form itself included.
template<class T>
QList<T *> objectsOf(ObjectWidget *form)
{
    QList<T *> found;
    if (!form)
        return found;
    if (auto *self = qobject_cast<T *>(form))
        found << self;
    for (const ObjectBasePointer &child : form->getAllChildObjects()) {
        if (auto *object = qobject_cast<T *>(child.data()))
            found << object;
    }
    return found;
}

// The GUI-logic tests' start-up on the database, the script library and
// the style helper, and the program's GUI controller's answers to a
// record's logic asking for its form and to a form's child operations
// (connected for the life of the context).
bool startUp(zvtest::TestDatabase &db, QObject *context, QString *error);

// The forms go, their logics with them, and the record locks they left
// (a form closed by the user gives its lock back; these are deleted).
void closeForms(zvtest::TestDatabase &db);

// A table of the metabase by its alias and purpose ("dict_table").
ObjectHelper::ObjectInfo table(const QString &alias, const char *purpose);

// The forms the GUI logics hold now.
QList<ObjectWidget *> openForms();

// The record form opened by the table's child "GET" of the record (a new
// record's for id 0), for viewing as "Просмотр" opens it when asked; null
// when no form opened.
ObjectWidget *openRecord(const ObjectHelper::ObjectInfo &tableInfo, DBSerial id, bool forViewing = false);

// The record's own controller (the one over the form's record).
BaseController *recordController(ObjectWidget *form);

// A form's save as the program runs it: the operation through the
// record's logic, then the logic's GUI refresh (the stored record's info
// to the form's data source, then the method the form named). The
// connections go when the returned function is called (a scope guard).
std::function<void()> relaySaves();

} // namespace zvdemowindows
