#pragma once

#include "zvmetagui_global.h"
#include "objectproperty.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class ObjectBase;
class ObjectBaseTemplate;
class ObjectWidget;
class QWidget;

// A creator stands for one object class of the form templates and builds
// instances of it from a property list. All creators live in one registry
// keyed by object class; form building looks them up there.
class ZVMETAGUI_EXPORT ObjectBaseCreator : public QObject
{
    Q_OBJECT

public:
    ObjectBaseCreator();
    ~ObjectBaseCreator() override;

    // ---- the registry ------------------------------------------------------
    static void addObjectCreator(const QPointer<ObjectBaseCreator> &creator, bool replace);
    static QPointer<ObjectBaseCreator> getObjectCreator(const QString &objectClass);
    static QList<QPointer<ObjectBaseCreator>> getObjectCreators();
    static bool removeComponentCreator(const QPointer<ObjectBaseCreator> &creator);
    static void loadImportantInternalObjectCreators();
    static void loadObjectCreators();
    static void loadInternalObjectCreators();
    // Registers a built-in creator class of the first or second group; the
    // groups are filled by the parts of the library that build those classes.
    typedef ObjectBaseCreator *(*CreatorFactory)();
    static void registerInternalCreatorFactory(bool important, int position, CreatorFactory factory);

    // ---- building objects from templates ------------------------------------
    static ObjectBase *createObject(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties,
                                    const QVariantMap &overloads, const QString &parentName, bool *canceled);
    static ObjectBase *createChildObjects(ObjectBase *object, ObjectBaseTemplate *objectTemplate,
                                          const ObjectPropertyList &properties, const QVariantMap &overloads,
                                          const QString &fullName);

    bool isTemporaryComponent() const { return temporaryComponent; }

public slots:
    virtual QString getObjectClass() const;
    virtual QString getObjectDescription() const;
    virtual QString getObjectIconName() const;
    virtual QString getObjectGroup() const;
    virtual ObjectBaseTemplate *getObjectTemplate() const;
    virtual bool isContainerRequired() const;
    virtual bool haveAutoConnections() const;
    virtual ObjectBase *construct(const ObjectPropertyList &properties);

protected:
    QString objectClass;
    QString objectDescription;
    QString objectIconName;
    QString objectGroup;
    ObjectBaseTemplate *objectTemplate = nullptr;
    bool temporaryComponent = false;
};

#define ObjectBaseCreator_iid "Vorn.ZV.ObjectBaseCreator/1.0"
Q_DECLARE_INTERFACE(ObjectBaseCreator, ObjectBaseCreator_iid)

// The creator base of every visible object.
class ZVMETAGUI_EXPORT ObjectWidgetCreator : public ObjectBaseCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectBaseCreator)

public:
    ObjectWidgetCreator();

    static void addObjectWidgetCreator(ObjectWidgetCreator *creator);
    static QList<ObjectWidgetCreator *> getObjectWidgetCreators();
    static ObjectWidget *createObjectWidget(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties,
                                            ObjectWidget *rootObjectWidget, QWidget *parentWidget,
                                            bool needCreateChildObjectWidget);
    static ObjectWidget *initObjectWidget(ObjectBase *object, ObjectWidget *rootObjectWidget, QWidget *parentWidget);

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
    virtual bool isToolWidget() const;
};

#define ObjectWidgetCreator_iid "Vorn.ZV.ObjectWidgetCreator/1.0"
Q_DECLARE_INTERFACE(ObjectWidgetCreator, ObjectWidgetCreator_iid)

class ZVMETAGUI_EXPORT ObjectDataSourceCreator : public ObjectBaseCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectBaseCreator)

public:
    ObjectDataSourceCreator();
    static void addObjectDataSourceCreator(ObjectDataSourceCreator *creator);
};

class ZVMETAGUI_EXPORT ObjectControllerCreator : public ObjectBaseCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectBaseCreator)

public:
    ObjectControllerCreator();
    static void addObjectControllerCreator(ObjectControllerCreator *creator);
};

// Whether the object answers the interface id (Qt's interface cast).
ZVMETAGUI_EXPORT bool answersInterface(QObject *object, const char *iid);

// The query constructor ("QueryConstructDialog") opened as a modal form over
// the query text (a condition alone when conditionOnly is set), its accept
// joined to the receiver's acceptMetaQuerySlot(QString); null, logged under
// the caller's name, when the dialog was not made.
ZVMETAGUI_EXPORT ObjectWidget *openQueryConstructor(const QString &queryText, bool conditionOnly, QObject *receiver,
                                                    const char *caller);
