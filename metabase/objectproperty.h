#pragma once

#include "zvmetabase_global.h"
#include "fieldinfo.h"
#include "objecthelper.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// A named property of a form object, template, operation or procedure.
// Lists of shared pointers (ObjectPropertyList) carry them; copies of a list
// share the property objects, clone() makes an independent one. Every
// constructor sets the object name to the class name, which is the class
// tag ("objectPropertyClass") of the map form.
class ZVMETABASE_EXPORT ObjectProperty : public QObject
{
    Q_OBJECT

public:
    ObjectProperty(const QVariantMap &map, QObject *_owner);
    ObjectProperty(const QString &_name = QString(), bool _privateProperty = true);
    explicit ObjectProperty(const ObjectProperty *other);
    ~ObjectProperty() override;

    virtual ObjectProperty *clone();
    virtual QString getFieldInfoMetaAlias();
    virtual FieldInfo toFieldInfo();
    virtual void fromFieldInfo(const FieldInfo &fieldInfo);
    virtual QVariant toVariant();
    virtual void fromVariant(const QVariant &variant);
    virtual QVariantMap toMap() const;

    bool isEmpty() const;

    // The property that a search of one list by name and target selects: a
    // property aimed at objectName wins, else the last general one.
    static ObjectPropertyPointer findInList(const ObjectPropertyList &properties, const QString &name,
                                            const QString &objectName = QString());

    QString name;
    QString group;
    QObject *owner = nullptr;
    bool privateProperty = true;
    bool editableProperty = false;
    bool uniqueProperty = true;
    bool logicParamProperty = false;
    QStringList targetNames;

protected:
    // The base part of fromFieldInfo; true when the field names this property.
    bool fromFieldInfoBase(const FieldInfo &fieldInfo);
};

// A property holding one value of any type with the attributes that say how
// it is edited ("caption", "defaultValue", "editType", "values").
class ZVMETABASE_EXPORT ObjectQVariantProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectQVariantProperty(const QVariantMap &map, QObject *_owner);
    ObjectQVariantProperty(const QString &_name = QString(), const QVariant &_value = QVariant(),
                           bool _privateProperty = true, const QVariantMap &_attributes = QVariantMap());
    explicit ObjectQVariantProperty(const ObjectQVariantProperty *other);
    ~ObjectQVariantProperty() override;

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariant toVariant() override;
    QVariantMap toMap() const override;

    // Declares a setting in a property list: adds it when the list lacks it,
    // otherwise updates its description and keeps its value.
    static void addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties, const QString &_name,
                                  const QVariant &_value, const QString &caption, const QVariant &defaultValue,
                                  const QString &_group, const QString &editType, const QStringList &values,
                                  bool _privateProperty);

    QVariant value;
    QVariantMap attributes;
};

// A property that takes its value from the value property of a list named
// by templatePropertyName.
class ZVMETABASE_EXPORT ObjectTemplateProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectTemplateProperty(const QVariantMap &map, QObject *_owner);
    ObjectTemplateProperty(const QString &_name = QString(), const QString &_templatePropertyName = QString(),
                           bool _privateProperty = true);
    explicit ObjectTemplateProperty(const ObjectTemplateProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariantMap toMap() const override;

    static void addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties, const QString &_name,
                                  const QString &_templatePropertyName, const QString &_group, bool _privateProperty);
    bool fillValue(const ObjectPropertyList &properties);

    QString templatePropertyName;
    QVariant templatePropertyValue;
};

// A caption and a text.
class ZVMETABASE_EXPORT ObjectTextProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectTextProperty(const QVariantMap &map, QObject *_owner);
    ObjectTextProperty(const QString &_name = QString(), const QString &_caption = QString(),
                       const QString &_text = QString(), const QString &_group = QString(),
                       bool _privateProperty = true);
    explicit ObjectTextProperty(const ObjectTextProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariant toVariant() override;
    QVariantMap toMap() const override;

    QString caption;
    QString text;
};

// A guarded pointer to a live object; not serialised, so no map constructor.
class ZVMETABASE_EXPORT ObjectQObjectProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectQObjectProperty(const QString &_name = QString(), QObject *_object = nullptr, bool _privateProperty = true);
    explicit ObjectQObjectProperty(const ObjectQObjectProperty *other);

    ObjectProperty *clone() override;

    QPointer<QObject> object;
};

// The identity of a metadata object.
class ZVMETABASE_EXPORT ObjectInfoProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectInfoProperty(const QVariantMap &map, QObject *_owner);
    ObjectInfoProperty(const QString &_name = QString(),
                       const ObjectHelper::ObjectInfo &_objectInfo = ObjectHelper::ObjectInfo(),
                       bool _privateProperty = true);
    explicit ObjectInfoProperty(const ObjectInfoProperty *other);

    ObjectProperty *clone() override;
    QVariant toVariant() override;
    void fromVariant(const QVariant &variant) override;
    QVariantMap toMap() const override;

    ObjectHelper::ObjectInfo objectInfo;
};

// One field description.
class ZVMETABASE_EXPORT ObjectFieldInfoProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectFieldInfoProperty(const QVariantMap &map, QObject *_owner);
    ObjectFieldInfoProperty(const QString &_name = QString(), const FieldInfo &_fieldInfo = FieldInfo(),
                            bool _privateProperty = true);
    explicit ObjectFieldInfoProperty(const ObjectFieldInfoProperty *other);

    ObjectProperty *clone() override;
    QVariantMap toMap() const override;

    FieldInfo fieldInfo;
};

// A list of field descriptions.
class ZVMETABASE_EXPORT ObjectFieldsProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectFieldsProperty(const QVariantMap &map, QObject *_owner);
    ObjectFieldsProperty(const QString &_name = QString(), const QList<FieldInfo> &_fieldInfos = QList<FieldInfo>(),
                         bool _privateProperty = true);
    explicit ObjectFieldsProperty(const ObjectFieldsProperty *other);

    ObjectProperty *clone() override;
    QVariantMap toMap() const override;

    QList<FieldInfo> fieldInfos;
};

// The general property of that name in the list, provided it is of class T.
template<class T>
QSharedPointer<T> findPropertyAs(const ObjectPropertyList &properties, const QString &name)
{
    const ObjectPropertyPointer found = objectHelper ? objectHelper->findProperty(properties, name, QString())
                                                     : ObjectProperty::findInList(properties, name, QString());
    return qSharedPointerObjectCast<T>(found);
}

template<class T, class... Args>
QSharedPointer<T> makeProperty(Args &&...args)
{
    return QSharedPointer<T>(new T(std::forward<Args>(args)...));
}
