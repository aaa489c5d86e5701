// The notifications list.
#include "notificationlistprocedurebusinesslogic.h"

#include "datasource/basedatasource.h"
#include "dbutils.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QtDebug>

NotificationListProcedureBusinessLogic::NotificationListProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                               const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("NotificationListProcedureBusinessLogic"));
}

QString NotificationListProcedureBusinessLogic::condition(const QString &objectUUID, quint64 userId)
{
    // The UUID sits between single quotes: its own quotes are doubled. The
    // user id is a number the program holds.
    QString quoted = objectUUID;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString user = QString::number(userId);
    return QStringLiteral("События.Код IN (SELECT События.Код AS Код FROM Справочник.События AS События "
                          "LEFT JOIN ТабличнаяЧасть.ПолучателиСобытия AS ПолучателиСобытия "
                          "ON События.Код = ПолучателиСобытия.Ссылка WHERE "
                          "События.СсылкаНаДокумент = '%1' AND "
                          "(События.Автор = %2 OR ПолучателиСобытия.НаименованиеПолучателя = %2) "
                          "GROUP BY События.Код)")
        .arg(quoted, user);
}

QString NotificationListProcedureBusinessLogic::uuidOfRecord(const ObjectInfo &record, const ObjectInfo &table)
{
    if (!objectDataHelper || record.objectId == 0 || !record.objectPurpose.endsWith(QLatin1String("_item"))
        || table.isEmpty() || table.objectId == 0)
        return QString();
    return objectDataHelper->getItemUuidById(table, record.objectId).trimmed();
}

void NotificationListProcedureBusinessLogic::executeOperation(const QString &operation,
                                                             const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (!objectHelper)
        return;
    documentInfo = ObjectInfo();
    documentParentInfo = ObjectInfo();
    if (const auto info = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("objectInfo"))) {
        qDebug() << "#objectInfo" << info->objectInfo.objectPurpose << info->objectInfo.objectId;
        qDebug() << objectHelper->fillObjectCaption(info->objectInfo, false, DBUtils::defaultConnectionName);
        documentInfo = info->objectInfo;
    }
    if (const auto info = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("parentObjectInfo"))) {
        qDebug() << "#parentObjectInfo" << info->objectInfo.objectPurpose << info->objectInfo.objectId;
        qDebug() << objectHelper->fillObjectCaption(info->objectInfo, false, DBUtils::defaultConnectionName);
        documentParentInfo = info->objectInfo;
    }
    // Each call names its document; the one of an earlier call is never
    // taken instead.
    const auto uuid = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("objectUUID"));
    objectUUID = uuid ? uuid->value.toString().trimmed() : QString();
    // A record form's command names no uuid: its data source gives the
    // stored record (its id) and the record's table, whose uuid is read.
    // A record not saved yet has no events.
    if (objectUUID.isEmpty())
        objectUUID = uuidOfRecord(documentInfo, documentParentInfo);
    // The data source a form script hands over may be one of a part table
    // of the form; the form's own one (a record with its table) is looked
    // for among the data sources of the form's root widget then.
    if (objectUUID.isEmpty()) {
        const auto root = findPropertyAs<ObjectWidgetProperty>(properties, QStringLiteral("rootObjectWidget"));
        if (root && root->heldObjectWidget) {
            for (const ObjectBasePointer &object : root->heldObjectWidget->getAllChildObjects()) {
                auto *source = qobject_cast<BaseDataSource *>(object.data());
                if (!source)
                    continue;
                objectUUID = uuidOfRecord(source->getObjectInfo(), source->getParentObjectInfo());
                if (!objectUUID.isEmpty())
                    break;
            }
        }
    }
    if (objectUUID.isEmpty()) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не указан документ, уведомления которого нужно показать"),
                                          QString(), QString(), QStringLiteral("Уведомления"), 0, 3);
        return;
    }

    const ObjectHelper::ObjectInfo events = objectHelper->getObjectByAlias(
        QStringLiteral("События"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectPropertyList listProperties;
    listProperties << ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("additionalWhereConditions"), condition(objectUUID, globalProjectSettings.getUser().id), true));
    if (objectGuiHelper)
        objectGuiHelper->executeOperation(events, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), listProperties);
}

QString NotificationListProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString NotificationListProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ShowNotification");
}

BaseBusinessLogic *NotificationListProcedureBusinessLogicCreator::create(
    const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new NotificationListProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
