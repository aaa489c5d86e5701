/*
 * Builds and copies the properties that carry live form objects. Each clone() calls its class's
 * copying constructor, which lets the base class copy its part and then guards the same object as
 * the source, so the live object is shared and not duplicated. No constructor here takes
 * ownership: the object's lifetime stays with whoever owned it before.
 */
#include "objects/objectholdingproperties.h"

#include "objects/objectbase.h"
#include "objects/objectdatasource.h"
#include "objects/objectwidget.h"

// Each class: the base constructor with name and flag, the held pointer, and
// the object name that is the class tag of the map form.

ObjectBaseProperty::ObjectBaseProperty(const QString &_name, ObjectBase *object, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), heldObject(object)
{
    setObjectName(QStringLiteral("ObjectBaseProperty"));
}

// A null other leaves the held pointer null; it is passed on to the base constructor unchanged.
ObjectBaseProperty::ObjectBaseProperty(const ObjectBaseProperty *other)
    : ObjectProperty(other), heldObject(other ? other->heldObject : nullptr)
{
    // Set here too, so that a clone carries the same tag as its source, whatever name the base
    // constructor left.
    setObjectName(QStringLiteral("ObjectBaseProperty"));
}

ObjectProperty *ObjectBaseProperty::clone()
{
    // The copy is allocated with new and not kept here, so the caller decides who deletes it.
    return new ObjectBaseProperty(this);
}

ObjectDataSourceProperty::ObjectDataSourceProperty(const QString &_name, ObjectDataSource *dataSource,
                                                   bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), heldDataSource(dataSource)
{
    setObjectName(QStringLiteral("ObjectDataSourceProperty"));
}

ObjectDataSourceProperty::ObjectDataSourceProperty(const ObjectDataSourceProperty *other)
    : ObjectProperty(other), heldDataSource(other ? other->heldDataSource : nullptr)
{
    setObjectName(QStringLiteral("ObjectDataSourceProperty"));
}

ObjectProperty *ObjectDataSourceProperty::clone()
{
    return new ObjectDataSourceProperty(this);
}

// Takes any QObject: nothing here checks that it is a field editor.
ObjectFieldEditProperty::ObjectFieldEditProperty(const QString &_name, QObject *fieldEdit, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), heldFieldEdit(fieldEdit)
{
    setObjectName(QStringLiteral("ObjectFieldEditProperty"));
}

ObjectFieldEditProperty::ObjectFieldEditProperty(const ObjectFieldEditProperty *other)
    : ObjectProperty(other), heldFieldEdit(other ? other->heldFieldEdit : nullptr)
{
    setObjectName(QStringLiteral("ObjectFieldEditProperty"));
}

ObjectProperty *ObjectFieldEditProperty::clone()
{
    return new ObjectFieldEditProperty(this);
}

// ObjectWidget::getParentWidget reads such a property, named parentWidget, when no parent was set
// directly. Holding the widget does not reparent it.
ObjectQWidgetProperty::ObjectQWidgetProperty(const QString &_name, QWidget *widget, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), heldWidget(widget)
{
    setObjectName(QStringLiteral("ObjectQWidgetProperty"));
}

ObjectQWidgetProperty::ObjectQWidgetProperty(const ObjectQWidgetProperty *other)
    : ObjectProperty(other), heldWidget(other ? other->heldWidget : nullptr)
{
    setObjectName(QStringLiteral("ObjectQWidgetProperty"));
}

ObjectProperty *ObjectQWidgetProperty::clone()
{
    return new ObjectQWidgetProperty(this);
}

// Carries the form object itself, where ObjectQWidgetProperty carries a plain QWidget.
ObjectWidgetProperty::ObjectWidgetProperty(const QString &_name, ObjectWidget *objectWidget, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), heldObjectWidget(objectWidget)
{
    setObjectName(QStringLiteral("ObjectWidgetProperty"));
}

ObjectWidgetProperty::ObjectWidgetProperty(const ObjectWidgetProperty *other)
    : ObjectProperty(other), heldObjectWidget(other ? other->heldObjectWidget : nullptr)
{
    setObjectName(QStringLiteral("ObjectWidgetProperty"));
}

ObjectProperty *ObjectWidgetProperty::clone()
{
    return new ObjectWidgetProperty(this);
}
