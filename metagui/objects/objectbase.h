#pragma once

#include "zvmetagui_global.h"
#include "objectproperty.h"
#include "objects/objectscriptproperty.h"

#include <QHash>
#include <QMap>
#include <QVector>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class ObjectBase;
class ObjectBaseTemplate;
class ObjectScriptProperty;
class ObjectSignalProperty;
class QScriptEngine;

typedef QPointer<ObjectBase> ObjectBasePointer;
typedef QSharedPointer<ObjectScriptProperty> ObjectScriptPropertyPointer;

// The base of every object of a form built at run time from a form template:
// widgets, layouts, frames, data sources, controllers, components. It stands
// beside Qt's object tree: the form's own tree is held by the guarded child
// lists below, and an object owns its live own children and its template.
//
// The signals, the public slots and the order of the virtual operations are
// part of the interface that widget plug-ins build against.
class ZVMETAGUI_EXPORT ObjectBase : public QObject
{
    Q_OBJECT

public:
    // A call whose sender was given by pointer, or a handler whose receiver
    // was given by pointer (neither owned nor guarded).
    struct ZVMETAGUI_EXPORT DirectCall
    {
        DirectCall(const QString &_signature = QString(), QObject *_object = nullptr)
            : signature(_signature), object(_object) {}
        QString getCallKey() const;
        QString signature;
        QObject *object = nullptr;
    };
    struct ZVMETAGUI_EXPORT DirectHandler
    {
        DirectHandler(const QString &_signature = QString(), QObject *_object = nullptr)
            : signature(_signature), object(_object) {}
        QString getHandlerKey() const;
        QString signature;
        QObject *object = nullptr;
    };
    // One entry of the catalogue of requirement names.
    struct ZVMETAGUI_EXPORT ObjectRequirement
    {
        ObjectRequirement(const QString &_name = QString(), const QString &_description = QString(),
                          const QString &_group = QString())
            : name(_name), description(_description), group(_group) {}
        QString name;
        QString description;
        QString group;
    };

    ObjectBase();
    ~ObjectBase() override;

signals:
    void userSignal(int role, const QVariant &data);
    void operationExecuted();
    void createObjectStartSignal(QObject *forCreateObject);
    void createObjectFinishSignal(QObject *createdObject);
    void createChildObjectsFinished();

public slots:
    // ---- identity ----------------------------------------------------------
    virtual QString getObjectName() const;
    virtual QString getObjectType() const;
    virtual QString getObjectClass() const;
    virtual QString getObjectClassAlias() const;
    virtual ObjectBaseTemplate *getObjectTemplate() const;
    virtual void setObjectTemplate(ObjectBaseTemplate *_objectTemplate);

    // ---- properties --------------------------------------------------------
    virtual ObjectPropertyList getProperties() const;
    virtual ObjectPropertyList getFastConnectionSignalProperties() const;
    virtual ObjectPropertyList getAllProperties() const;
    virtual ObjectPropertyList getAllPropertiesOfAllChildObjects();
    virtual ObjectPropertyList getEditableProperties() const;
    virtual void setProperties(const ObjectPropertyList &_properties);
    virtual void setEditableProperties(const ObjectPropertyList &_properties);
    virtual void addProperty(const ObjectPropertyPointer &_property);
    virtual void removeProperty(const ObjectPropertyPointer &_property);
    virtual void resetProperties();
    virtual void setObjectProperty(const QString &name, const QVariant &value);
    virtual QVariant getObjectProperty(const QString &name) const;
    virtual bool isModal() const;
    virtual bool isSilentMode() const;

    // ---- signals, slots, virtual signals and scripts -----------------------
    virtual QMap<QString, QString> readSlots() const;
    virtual QMap<QString, QString> readSignals() const;
    static QString readSignal(QObject *object, int index);
    virtual QMap<QString, QString> readVirtualSignals() const;
    virtual QMap<QString, ObjectScriptPropertyPointer> readScripts() const;
    virtual QMap<QString, QString> getSlots();
    virtual QMap<QString, QString> getSignals();
    virtual QMap<QString, QString> getVirtualSignals();
    virtual QMap<QString, ObjectScriptPropertyPointer> getScripts();
    virtual QMultiMap<QString, QString> getCallHandlers() const;

    // ---- the object tree ---------------------------------------------------
    virtual ObjectBase *getRootObject() const;
    virtual void setRootObject(ObjectBase *_rootObject);
    virtual ObjectBase *getParentObject() const;
    virtual void setParentObject(ObjectBase *_parentObject);
    virtual bool isChildObjectsCreated() const;
    virtual void setChildObjectsCreated(bool _childObjectsCreated);
    void setPropertiesForCreatingChildObjects(const ObjectPropertyList &properties,
                                              const QVariantMap &fastOverloadObjectsPropertiesMap,
                                              const QString &fullObjectName);
    virtual ObjectBase *getComponentObject() const;
    virtual QList<ObjectBasePointer> getOwnChildObjects() const;
    virtual QList<ObjectBasePointer> getChildObjects() const;
    virtual QHash<QString, ObjectBasePointer> getChildObjectsHash(const QString &parentObjectKey) const;
    virtual QList<ObjectBasePointer> getChildObjectsOfComponentObject(bool reverseOrder) const;
    QList<ObjectBasePointer> getChildObjectsOfComponentObject() const { return getChildObjectsOfComponentObject(false); }
    virtual ObjectBase *findObjectInChildObjects(const QString &_objectName, const QString &_objectClass,
                                                 const QString &objectNameSeparator) const;
    ObjectBase *findObjectInChildObjects(const QString &_objectName, const QString &_objectClass) const
    {
        return findObjectInChildObjects(_objectName, _objectClass, QStringLiteral("."));
    }
    ObjectBase *findObjectInChildObjects(const QString &_objectName) const
    {
        return findObjectInChildObjects(_objectName, QStringLiteral("*"), QStringLiteral("."));
    }
    virtual QList<ObjectBasePointer> getAllChildObjects() const;
    virtual ObjectBase *findObjectInAllChildObjects(const QString &_objectName, const QString &_objectClass,
                                                    const QString &objectNameSeparator);
    ObjectBase *findObjectInAllChildObjects(const QString &_objectName, const QString &_objectClass)
    {
        return findObjectInAllChildObjects(_objectName, _objectClass, QStringLiteral("."));
    }
    ObjectBase *findObjectInAllChildObjects(const QString &_objectName)
    {
        return findObjectInAllChildObjects(_objectName, QStringLiteral("*"), QStringLiteral("."));
    }
    virtual ObjectBase *findObjectInTree(const QString &_objectName, const QString &_objectClass);
    ObjectBase *findObjectInTree(const QString &_objectName) { return findObjectInTree(_objectName, QStringLiteral("*")); }
    virtual QList<ObjectBasePointer> addChildObjects(const QList<ObjectBasePointer> &_childObjects);
    virtual ObjectBasePointer addChildObject(const ObjectBasePointer &_childObject);
    virtual bool checkAndCreateChildObjects(bool isForSimpleSyntax);
    bool checkAndCreateChildObjects() { return checkAndCreateChildObjects(false); }
    virtual void createChildObjects(bool withoutRefreshObject);
    void createChildObjects() { createChildObjects(false); }
    virtual void clearChildObjects();
    virtual void refreshObject();
    virtual bool isValid() const;
    virtual bool isCanAddChild() const;
    virtual QMap<QString, QString> getTransformationClasses() const;

    // ---- requirements ------------------------------------------------------
    virtual bool checkCreateRequirements(const QMap<QString, bool> &features) const;
    virtual bool checkVisibleRequirements(const QMap<QString, bool> &features) const;
    virtual bool checkEnabledRequirements(const QMap<QString, bool> &features) const;

    // ---- handlers ----------------------------------------------------------
    virtual void execHandler(const QString &handler);
    virtual QVariant execHandlerWithResult(const QString &handler);

    // ---- passed down the tree ----------------------------------------------
    virtual QStringList prepareDataForSave(ObjectPropertyList &properties);
    virtual void updateDataAfterSave(const ObjectPropertyList &properties);
    virtual void setReadOnly(bool _isReadOnly);
    virtual void emitUserSignal(int role, const QVariant &data);

    virtual bool haveCreateRequirements() const;
    virtual bool haveVisibleRequirements() const;
    virtual bool haveEnabledRequirements() const;

    virtual void makeAutoConnections();
    void connectCallHandlers(bool connectChildObjectsCallHandlers);
    void connectCallHandlers() { connectCallHandlers(true); }

public:
    // ---- requirements (static part) ----------------------------------------
    static bool checkRequirements(const QMap<QString, bool> &features, const QString &requirements);
    static QStringList getTableFeatures(const QString &tableFeatures);
    static QMap<QString, bool> getFeatures(const QStringList &tableFeatures);
    static QList<ObjectRequirement> getAllRequirements();
    static QList<ObjectRequirement> getAllAuthorizationModes();
    static QList<ObjectRequirement> getAllFunctionalFeatures();
    static QList<ObjectRequirement> getAllOperators();
    static QString getRequirementCaption(const QString &name, const QList<ObjectRequirement> &requirements);

    static QList<QObject *> findAllChildObjects(QObject *object);

    // ---- call handlers -----------------------------------------------------
    void addCallHandler(const QString &call, const QString &callObjectName, const QString &handler,
                        const QString &handlerObjectName, const QVariantMap &handlerProperties = QVariantMap(),
                        const QString &handlerScriptFileName = QString());
    void addCallHandler(const QString &call, const QString &callObjectName, const QString &handlerSignature,
                        QObject *handlerObject);
    void addCallHandler(const QString &callSignature, QObject *callObject, const QString &handler,
                        const QString &handlerObjectName, const QVariantMap &handlerProperties,
                        const QString &handlerScriptFileName);
    static void connectCallHandler(const QString &signal, QObject *sender, const QString &method, QObject *receiver);
    static void disconnectCallHandler(const QString &signal, QObject *sender, const QString &method,
                                      QObject *receiver);
    bool hasHandler(const QString &handler);
    QObject *getHandler(const QString &handler, QString &method, const QVariantMap &handlerProperties,
                        const QString &callSignature, QObject *sender);
    // The handler properties recorded for a handler key (kept beside the key,
    // so that their texts reach the handler unchanged).
    QVariantMap getHandlerProperties(const QString &handlerKey) const;

    // ---- virtual signals ---------------------------------------------------
    QMap<QPointer<ObjectBase>, QStringList> getCalls(const QString &call, ObjectBase *requester);
    QMap<QPointer<ObjectBase>, QStringList> findVirtualSignalCalls(const QString &name, ObjectBase *requester);
    QMap<QObject *, QStringList> findVirtualSignalHandlers(const QString &name, ObjectBase *requester);
    void connectVirtualSignal(const QString &name, QObject *receiver, const QString &method);
    void disconnectVirtualSignal(const QString &name, QObject *receiver, const QString &method);
    void connectToVirtualSignal(const QString &name, QObject *sender, const QString &signal);

    // ---- scripts -----------------------------------------------------------
    void addScript(const ObjectScriptPropertyPointer &script, bool clearCache);
    void addScriptProperty(const QString &name, const QString &fileName);
    void replaceScriptProperty(const QVariantMap &properties);
    QScriptEngine *getScriptEngine();
    static void makeAutoConnections(ObjectBase *sender, ObjectBase *receiver, const QString &name);

    // Key forms of the call handlers.
    static QString makeCallKey(const QString &callObjectName, const QString &call);
    static QString makeHandlerKey(const QString &handlerObjectName, const QString &scriptFileName,
                                  const QString &handler, const QVariantMap &handlerProperties);
    static QString removeSpaces(const QString &text);

public:
    // The call handlers with their keys read apart: one entry per call key
    // (in the keys' order), its handler keys as QMultiMap::values gives
    // them. The names are as the keys hold them (empty: the holder's own).
    struct ParsedHandler
    {
        QString handlerKey;
        QString handlerObjectName;
        QString handler;
    };
    struct ParsedCall
    {
        QString callKey;
        QString callObjectName;
        QString call;
        QVector<ParsedHandler> handlers;
    };
    const QVector<ParsedCall> &getParsedCallHandlers() const;
    // The method text ("1" or "2" and the signature) of a slot or signal of
    // this object's class named without spaces, as getSlots and getSignals
    // map it; empty when the class has none of that name.
    QString slotText(const QString &name) const;
    QString signalText(const QString &name) const;

protected:
    static ObjectBase *findBelow(const ObjectBase *start, const QString &name, const QString &objectClass,
                                 bool includeStart);
    template<class Matches>
    static ObjectBase *findInOwnChildren(const ObjectBase *start, const Matches &matches);
    bool formSwitch(const QString &name) const;
    QSharedPointer<ObjectQVariantProperty> findValueProperty(const QString &name, bool withTarget = true) const;
    bool findUnresolved(ObjectBase *start, const QString &_objectName, const QString &_objectClass,
                        const QString &separator, bool all, ObjectBase **result) const;
    void clearScriptsCache();

    ObjectBaseTemplate *objectTemplate = nullptr;
    ObjectBasePointer rootObject;
    ObjectBasePointer parentObject;
    QString requirementsForCreate;
    QString requirements;
    QString requirementsForEnabled;
    QList<ObjectBasePointer> childObjects;
    ObjectPropertyList properties;
    QList<QSharedPointer<ObjectSignalProperty>> signalProperties;
    QList<ObjectScriptPropertyPointer> scriptProperties;
    QMap<QString, QString> slotsMap;
    bool slotsRead = false;
    QMap<QString, QString> signalsMap;
    bool signalsRead = false;
    QMap<QString, QString> virtualSignalsMap;
    bool virtualSignalsRead = false;
    QMap<QString, ObjectScriptPropertyPointer> scriptsMap;
    bool scriptsRead = false;
    QMap<QString, DirectCall> directCalls;
    QMap<QString, DirectHandler> directHandlers;
    QMultiMap<QString, QString> callHandlers;
    QStringList connections;
    bool createChildObjectsWhenCreating = true;
    bool childObjectsCreated = false;
    ObjectPropertyList propertiesForCreatingChildObjects;
    QVariantMap fastOverloadObjectsPropertiesMap;
    QString fullObjectName;

private:
    // Handler properties by handler key, and the objects each made
    // connection joined (a connection whose objects are gone is made again).
    QHash<QString, QVariantMap> handlerPropertiesByKey;
    QHash<QString, QList<QPointer<QObject>>> connectionObjects;
    // callHandlers read apart, made again after a handler is added.
    mutable QVector<ParsedCall> parsedCallHandlers;
    mutable bool parsedCallHandlersValid = false;
    bool isConnectionMade(const QString &connectionKey);
    void addHandlerPair(const QString &callKey, const QString &handlerKey, const char *logText);
};

Q_DECLARE_METATYPE(ObjectBasePointer)
Q_DECLARE_METATYPE(QList<ObjectBasePointer>)
Q_DECLARE_METATYPE(ObjectScriptPropertyPointer)

// Registers the meta types of the form object model (idempotent).
ZVMETAGUI_EXPORT void registerObjectBaseMetaTypes();
