#pragma once

#include "zvbizlogic_global.h"

#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class BaseBusinessLogic;
class BaseBusinessLogicCreator;
class ObjectBaseTemplate;
class ObjectDataUnit;

// The process-wide registry and dispatcher of business logics: the creators
// of the business plug-ins and the built-in kinds under "purpose.alias"
// keys, the live logics (a cache per object and parent), the operation entry
// points, the relay of GUI requests, the scripts and templates
// dictionaries, and the "businessLogicHelper" script module.
class ZVBIZLOGIC_EXPORT BusinessLogicHelper : public QObject
{
    Q_OBJECT

public:
    explicit BusinessLogicHelper(QObject *parent = nullptr);
    ~BusinessLogicHelper() override;

    void init();
    void connectHelpersSignals();
    void addBusinessLogicCreator(BaseBusinessLogicCreator *creator);
    void loadPlugins();
    BaseBusinessLogic *findBusinessLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                         const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &objectAlias);
    BaseBusinessLogic *createBusinessLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                           const ObjectHelper::ObjectInfo &parentObjectInfo);
    BaseBusinessLogic *createBusinessLogicByAlias(const ObjectHelper::ObjectInfo &objectInfo,
                                                  const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                  const QString &objectAlias);
    // The one gate of the registry (docs/zvsecurity.md "One gate"): a
    // procedure or a report runs only for a user with the VIEW right to it.
    // Both create calls ask it before a logic is found or made, so that no
    // plug-in's code (not even its constructor) runs for a user without the
    // right: he gets a stand-in logic that refuses every operation with the
    // reason, shows it, and writes nothing. Empty when the object may run.
    QString refusalFor(const ObjectHelper::ObjectInfo &objectInfo,
                       const ObjectHelper::ObjectInfo &parentObjectInfo) const;
    // Whether the logic is the stand-in of a refused object.
    static bool isRefusal(const BaseBusinessLogic *businessLogic);
    void deleteBusinessLogic(BaseBusinessLogic *businessLogic);
    void deleteBusinessLogics();
    // A logic whose object info changed (a record that received its id)
    // is found under its new identity from now on.
    void businessLogicIdentityChanged(BaseBusinessLogic *businessLogic);
    int businessLogicsCount() const { return businessLogics.size(); }
    // Both load the waiting plug-ins they need first (see loadPlugins).
    QStringList creatorKeys() const;
    BaseBusinessLogicCreator *findCreator(const QString &key) const;

    ObjectOperationResult executeGuiOperation(const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &parentObjectInfo,
                                              const ObjectHelper::ObjectOperation &operation,
                                              const ObjectPropertyList &properties);
    void refreshGui(const ObjectHelper::ObjectInfo &objectInfo, const ObjectPropertyList &properties);
    void refreshGuiLogic(const ObjectHelper::ObjectInfo &objectInfo, const ObjectPropertyList &properties);
    void addModulesToScriptHelper();
    void addQtScriptsDictObjectDataUnit();
    void addTemplatesDictObjectDataUnit();
    QPointer<ObjectDataUnit> getQtScriptsDictObjectDataUnit();
    QPointer<ObjectDataUnit> getTemplatesDictObjectDataUnit();
    bool useScriptsFromFiles() const { return useScriptsFromFilesSwitch; }
    void setUseScriptsFromFiles(bool value) { useScriptsFromFilesSwitch = value; }
    void showUseScriptsFromFilesWarning();
    void showErrorMessageIfNoTableInDb(const ObjectHelper::ObjectInfo &objectInfo);

public slots:
    virtual void executeOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                  ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                  bool execOnAppServer);
    void executeOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                          ObjectHelper::ObjectOperation operation, ObjectPropertyList properties);
    void executeOperation(QVariantMap paramsMap);
    virtual void executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                       ObjectHelper::ObjectInfo parentObjectInfo,
                                       ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                       bool execOnAppServer);
    void executeChildOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                               ObjectHelper::ObjectOperation operation, ObjectPropertyList properties);
    void executeChildOperation(QVariantMap paramsMap);
    virtual ObjectBaseTemplate *getObjectTemplate(ObjectHelper::ObjectInfo objectInfo,
                                                  ObjectHelper::ObjectInfo parentObjectInfo,
                                                  ObjectPropertyList properties);
    ObjectBaseTemplate *getObjectTemplate(QString objectAlias, ObjectPropertyList properties);
    QVariant getObjectTemplate(QVariantMap paramsMap);
    void getScriptText(QString scriptName, QString relativePath, QString extension, QString *scriptText);

signals:
    void executeGuiOperationSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                   ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                   ObjectOperationResult &result);
    void refreshGuiLogicSignal(ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties);
    void refreshGuiSignal(ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties);

private:
    static QString logicKey(const ObjectHelper::ObjectInfo &objectInfo,
                            const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &objectAlias);
    void addLogic(BaseBusinessLogic *logic);
    QPointer<ObjectDataUnit> dictionaryUnit(const QString &alias);
    BaseBusinessLogic *refusedLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                    const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &objectAlias);

    void insertCreator(const QString &key, BaseBusinessLogicCreator *creator);
    void loadPlugin(const QString &file, const QString &declaredKey);
    // The registry's answer for the key, its waiting plug-ins loaded first.
    BaseBusinessLogicCreator *creatorFor(const QString &key);
    void resolveKey(const QString &key);
    void resolveAll();

    QMap<QString, BaseBusinessLogicCreator *> businessLogicCreators;
    // The plug-ins whose metadata names the key they serve, not loaded yet:
    // the key and the file, in the order the search found them.
    QList<QPair<QString, QString>> waitingPlugins;
    QList<BaseBusinessLogic *> businessLogics;
    // The live logics by object, parent and alias, so that finding the
    // logic of a record does not walk every live logic.
    QMultiHash<QString, BaseBusinessLogic *> businessLogicsByKey;
    QHash<BaseBusinessLogic *, QString> businessLogicKeys;
    // The stand-ins of refused objects, one per key, kept apart from the
    // live logics (never found for a user who has the right).
    QHash<QString, BaseBusinessLogic *> refusedLogics;
    bool useScriptsFromFilesSwitch = false;
    QPointer<ObjectDataUnit> qtScriptsDictObjectDataUnit;
    QPointer<ObjectDataUnit> templatesDictObjectDataUnit;
};

// Forwards the operations a caller marks for the application server, and
// every form-template request, to the application server when one is named.
class ZVBIZLOGIC_EXPORT BusinessLogicHelperProxy : public BusinessLogicHelper
{
    Q_OBJECT

public:
    explicit BusinessLogicHelperProxy(QObject *parent = nullptr);
    using BusinessLogicHelper::executeChildOperation;
    using BusinessLogicHelper::executeOperation;
    using BusinessLogicHelper::getObjectTemplate;

public slots:
    void executeOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                          ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                          bool execOnAppServer) override;
    void executeChildOperation(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                               ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                               bool execOnAppServer) override;
    ObjectBaseTemplate *getObjectTemplate(ObjectHelper::ObjectInfo objectInfo,
                                          ObjectHelper::ObjectInfo parentObjectInfo,
                                          ObjectPropertyList properties) override;

private:
    QVariantMap requestMap(const ObjectHelper::ObjectInfo &objectInfo,
                           const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &operation,
                           const ObjectPropertyList &properties, bool withOperation) const;
};

ZVBIZLOGIC_EXPORT extern BusinessLogicHelper *businessLogicHelper;
ZVBIZLOGIC_EXPORT void createBusinessLogicHelper();
