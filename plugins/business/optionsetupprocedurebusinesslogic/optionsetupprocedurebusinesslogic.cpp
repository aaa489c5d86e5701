// The option editor.
#include "optionsetupprocedurebusinesslogic.h"

#include "valuesetupdialog.h"

#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "optionvalues.h"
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

// The options' defaults of the metabase, by name. The cache holds the
// session's values (the administrator's own over the system ones), which
// are no system values: the options are read again, one statement, and the
// session's values put back.
QVariantMap optionDefaults()
{
    QVariantMap defaults;
    if (!objectHelper || !objectDataHelper)
        return defaults;
    const QList<ObjectHelper::OptionCache> session = objectHelper->getOptions();
    objectDataHelper->loadOptions();
    const QList<ObjectHelper::OptionCache> read = objectHelper->getOptions();
    if (read.isEmpty()) {
        // Nothing read: the cache stays as it was.
        objectHelper->clearOptions();
        for (const ObjectHelper::OptionCache &option : session)
            objectHelper->addOption(option);
        return defaults;
    }
    for (const ObjectHelper::OptionCache &option : read)
        defaults.insert(option.name, option.value);
    for (const ObjectHelper::OptionCache &option : session)
        objectHelper->setOptionValue(option.name, option.value);
    return defaults;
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
    // An option the system row does not hold shows its default: the
    // session's value may be the administrator's own.
    const QVariantMap defaults = userValues ? QVariantMap() : optionDefaults();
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
            const QVariant value = loaded.contains(option.name)          ? loaded.value(option.name)
                                   : !userValues && defaults.contains(option.name) ? defaults.value(option.name)
                                                                                   : option.value;
            const FieldInfo field =
                zvvaluesetup::fieldOf(option.name, option.comment, option.description, option.typeInfo, value, true);
            zvvaluesetup::addFieldFrame(dialog, controller, field, fieldEdits);
        }
        if (controller) {
            QVariantMap shown;
            for (FieldEdit *edit : editsOf(fieldEdits))
                shown.insert(edit->getFieldInfo().fieldMetaAlias, edit->getValue());
            dialogs.insert(controller, Dialog{fieldEdits, userValues, shown});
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
    // The dialog writes the values changed in it over those stored now; a
    // value it does not show, or shows unchanged, stays as it is.
    if (edits.isEmpty())
        return;
    FieldEdit::prepareEdits(edits);
    // What an editor cannot give back (a number it refused keeps the value
    // held before) stops the save, as a record form's does: saved on, the
    // option kept its old value while the dialog said nothing and let the
    // typed text go.
    const QStringList refusals = FieldEdit::saveRefusals(edits);
    if (!refusals.isEmpty()) {
        refuse(refusals.join(QLatin1Char('\n')), ObjectPropertyList());
        return;
    }
    // A port out of its range: nothing is stored, the dialog keeps what was
    // typed.
    for (FieldEdit *edit : edits) {
        const FieldInfo field = edit->getFieldInfo();
        const QString refused = zvoptionvalues::refusal(field.fieldMetaAlias, field.shownName(), edit->getValue());
        if (!refused.isEmpty()) {
            refuse(refused, ObjectPropertyList());
            return;
        }
    }
    // Either dialog writes what was changed in it; what it only showed (a
    // default, or for a user the system value in force) stays unwritten,
    // so that an untouched option keeps following the system value.
    // The stored values read and written while the register is held: a
    // save another session makes meanwhile waits, or is waited for and read.
    ObjectDataHelper::RegisterWrite write(objectDataHelper, ObjectDataHelper::RegisterWrite::OptionValues);
    bool readable = false;
    QVariantMap values = objectDataHelper->loadOptionsValues(user, false, &readable);
    if (!readable) {
        write.rollback();
        ZV_LOG(Log::ErrorMessages) << "OptionSetupProcedureBusinessLogic::Stored values not read, nothing saved";
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Параметры не сохранены"),
                                          QStringLiteral("Не удалось прочитать сохранённые значения параметров."),
                                          QString(), QString(), 0, 4);
        return;
    }
    const QVariantMap shown = dialog != dialogs.constEnd() ? dialog->shown : QVariantMap();
    // A user who gives an option back the system value follows the system
    // value again: the option leaves his row (kept there, it stayed at that
    // value whatever the administrator set later, and the dialog had no
    // other way back). The system row over the metabase's defaults.
    QVariantMap system;
    bool systemRead = false;
    if (ownValues) {
        system = optionDefaults();
        const QVariantMap stored = objectDataHelper->loadOptionsValues(0, false, &systemRead);
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            system.insert(it.key(), it.value());
    }
    QVariantMap changed;
    QStringList followed;
    bool style = false;
    for (FieldEdit *edit : edits) {
        const QString key = edit->getFieldInfo().fieldMetaAlias;
        const QVariant value = edit->getValue();
        if (shown.contains(key) && shown.value(key) == value)
            continue;
        if (systemRead && system.contains(key) && system.value(key).toString() == value.toString()) {
            values.remove(key);
            followed.append(key);
        } else {
            values.insert(key, value);
        }
        changed.insert(key, value);
        if (objectHelper->isStyleOption(key))
            style = true;
    }
    FieldEdit::cleanEdits(edits);
    // The values reach the cache only once they are stored: a refused save
    // (the register's rights) says why and changes nothing.
    ObjectOperationResult saved = objectDataHelper->saveOptionsValues(user, values);
    if (saved.result == QLatin1String("SUCCESS") && !write.commit())
        saved = ObjectOperationResult(QStringLiteral("FAIL"),
                                      QStringLiteral("Запись значений параметров не подтверждена сервером"));
    write.rollback();
    if (saved.result != QLatin1String("SUCCESS")) {
        refuse(saved.errorMessage.isEmpty() ? QStringLiteral("Запись значений параметров не выполнена")
                                            : saved.errorMessage,
               ObjectPropertyList());
        return;
    }
    // The session takes a system value where the user has none of his own
    // (his own stays in force for him).
    QVariantMap own;
    if (!ownValues)
        own = objectDataHelper->loadOptionsValues(globalProjectSettings.getUser().id, false);
    const QVariantMap &taken = ownValues ? values : changed;
    for (auto it = taken.constBegin(); it != taken.constEnd(); ++it)
        if (ownValues || !own.contains(it.key()))
            objectHelper->setOptionValue(it.key(), it.value());
    for (const QString &key : qAsConst(followed))
        objectHelper->setOptionValue(key, system.value(key));
    if (dialog != dialogs.constEnd()) {
        // What is stored now is what the dialog shows.
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
            dialogs[controller].shown.insert(it.key(), it.value());
    }
    const QString theme = QStringLiteral("Тема");
    if (styleHelper) {
        if (taken.contains(theme) && (ownValues || !own.contains(theme)))
            styleHelper->reloadAppTheme(taken.value(theme).toString());
        else if (followed.contains(theme))
            styleHelper->reloadAppTheme(system.value(theme).toString());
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
