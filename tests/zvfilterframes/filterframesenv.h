#pragma once

// What the tests of the filter and sort frames share: the form globals with
// the four frame plug-ins loaded from the build's platform storage, the test
// filter element, a form holding a filter editor and a drop bin, synthetic
// drops of fields, and calls of the frames' slots by name (the plug-ins are
// reached by object class only, as the program reaches them).

#include "formtestutil.h"
#include "objects/objectwidget.h"

#include <QVariant>

namespace zvfiltertest {

using zvformtest::savePng;

void initGlobals(int level = 0x00ff0000);

ObjectPropertyPointer value(const QString &name, const QVariant &value);
// An object of the class built through the creator registry from a template,
// refreshed and shown; nullptr when the class is missing.
ObjectWidget *create(const QString &objectClass, const QString &objectName, const ObjectPropertyList &properties);

// The fields "Наименование" and "ИНН" of "Организации" as "allFields".
ObjectPropertyPointer organisationFields();

// A form: a frame with a vertical layout holding a filter editor "Фильтры"
// above a drop bin "Корзина", wired as a hosting form wires them.
struct EditorForm
{
    // Without properties the editor gets organisationFields().
    EditorForm(const ObjectPropertyList &editorProperties = ObjectPropertyList());
    ~EditorForm();
    void show(int width = 640, int height = 480);

    ObjectWidget *form = nullptr;
    ObjectWidget *editor = nullptr;
    ObjectWidget *bin = nullptr;
    QWidget *root = nullptr;
};

// The "mime_json" payload of a field panel row whose element data is data.
QByteArray mimeJson(const QVariantMap &data);
// A field dragged in and dropped on the widget (enter, move, drop); true
// when the drop was accepted.
bool dropOn(QWidget *target, const QVariantMap &data);
// Element data of a field of a table ("fma", "tma").
QVariantMap fieldData(const QString &table, const QString &field);
QVariantMap operatorData(const QString &operatorName);

QVariantList filters(ObjectWidget *editor, const char *slot = "getFilters");
ObjectWidget *mainBlock(ObjectWidget *editor);
// The registered children of a block that are blocks or filter elements.
QList<ObjectWidget *> elementsOf(ObjectWidget *block);
// A mouse event sent to the root widget at a point of the widget.
void mouse(QWidget *root, QEvent::Type type, QWidget *at, const QPoint &point);

} // namespace zvfiltertest
