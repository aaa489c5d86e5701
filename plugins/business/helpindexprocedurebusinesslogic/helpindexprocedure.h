#pragma once

// The procedure "Help": the help of the object the user works with. It
// works out the object's help module names and hands them on as
// "settingsMap" ({"nameModule", "primaryNameModule"}) to the procedure's own
// form or script when the project gives it one; otherwise it opens the help
// window at the object's article.

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

class HelpIndexProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    HelpIndexProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class HelpIndexProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
