#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "objects/objectwidget.h"

#include <QHash>
#include <QPointer>

// The procedure "SetOptions": a dialog ("setOptionsDialog" of the data
// storage) with a field frame per option that is not constant, the current
// user's own values (system options left out) or, for a super user who
// chooses so or with "showSystemOptions" true, the system values (only for
// an administrator: anyone else is refused before the dialog opens and at
// the save). The system dialog shows the stored system values, else the
// options' defaults (never the administrator's own values the session
// holds), and its save writes only what was changed in it. Saving
// (the dialog controller's custom save) puts the values into the register
// under the user's rights and, once stored, into the option cache; a
// refused save shows its reason. It writes the register "ЗначенияПараметровОкружения", re-applies the
// theme when "Тема" was shown and the style sheets when a style option was.
class OptionSetupProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    OptionSetupProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    bool editsUserValues() const { return userValues; }

signals:
    void dataChanged(bool haveChanges);

private slots:
    void save();

private:
    // Shows the reason and records the operation as failed.
    void refuse(const QString &reason, const ObjectPropertyList &properties);

    // The editors and the set (the user's or the system values) of the
    // dialog the last operation opened.
    QList<FieldEditPointer> fieldEdits;
    bool userValues = true;
    // One logic serves every dialog it opened, each open as long as the
    // user likes: a dialog's save stores that dialog's editors into the
    // set it was opened for, and clears the change mark of that dialog
    // alone (by its controller).
    struct Dialog
    {
        QList<FieldEditPointer> edits;
        bool userValues = true;
        // What each editor showed when the dialog opened, by option name:
        // the system dialog writes only the values changed since.
        QVariantMap shown;
    };
    QHash<const QObject *, Dialog> dialogs;
    QPointer<QObject> lastController;
};

class OptionSetupProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.OptionSetupProcedureBusinessLogicCreator" FILE "optionsetupprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
