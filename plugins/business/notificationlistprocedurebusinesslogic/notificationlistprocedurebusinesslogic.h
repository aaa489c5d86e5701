#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "ShowNotification": opens the list of "События" with the
// events of the document "objectUUID" that the current user wrote or
// receives ("ПолучателиСобытия"), each once. Every call names its
// document: "objectUUID", or, from a record form's command, the stored
// record of the form ("objectInfo" an item with its id, "parentObjectInfo"
// its table). A call naming neither opens nothing and says so, rather than
// showing the events of the document of an earlier call.
class NotificationListProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    NotificationListProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The list's condition for the document and the user.
    static QString condition(const QString &objectUUID, quint64 userId);

private:
    // The uuid of the stored record "record" of the table "table", empty
    // when there is none (an unsaved record, no table).
    QString uuidOfRecord(const ObjectInfo &record, const ObjectInfo &table);

private:
    ObjectInfo documentInfo;
    ObjectInfo documentParentInfo;
    QString objectUUID;
};

class NotificationListProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.NotificationListProcedureBusinessLogicCreator" FILE
                      "notificationlistprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
