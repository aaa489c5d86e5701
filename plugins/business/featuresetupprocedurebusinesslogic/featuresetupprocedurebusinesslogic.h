#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "objects/objectwidget.h"

#include <QHash>
#include <QPointer>

// The procedure "SetFunctionalFeatures": a dialog
// ("setFunctionalFeaturesDialog" of the data storage) with a field frame
// per functional feature; saving puts the values changed in the dialog (as
// booleans) over the set stored now in the register
// "ЗначенияФункциональныхОсобенностей" (one set for the whole project) and
// the stored set into the feature cache. A feature the dialog only showed
// keeps what is stored, also when another administrator changed it after
// the dialog opened.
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
    struct Dialog
    {
        QList<FieldEditPointer> edits;
        // What each editor showed when the dialog opened (or at its last
        // save), by feature name: the save writes only the values changed
        // since.
        QVariantMap shown;
    };
    QHash<const QObject *, Dialog> dialogs;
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
