#pragma once

#include "zvmetagui_global.h"
#include "objectproperty.h"

#include <QPointer>
#include <QWidget>

class ObjectBase;
class ObjectDataSource;
class ObjectWidget;
class FieldEdit;

// Properties that carry a live object of a running form inside an ordinary
// property list. The object is reachable only in memory: the map, variant and
// field forms are those of the base class. Every held pointer is guarded, so
// a list that outlives the object reads null instead of a stale address.

class ZVMETAGUI_EXPORT ObjectBaseProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectBaseProperty(const QString &_name = QString(), ObjectBase *object = nullptr, bool _privateProperty = true);
    explicit ObjectBaseProperty(const ObjectBaseProperty *other);
    ObjectProperty *clone() override;

    QPointer<ObjectBase> heldObject;
};

class ZVMETAGUI_EXPORT ObjectDataSourceProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectDataSourceProperty(const QString &_name = QString(), ObjectDataSource *dataSource = nullptr,
                             bool _privateProperty = true);
    explicit ObjectDataSourceProperty(const ObjectDataSourceProperty *other);
    ObjectProperty *clone() override;

    QPointer<ObjectDataSource> heldDataSource;
};

// A field editor is a QObject of the field-editor library; it is held as a
// guarded QObject so that this header needs no field-editor declaration.
class ZVMETAGUI_EXPORT ObjectFieldEditProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectFieldEditProperty(const QString &_name = QString(), QObject *fieldEdit = nullptr,
                            bool _privateProperty = true);
    explicit ObjectFieldEditProperty(const ObjectFieldEditProperty *other);
    ObjectProperty *clone() override;

    QPointer<QObject> heldFieldEdit;
};

class ZVMETAGUI_EXPORT ObjectQWidgetProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectQWidgetProperty(const QString &_name = QString(), QWidget *widget = nullptr, bool _privateProperty = true);
    explicit ObjectQWidgetProperty(const ObjectQWidgetProperty *other);
    ObjectProperty *clone() override;

    QPointer<QWidget> heldWidget;
};

class ZVMETAGUI_EXPORT ObjectWidgetProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectWidgetProperty(const QString &_name = QString(), ObjectWidget *objectWidget = nullptr,
                         bool _privateProperty = true);
    explicit ObjectWidgetProperty(const ObjectWidgetProperty *other);
    ObjectProperty *clone() override;

    QPointer<ObjectWidget> heldObjectWidget;
};

// Relays the answer of a window opened by a field editor back to it without
// either knowing the other.
class ZVMETAGUI_EXPORT IntermediateRefreshMethodConnector : public QObject
{
    Q_OBJECT

public:
    explicit IntermediateRefreshMethodConnector(QObject *parent = nullptr) : QObject(parent) {}

signals:
    void onRefreshMethodActivated(const QVariant &data);
    void finishWork();
};
