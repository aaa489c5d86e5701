#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "objects/objectwidget.h"

// The procedure "SetFunctionalFeatures": a dialog
// ("setFunctionalFeaturesDialog" of the data storage) with a field frame
// per functional feature; saving puts the values (as booleans) into the
// feature cache and the register "ЗначенияФункциональныхОсобенностей",
// one set for the whole project.
class SetFunctionalFeaturesProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    SetFunctionalFeaturesProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

signals:
    void dataChanged(bool haveChanges);

private slots:
    void save();

private:
    QList<FieldEditPointer> fieldEdits;
};

class SetFunctionalFeaturesProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SetFunctionalFeaturesProcedureBusinessLogicCreator" FILE
                      "featuresetupprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
