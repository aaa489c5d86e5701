// The functional-feature editor.
#include "featuresetupprocedurebusinesslogic.h"

#include "valuesetupdialog.h"

#include "fieldedits/fieldedit.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "systemutils.h"

namespace {

// Narrows the stored pointers to field editors, keeping their order. qobject_cast gives null for a
// null pointer and for an object of another class, so both are left out.
QList<FieldEdit *> editsOf(const QList<FieldEditPointer> &objects)
{
    QList<FieldEdit *> edits;
    for (QObject *object : objects)
        if (auto *edit = qobject_cast<FieldEdit *>(object))
            edits.append(edit);
    return edits;
}

// The dialog of that controller shows no pending changes.
void markUnchanged(QObject *controller)
{
    // The call goes by name, so no controller type is needed here, and the direct connection makes
    // it finish before this function returns. A null controller is ignored.
    if (controller)
        QMetaObject::invokeMethod(controller, "dataChanged", Qt::DirectConnection, Q_ARG(bool, false));
}

} // namespace

SetFunctionalFeaturesProcedureBusinessLogic::SetFunctionalFeaturesProcedureBusinessLogic(
    const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("SetFunctionalFeaturesProcedureBusinessLogic"));
}

// Opens a new editor dialog at each call, whatever the operation. Every feature gets a field
// editor, and the values first shown are remembered per controller, so that save() can tell what
// was changed in that dialog.
void SetFunctionalFeaturesProcedureBusinessLogic::executeOperation(const QString &operation,
                                                                  const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    Q_UNUSED(properties)
    if (!objectHelper || !objectDataHelper)
        return;
    // This list holds the editors of the dialog opened last. Dialogs opened earlier keep their own
    // copy in the dialogs map.
    fieldEdits.clear();
    // The features and their stored values first: a dialog without them
    // would show nothing or the defaults, and saving it would replace what
    // is stored.
    if (objectHelper->getFunctionalFeatures().isEmpty()) {
        objectDataHelper->loadFunctionalFeatures();
        objectDataHelper->loadFunctionalFeaturesValuesAndSetFunctionalFeatures();
    }
    // Tells a failed read from a successful one that found no stored values; the map alone could
    // be empty in both cases.
    bool readable = false;
    const QVariantMap loaded = objectDataHelper->loadFunctionalFeaturesValues(&readable);
    // Either failure stops the opening: without features there is nothing to show, and without a
    // readable register the defaults would pass for stored values.
    if (objectHelper->getFunctionalFeatures().isEmpty() || !readable) {
        ZV_LOG(Log::ErrorMessages) << "SetFunctionalFeaturesProcedureBusinessLogic::Features not read"
                                   << objectHelper->getFunctionalFeatures().size() << readable;
        if (systemUtils)
            systemUtils->showErrorMessage(
                QStringLiteral("Не удалось прочитать функциональные возможности"),
                QStringLiteral("Окно функциональных возможностей не открыто, сохранённые значения не изменены."),
                QString(), QString(), 0, 4);
        return;
    }
    ObjectWidget *dialog = zvvaluesetup::createDialog(QStringLiteral("setFunctionalFeaturesDialog"),
                                                      QStringLiteral("ОкноРедактораФункциональныхОсобенностей"),
                                                      ObjectPropertyList());
    if (dialog) {
        BaseController *controller =
            zvvaluesetup::findController(dialog, QStringLiteral("КонтроллерРедактораФункциональныхОсобенностей"));
        lastController = controller;
        // The controller is the sender of this connection, and save() uses it to find which of
        // several open dialogs is being saved.
        if (controller)
            connect(controller, SIGNAL(customSaveStart()), this, SLOT(save()));
        for (const ObjectHelper::FunctionalFeatureCache &feature : objectHelper->getFunctionalFeatures()) {
            // A stored value wins over the cached one, and contains() makes a stored false count:
            // stored false with cached true shows false. The cached value stands in when nothing
            // is stored under the name.
            const QVariant value = loaded.contains(feature.name) ? loaded.value(feature.name) : QVariant(feature.value);
            zvvaluesetup::addFieldFrame(dialog, controller,
                                        zvvaluesetup::fieldOf(feature.name, feature.comment, feature.description,
                                                              feature.typeInfo, value, false),
                                        fieldEdits);
        }
        if (controller) {
            // The snapshot is read back from the editors, not taken from the loaded map, so save()
            // compares values that went through the same getValue().toBool() conversion.
            QVariantMap shown;
            for (FieldEdit *edit : editsOf(fieldEdits))
                shown.insert(edit->getFieldInfo().fieldMetaAlias, edit->getValue().toBool());
            dialogs.insert(controller, Dialog{fieldEdits, shown});
            // The map is keyed by address. Removing the entry with its controller keeps a later
            // controller at the same address from finding old editors and values.
            connect(controller, &QObject::destroyed, this, [this](QObject *gone) { dialogs.remove(gone); });
        }
        dialog->refreshWidget();
        zvvaluesetup::arrangeFieldFrames(dialog);
        dialog->showWidget();
        // Comes after filling, arranging and showing, so a change mark set during those steps does
        // not remain.
        markUnchanged(controller);
    }
    emit dataChanged(false);
}

// Merges the values changed in one dialog into the stored set, writes the set, and updates the
// cache and the dialog's snapshot after the write has succeeded.
void SetFunctionalFeaturesProcedureBusinessLogic::save()
{
    if (!objectHelper || !objectDataHelper)
        return;
    // The dialog whose controller asks (the last one when called directly).
    QObject *controller = sender() ? sender() : lastController.data();
    const auto dialog = dialogs.constFind(controller);
    // Without an entry for the controller, the editors of the dialog opened last are used.
    const QList<FieldEdit *> edits = editsOf(dialog != dialogs.constEnd() ? dialog->edits : fieldEdits);
    // The dialog writes the values changed in it over those stored now; a
    // value it does not show, or shows unchanged, stays as it is: another
    // administrator (or another window) may have changed it since the
    // dialog opened. Read and written while the register is held: a save
    // another session makes meanwhile waits, or is waited for and read.
    ObjectDataHelper::RegisterWrite write(objectDataHelper, ObjectDataHelper::RegisterWrite::FeatureValues);
    bool readable = false;
    QVariantMap values = objectDataHelper->loadFunctionalFeaturesValues(&readable);
    if (!readable) {
        // The write is ended before the message is shown, so it is not left open while the user
        // reads it.
        write.rollback();
        ZV_LOG(Log::ErrorMessages) << "SetFunctionalFeaturesProcedureBusinessLogic::Stored values not read, nothing saved";
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Функциональные возможности не сохранены"),
                                          QStringLiteral("Не удалось прочитать сохранённые значения."), QString(),
                                          QString(), 0, 4);
        return;
    }
    if (edits.isEmpty())
        return;
    FieldEdit::prepareEdits(edits);
    // With no snapshot the map is empty, so every editor's value counts as changed and is written.
    const QVariantMap shown = dialog != dialogs.constEnd() ? dialog->shown : QVariantMap();
    QVariantMap changed;
    for (FieldEdit *edit : edits) {
        const QString key = edit->getFieldInfo().fieldMetaAlias;
        const bool value = edit->getValue().toBool();
        // Example: A and B opened as false, another session has since stored A as true, and the
        // user turns B on. A still equals its snapshot and is skipped, so values keeps A true and
        // gets B true.
        if (shown.contains(key) && shown.value(key).toBool() == value)
            continue;
        changed.insert(key, value);
        values.insert(key, value);
    }
    FieldEdit::cleanEdits(edits);
    // Stored first, then cached: a refused save (the register's rights) is
    // shown with its reason, the cache and the dialog keep their state.
    ObjectOperationResult saved = objectDataHelper->saveFunctionalFeaturesValues(values);
    // The commit is tried after a successful save alone. A commit that fails turns the result into
    // FAIL, so the checks below handle both kinds of failure in one place.
    if (saved.result == QLatin1String("SUCCESS") && !write.commit())
        saved = ObjectOperationResult(QStringLiteral("FAIL"),
                                      QStringLiteral("Запись значений функциональных особенностей не подтверждена сервером"));
    // Reached on every outcome, a successful commit included, so rollback() has to leave committed
    // values standing.
    write.rollback();
    // Returning here skips the cache, the snapshot and markUnchanged, so at the next try the same
    // edits still count as changed.
    if (saved.result != QLatin1String("SUCCESS")) {
        const QString reason = saved.errorMessage.isEmpty()
                                   ? QStringLiteral("Запись значений функциональных особенностей не выполнена")
                                   : saved.errorMessage;
        ZV_LOG(Log::ErrorMessages) << "SetFunctionalFeaturesProcedureBusinessLogic::Save refused:" << reason;
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Функциональные особенности не сохранены"), reason,
                                          QString(), QStringLiteral("Функциональные особенности"), 0, 3);
        operationFinished(QStringLiteral("SAVE"), saved, ObjectPropertyList());
        return;
    }
    // The cache takes the set as it is stored now, the others' changes too.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        objectHelper->setFunctionalFeatureValue(it.key(), it.value().toBool());
    // Moves the snapshot on for the keys just written. If B went from false to true and is then
    // set back to false, it now differs from the snapshot and is saved; against the old snapshot
    // it would be skipped and stay true in the store. Keys not changed here keep the value they
    // were shown with.
    if (dialog != dialogs.constEnd()) {
        for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
            dialogs[controller].shown.insert(it.key(), it.value());
    }
    operationFinished(QStringLiteral("SAVE"), saved, ObjectPropertyList());
    markUnchanged(controller);
    emit dataChanged(false);
}

QString SetFunctionalFeaturesProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without an object helper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString SetFunctionalFeaturesProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("SetFunctionalFeatures");
}

BaseBusinessLogic *SetFunctionalFeaturesProcedureBusinessLogicCreator::create(
    const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Each call makes a new instance, and no pointer to it is kept here.
    return new SetFunctionalFeaturesProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
