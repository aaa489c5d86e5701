#pragma once

#include "zvguilogic_global.h"

#include "objecthelper.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class BaseGuiLogic;
class BaseGuiLogicCreator;
class ObjectWidget;

// The registry of GUI-logic creators (plug-ins of "plugins/gui" of both data
// storages, then the ten built-in creators), the cache of live GUI logics,
// one per pair of object info and parent object info, and the
// "guiLogicHelper" script module.
class ZVGUILOGIC_EXPORT GuiLogicHelper : public QObject
{
    Q_OBJECT

public:
    explicit GuiLogicHelper(QObject *parent = nullptr);
    ~GuiLogicHelper() override;

    void addGuiLogicCreator(BaseGuiLogicCreator *creator);
    void loadPlugins();
    void addModulesToScriptHelper();
    void init();
    void setUseScriptsFromFiles(bool value) { scriptsFromFiles = value; }
    bool useScriptsFromFiles() const { return scriptsFromFiles; }

    // The registry keys in order, for callers that list what is known.
    QStringList getGuiLogicCreatorKeys() const { return guiLogicCreators.keys(); }
    BaseGuiLogicCreator *getGuiLogicCreator(const QString &key) const { return guiLogicCreators.value(key); }

    // ---- the cache ----------------------------------------------------------------
    BaseGuiLogic *createGuiLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                 const ObjectHelper::ObjectInfo &parentObjectInfo, bool skipRightsCheck);
    BaseGuiLogic *findGuiLogic(const ObjectHelper::ObjectInfo &objectInfo,
                               const ObjectHelper::ObjectInfo &parentObjectInfo);
    void deleteGuiLogic(BaseGuiLogic *guiLogic);
    void deleteGuiLogics();
    void deleteGuiLogicsOfObject(const ObjectHelper::ObjectInfo &objectInfo);
    bool findAndCloseDialogs();
    ObjectWidget *findObjectWidget(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo,
                                   const QString &objectWidgetClass);
    QList<BaseGuiLogic *> getGuiLogics() const { return guiLogics; }

private:
    QMap<QString, BaseGuiLogicCreator *> guiLogicCreators;
    QList<BaseGuiLogic *> guiLogics;
    bool scriptsFromFiles = false;
};

// The one GUI-logic helper of the process; null until the GUI controller
// (or a test) creates it.
ZVGUILOGIC_EXPORT extern GuiLogicHelper *guiLogicHelper;
