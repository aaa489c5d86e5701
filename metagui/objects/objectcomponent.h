#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

// The object that the root of a component becomes in a form. It owns no
// widget: it shows the widget of its first child object widget and places
// children into its named inner container.
class ZVMETAGUI_EXPORT ObjectComponent : public ObjectWidget
{
    Q_OBJECT

public:
    explicit ObjectComponent(const ObjectPropertyList &_properties = ObjectPropertyList());
    // The "fastOverload" property's map (the class named in it), as its
    // value reads back: the creator takes the children's overrides from it
    // without the component's whole property list.
    QVariantMap fastOverloadAsRead() const;

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    QWidget *getWidget() const override;
    ObjectWidget *getObjectWidgetForChilds() const override;
    QWidget *getWidgetForChilds() const override;
    QLayout *getLayout() const override;
    QMap<QString, QString> getTransformationClasses() const override;
    bool isCanAddChild() const override;
    bool isUnique() const;
    bool isEmbedded() const;

private:
    bool checkScopeFlag(bool field, const QString &name) const;
    QVariantMap fastOverloadWithClass() const;

    QString componentDescription;
    QString componentIconName;
    QString componentGroup;
    QString componentObjectForChilds;
    bool unique = false;
    bool embedded = false;
    QVariantMap fastOverload;
};

class ObjectComponentCreator;
#define ObjectComponentCreator_iid "Vorn.ZV.ObjectComponentCreator/1.0"
Q_DECLARE_INTERFACE(ObjectComponentCreator, ObjectComponentCreator_iid)

// The creator of one component class: it holds the parsed component
// template and builds a fresh object tree from a copy of it on each use.
class ZVMETAGUI_EXPORT ObjectComponentCreator : public ObjectBaseCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectBaseCreator ObjectComponentCreator)

public:
    ObjectComponentCreator();
    ~ObjectComponentCreator() override;

    static ObjectComponentCreator *createComponentCreator(const QString &filePath, const QString &text,
                                                          bool temporary);
    static void loadComponentCreator(const QString &filePath, const QString &text, bool temporary);
    static void loadTemporaryComponentCreator(const QString &filePath);
    static void loadImportantInternalComponentCreators();
    static void loadComponentCreators();
    // The rows of the templates dictionary marked as components.
    static void loadDictionaryComponentCreators();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
    virtual QString getComponentFilePath() const;
    virtual QString getObjectForChilds() const;

private:
    QString componentFilePath;
    QString objectForChilds;
};
