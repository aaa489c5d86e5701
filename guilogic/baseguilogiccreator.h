#pragma once

#include "zvguilogic_global.h"

#include "objecthelper.h"

#include <QObject>
#include <QString>

class BaseGuiLogic;

// The plug-in interface of GUI-logic creators. A creator is registered under
// "<destination purpose>.<destination alias>" (both "*" in the base); the
// first creator registered under a key keeps it. A plug-in's root instance
// answers the interface id below.
class ZVGUILOGIC_EXPORT BaseGuiLogicCreator : public QObject
{
    Q_OBJECT

public:
    explicit BaseGuiLogicCreator(QObject *parent = nullptr);
    ~BaseGuiLogicCreator() override;

    // Called once, when the creator is registered.
    virtual void init();
    virtual QString getDestinationPurpose();
    virtual QString getDestinationAlias();
    // A new GUI logic for the pair; the caller owns it.
    virtual BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                                 const ObjectHelper::ObjectInfo &parentObjectInfo);
};

#define BaseGuiLogicCreator_iid "Vorn.ZV.BaseGuiLogicCreator/1.0"
Q_DECLARE_INTERFACE(BaseGuiLogicCreator, BaseGuiLogicCreator_iid)
