// The option editor.
#include "optionsetupprocedurebusinesslogic.h"

#include "valuesetupdialog.h"

#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "systemutils.h"

namespace {

QList<FieldEdit *> editsOf(const QList<FieldEditPointer> &objects)
{
    QList<FieldEdit *> edits;
    for (QObject *object : objects)
        if (auto *edit = qobject_cast<FieldEdit *>(object))
            edits.append(edit);
    return edits;
}

const char systemValuesRefusal[] = "Системные значения параметров изменяет только администратор";

// The dialog of that controller shows no pending changes.
void markUnchanged(QObject *controller)
{
    if (controller)
        QMetaObject::invokeMethod(controller, "dataChanged", Qt::DirectConnection, Q_ARG(bool, false));
}

} // namespace

OptionSetupProcedureBusinessLogic::OptionSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                     const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("OptionSetupProcedureBusinessLogic"));
}

void OptionSetupProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (!objectHelper || !objectDataHelper)
        return;
    userValues = true;
    if (const auto system = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("showSystemOptions"))) {
        userValues = !system->value.toBool();
    } else if (securityHelper && securityHelper->isCurrentUserSuperUser() && systemUtils) {
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("Выберите тип параметров"),
            QStringList{QStringLiteral("Пользовательские#default"), QStringLiteral("Системные"),
                        QStringLiteral("Отмена#escape")},
            0);
        if (answer == 2)
            return;
        userValues = answer == 0;
    }
    // The system values are the administrator's: the property alone opens
    // them to nobody else (before, any caller that passed it got them).
    if (!userValues && !SecurityHelper::currentUserIsAdministrator()) {
        refuse(QString::fromUtf8(systemValuesRefusal), properties);
        return;
    }
    fieldEdits.clear();

    // The options and their stored values first: a dialog without them
    // would show nothing or the defaults, and saving it would replace what
    // is stored.
    if (objectHelper->getOptions().isEmpty()) {
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
    }
    const quint64 user = userValues ? globalProjectSettings.getUser().id : 0;
    bool readable = false;
    const QVariantMap loaded = objectDataHelper->loadOptionsValues(user, true, &readable);
    if (objectHelper->getOptions().isEmpty() || !readable) {
        ZV_LOG(Log::ErrorMessages) << "OptionSetupProcedureBusinessLogic::Options not read" << objectHelper->getOptions().size()
                                   << readable;
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не удалось прочитать параметры"),
                                          QStringLiteral("Окно параметров не открыто, сохранённые значения не изменены."),
                                          QString(), QString(), 0, 4);
        return;
    }

    ObjectPropertyList dialogProperties;
    dialogProperties << ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("windowTitle"), objectHelper->fillObjectCaption(objectInfo, false, DBUtils::defaultConnectionName),
        false));
    ObjectWidget *dialog = zvvaluesetup::createDialog(QStringLiteral("setOptionsDialog"),
                                                      QStringLiteral("ОкноРедактораОпций"), dialogProperties);
    if (dialog) {
        BaseController *controller = zvvaluesetup::findController(dialog, QStringLiteral("КонтроллерРедактораОпций"));
        lastController = controller;
        if (controller)
            connect(controller, SIGNAL(customSaveStart()), this, SLOT(save()));
        for (const ObjectHelper::OptionCache &option : objectHelper->getOptions()) {
            if (option.isConst || (userValues && option.isSystem))
                continue;
            const QVariant value = loaded.contains(option.name) ? loaded.value(option.name) : option.value;
            const FieldInfo field =
                zvvaluesetup::fieldOf(option.name, option.comment, option.description, option.typeInfo, value, true);
            zvvaluesetup::addFieldFrame(dialog, controller, field, fieldEdits);
        }
        if (controller) {
            dialogs.insert(controller, Dialog{fieldEdits, userValues});
            connect(controller, &QObject::destroyed, this, [this](QObject *gone) { dialogs.remove(gone); });
        }
        dialog->refreshWidget();
        zvvaluesetup::arrangeFieldFrames(dialog);
        dialog->showWidget();
        markUnchanged(controller);
    }
    emit dataChanged(false);
}

void OptionSetupProcedureBusinessLogic::refuse(const QString &reason, const ObjectPropertyList &properties)
{
    ZV_LOG(Log::ErrorMessages) << "OptionSetupProcedureBusinessLogic::Refused:" << reason;
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Параметры не сохранены"), reason, QString(),
                                      QStringLiteral("Параметры"), 0, 3);
    operationFinished(QStringLiteral("GET"),
                      ObjectOperationResult(QStringLiteral("FAIL"), reason, reason, 3, 0), properties);
}

void OptionSetupProcedureBusinessLogic::save()
{
    if (!objectHelper || !objectDataHelper)
        return;
    // The dialog whose controller asks (the last one when called directly).
    QObject *controller = sender() ? sender() : lastController.data();
    const auto dialog = dialogs.constFind(controller);
    const bool ownValues = dialog != dialogs.constEnd() ? dialog->userValues : userValues;
    if (!ownValues && !SecurityHelper::currentUserIsAdministrator()) {
        refuse(QString::fromUtf8(systemValuesRefusal), ObjectPropertyList());
        return;
    }
    const QList<FieldEdit *> edits = editsOf(dialog != dialogs.constEnd() ? dialog->edits : fieldEdits);
    const quint64 user = ownValues ? globalProjectSettings.getUser().id : 0;
    // The dialog writes the values it shows over those stored now; a value
    // it does not show stays as it is.
    bool readable = false;
    QVariantMap values = objectDataHelper->loadOptionsValues(user, false, &readable);
    if (!readable) {
        ZV_LOG(Log::ErrorMessages) << "OptionSetupProcedureBusinessLogic::Stored values not read, nothing saved";
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Параметры не сохранены"),
                                          QStringLiteral("Не удалось прочитать сохранённые значения параметров."),
                                          QString(), QString(), 0, 4);
        return;
    }
    if (edits.isEmpty())
        return;
    FieldEdit::prepareEdits(edits);
    bool style = false;
    for (FieldEdit *edit : edits) {
        const QString key = edit->getFieldInfo().fieldMetaAlias;
        values.insert(key, edit->getValue());
        if (objectHelper->isStyleOption(key))
            style = true;
    }
    FieldEdit::cleanEdits(edits);
    // The values reach the cache only once they are stored: a refused save
    // (the register's rights) says why and changes nothing.
    const ObjectOperationResult saved =
        objectDataHelper->saveOptionsValues(user, values);
    if (saved.result != QLatin1String("SUCCESS")) {
        refuse(saved.errorMessage.isEmpty() ? QStringLiteral("Запись значений параметров не выполнена")
                                            : saved.errorMessage,
               ObjectPropertyList());
        return;
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        objectHelper->setOptionValue(it.key(), it.value());
    const QString theme = QStringLiteral("Тема");
    if (styleHelper) {
        if (values.contains(theme))
            styleHelper->reloadAppTheme(values.value(theme).toString());
        if (style)
            styleHelper->reloadAllStyleSheetsWithImagesTakenFromStyleOptions();
    }
    markUnchanged(controller);
    emit dataChanged(false);
}

QString OptionSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString OptionSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("SetOptions");
}

BaseBusinessLogic *OptionSetupProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                    const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new OptionSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
