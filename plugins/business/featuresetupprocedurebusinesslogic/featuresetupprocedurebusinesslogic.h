#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "objects/objectwidget.h"

#include <QHash>
#include <QPointer>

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
    // The editors of the dialog the last operation opened.
    QList<FieldEditPointer> fieldEdits;
    // One logic serves every dialog it opened: a dialog's save stores that
    // dialog's editors and clears the change mark of that dialog alone
    // (the editors by the dialog's controller).
    QHash<const QObject *, QList<FieldEditPointer>> dialogs;
    QPointer<QObject> lastController;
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
