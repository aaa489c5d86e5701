#pragma once

// What the option editor and the functional-feature editor share: a
// dialog of the data storage's component, a field frame per value with the
// editor its type calls for, wired to the dialog's controller.

#include "controller/basecontroller.h"
#include "fieldinfo.h"
#include "objects/objectwidget.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zvvaluesetup {

// The field of one option or feature: name and meta alias the value's key,
// caption and description, the type's field type, properties and type
// alias, the value and its view (a link's or a file's shown through the
// record it points to when linkView).
FieldInfo fieldOf(const QString &name, const QString &caption, const QString &description, const FieldInfo &typeInfo,
                  const QVariant &value, bool linkView);

// The dialog of the component class (object name name), made with the
// properties; null when no creator or component answers the class.
ObjectWidget *createDialog(const QString &objectClass, const QString &name, const ObjectPropertyList &properties);

// The controller of that name from the dialog's root object, when it is a
// base controller.
BaseController *findController(ObjectWidget *dialog, const QString &name);

// A field frame for the field in the dialog: connected both ways to the
// controller's change flag (when there is one), refreshed, added to the
// dialog; its editors are appended to edits. False when the frame cannot
// be made.
bool addFieldFrame(ObjectWidget *dialog, BaseController *controller, const FieldInfo &field,
                   QList<FieldEditPointer> &edits);

// Lays the dialog out once its field frames are added: the frames in a
// scrolling area that takes the dialog's room, at their own heights, and
// the rest of the dialog (its command row) below them, at the bottom.
void arrangeFieldFrames(ObjectWidget *dialog);

} // namespace zvvaluesetup
