// Saving, committing and closing a form, and the caption of its record.
#include "controller/basecontroller.h"

#include "containers/baseframe.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "fieldframes/basefieldframe.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "datahelper.h"
#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "scriptobject.h"
#include "systemutils.h"

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

using zvcontroller::codecText;

// ---- saving --------------------------------------------------------------------------------------

// A field being typed in hands its text to the data only when its change
// timer fires; the save and the close question (which names the record by
// that text) need the whole text now, not the first letters.
static void reportPendingFieldEdits(ObjectBase *root)
{
    if (!root)
        return;
    for (const ObjectBasePointer &object : root->getAllChildObjects()) {
        if (auto *editFrame = qobject_cast<BaseFieldEditFrame *>(object.data()))
            editFrame->reportPendingChanges();
        else if (auto *fieldFrame = qobject_cast<BaseFieldFrame *>(object.data()))
            fieldFrame->reportPendingChanges();
    }
}

void BaseController::prepareForSave(bool isForceSave)
{
    if (mainController) {
        mainController->useCustomSaveLogic = useCustomSaveLogic;
        mainController->prepareForSave(isForceSave);
        return;
    }
    lastSaveOk = false;
    savingNewRecord = mainDataSource && mainDataSource->getObjectInfo().objectId == 0;
    // What is being typed goes to the data first, in every editor: an
    // editor's own preparation below hands over only its focus widget's
    // text (the password editor's repetition, typed last, would wait for
    // its timer and the save would store the value before it).
    reportPendingFieldEdits(getRootObject());
    // A line open in place in a table of the form goes into its data first:
    // what was typed in it counts as a change, and it is in the lines the
    // save packs (committed in the table's own turn of the packing, after
    // its data source had packed the lines, it was left out and lost).
    if (mainDataSource) {
        if (auto *root = qobject_cast<ObjectWidget *>(getRootObject())) {
            // Saved to close: a line that cannot be committed may be dropped
            // (the table asks).
            root->setProperty("formClosing", closeAfterSave);
            for (const ObjectWidgetPointer &widget : root->getAllChildObjectWidgets(false)) {
                if (widget && !widget->commitAllChanges()) {
                    root->setProperty("formClosing", QVariant());
                    ZV_LOG(Log::ObjectsData) << "BaseController::Save stopped by a line that cannot be committed";
                    return;
                }
            }
            root->setProperty("formClosing", QVariant());
        }
    }
    // The stored commit mark is taken for this save only: a save that does
    // not go through (refused, failed, stale) leaves the form's own mark,
    // as the user had it. Put back before the stale question, whose "Да"
    // reads the form again.
    bool markTaken = false;
    QVariant ownMark;
    QString ownMarkView;
    const auto putBackMark = [this, &markTaken, &ownMark, &ownMarkView]() {
        if (markTaken && !lastSaveOk)
            putBackCommitMark(ownMark, ownMarkView);
        markTaken = false;
    };
    const auto putBackOnReturn = qScopeGuard(putBackMark);
    // An editor whose typed value can't be saved stops the save first:
    // saving on would keep the stored value and drop what was typed. So it
    // does where nothing else changed: the refused text leaves the held
    // value, and the save said nothing and stored nothing.
    const QList<FieldEdit *> edits =
        rootWidget ? zvcontroller::fieldEditsOf(rootWidget.data()) : QList<FieldEdit *>();
    if (mainDataSource && rootWidget) {
        const QStringList refusals = FieldEdit::saveRefusals(edits);
        if (!refusals.isEmpty()) {
            ZV_LOG(Log::ObjectsData) << "BaseController::Save refused by the field editors" << refusals;
            systemUtils->showWarningMessage(refusals.join(QLatin1Char('\n')));
            return;
        }
    }
    if (!formHasChanges() && !isForceSave && !FieldEdit::anyHoldsWorkForTheSave(edits)) {
        lastSaveOk = true;
        // Nothing left to store (an earlier "Сохранить" stored it): the
        // close asked with the save still happens (not so with a commit,
        // which this return has not written).
        if (closeAfterSave && !commitAfterSave)
            emit close();
        return;
    }
    if (mainDataSource) {
        if (!rootWidget)
            return;
        QDateTime stored;
        if (!mainDataSource->checkBuffered()) {
            if (!mainDataSource->getObjectDataUnitForQueries())
                return;
            // The stored version of this very record, read again now; a new
            // record has none yet.
            const DBSerial objectId = mainDataSource->getObjectInfo().objectId;
            if (objectId != 0) {
                FieldInfo version;
                version.fieldMetaAlias = QStringLiteral("Версия");
                mainDataSource->refreshField(&version, objectId);
                stored = version.currentValue.toDateTime();
            }
            // Compared at its full precision: two saves within one second
            // must not pass for the same version.
            if (stored.isValid() && stored != versionDateTime) {
                ZV_LOG(Log::ObjectsData) << "BaseController::Version changed" << versionDateTime << stored;
                askToReadStaleData();
                return;
            }
            if (objectId != 0)
                markTaken = takeStoredCommitMark(objectId, &ownMark, &ownMarkView);
        }
        // The data layer stores date-times to the second. Each save writes a
        // version later than the one it replaces, so that two saves within
        // one second still leave different versions for the check above.
        const QDateTime last = stored.isValid() ? stored : versionDateTime;
        newVersionDateTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        if (last.isValid() && newVersionDateTime <= last)
            newVersionDateTime = QDateTime::fromSecsSinceEpoch(last.toSecsSinceEpoch() + 1);
        FieldInfo version;
        version.fieldMetaAlias = QStringLiteral("Версия");
        version.currentValue = newVersionDateTime;
        emit updateField(version);
        if (statusButton) {
            const QString field = statusButton->property("objectStatusField").toString();
            if (!field.isEmpty()) {
                FieldInfo status;
                status.fieldMetaAlias = field;
                const DBSerial statusId = statusButton->property("statusId").toULongLong();
                status.currentValue = statusId ? QVariant::fromValue<DBSerial>(statusId) : QVariant();
                status.currentView = statusButton->text();
                emit updateField(status);
            }
        }
        FieldEdit::prepareEdits(edits);
        saveProperties.clear();
        const QStringList errors = rootWidget->prepareDataForSave(saveProperties);
        if (!errors.isEmpty()) {
            QString text;
            for (const QString &error : errors) {
                if (!error.isEmpty())
                    text += error + QLatin1Char('\n');
            }
            if (!text.isEmpty())
                systemUtils->showWarningMessage(text);
            return;
        }
        if (ObjectBase *root = getRootObject())
            saveProperties.append(ObjectPropertyPointer(new ObjectBaseProperty(QStringLiteral("operationObject"), root)));
        // The check above is repeated by the business logic inside its
        // write's transaction with the row locked: a write of another
        // connection between the two is caught there.
        if (!mainDataSource->checkBuffered() && mainDataSource->getObjectInfo().objectId != 0)
            saveProperties.append(ObjectPropertyPointer(
                new ObjectQVariantProperty(QStringLiteral("expectedVersion"), versionDateTime)));
        if (commitAfterSave)
            saveProperties.append(ObjectPropertyPointer(
                new ObjectQVariantProperty(QStringLiteral("commitOperation"), QStringLiteral("COMMIT"))));
    }
    // A handler of the save's signals may delete the whole form (a form's
    // script): the save ends there.
    const QPointer<BaseController> alive(this);
    emit saveAlmostStarted();
    if (!alive)
        return;
    bool canSave = true;
    emit saveAlmostStarted(&canSave);
    if (!alive)
        return;
    if (!canSave) {
        ZV_LOG(Log::ObjectsData) << "BaseController::Save refused by a receiver";
        return;
    }
    ScriptCallbacker callbacker;
    callbacker.accept();
    emit saveAlmostStarted(static_cast<QObject *>(&callbacker));
    if (!alive)
        return;
    if (!callbacker.isAccepted()) {
        ZV_LOG(Log::ObjectsData) << "BaseController::Save refused by a script";
        return;
    }
    const QString waitId = systemUtils->showWaitDialog(false, false);
    if (useCustomSaveLogic)
        emit customSaveStart();
    else
        emit saveStart(&saveProperties);
    systemUtils->hideWaitDialog(waitId, true);
    if (!alive)
        return;
    if (const auto changed = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(saveProperties, QStringLiteral("versionChanged")))) {
        if (changed->value.toBool()) {
            saveProperties.clear();
            putBackMark();
            askToReadStaleData();
            return;
        }
    }
    if (!mainDataSource)
        saveAlmostCompleted();
}

void BaseController::askToReadStaleData()
{
    const int answer = systemUtils->showQuestionMessage(
        codecText("Данные формы устарели!\nПеречитать данные формы из БД?\n(данное действие вызовет "
                  "потерю несохраненных данных)"));
    // "Да" (1 with the default pair of buttons) reads the form again.
    if (answer == 1 && rootWidget)
        rootWidget->refreshWidget();
}

bool BaseController::takeStoredCommitMark(DBSerial objectId, QVariant *ownMark, QString *ownView)
{
    const QString alias = codecText("Зафиксирован");
    ObjectDataUnit *unit = mainDataSource ? mainDataSource->getObjectDataUnit() : nullptr;
    if (!unit || unit->getDataItemsCount() <= 0 || unit->getObjectField(alias).isEmpty())
        return false;
    FieldInfo mark;
    mark.fieldMetaAlias = alias;
    mainDataSource->refreshField(&mark, objectId);
    if (!mark.currentValue.isValid() || mark.currentValue.toBool() == unit->getObjectFieldValue(alias, 0).toBool())
        return false;
    ZV_LOG(Log::ObjectsData) << "BaseController::Commit mark changed since the form was read" << mark.currentValue;
    *ownMark = unit->getObjectFieldValue(alias, 0);
    *ownView = unit->getObjectFieldView(alias, 0);
    unit->setObjectFieldValue(alias, mark.currentValue, 0, false);
    unit->setObjectFieldView(alias, mark.currentView, 0, false);
    mainDataSource->refreshField(alias);
    return true;
}

void BaseController::putBackCommitMark(const QVariant &ownMark, const QString &ownView)
{
    const QString alias = codecText("Зафиксирован");
    ObjectDataUnit *unit = mainDataSource ? mainDataSource->getObjectDataUnit() : nullptr;
    if (!unit || unit->getDataItemsCount() <= 0 || unit->getObjectField(alias).isEmpty())
        return;
    ZV_LOG(Log::ObjectsData) << "BaseController::The save did not go through: the form's own commit mark" << ownMark;
    unit->setObjectFieldValue(alias, ownMark, 0, false);
    unit->setObjectFieldView(alias, ownView, 0, false);
    mainDataSource->refreshField(alias);
}

void BaseController::prepareForSaveAndClose(bool isForceSave)
{
    if (mainController) {
        mainController->useCustomSaveLogic = useCustomSaveLogic;
        mainController->prepareForSaveAndClose(isForceSave);
        return;
    }
    // The close at the end of the save may delete the form at once (a form
    // a script opened), and a handler of the save may delete it: the flags
    // are put back only on a controller that is still there.
    const QPointer<BaseController> alive(this);
    closeAfterSave = true;
    prepareForSave(isForceSave);
    if (alive)
        closeAfterSave = false;
}

void BaseController::prepareForCommit(bool isForceSave)
{
    const QPointer<BaseController> top = topController();
    top->commitAfterSave = true;
    top->prepareForSave(isForceSave);
    if (top)
        top->commitAfterSave = false;
}

void BaseController::prepareForCommitAndClose(bool isForceSave)
{
    const QPointer<BaseController> top = topController();
    top->commitAfterSave = true;
    top->closeAfterSave = true;
    top->prepareForSave(isForceSave);
    if (!top)
        return;
    top->commitAfterSave = false;
    top->closeAfterSave = false;
}

void BaseController::forceSave()
{
    prepareForSave(true);
}

void BaseController::forceSaveAndClose()
{
    if (mainController) {
        mainController->useCustomSaveLogic = useCustomSaveLogic;
        mainController->prepareForSaveAndClose(true);
        return;
    }
    const QPointer<BaseController> alive(this);
    closeAfterSave = true;
    prepareForSave(true);
    if (alive)
        closeAfterSave = false;
}

bool BaseController::save(bool isForceSave)
{
    if (mainController)
        return mainController->save(isForceSave);
    // A save that was refused (a receiver, a script, a stale version) or
    // that the business logic failed is no success, also when the form had
    // nothing changed but the status that was to be written.
    // A form that went during its save (a handler deleted it) answers no
    // success: nothing of it can be asked any more.
    const QPointer<BaseController> alive(this);
    prepareForSave(isForceSave);
    return alive && lastSaveOk && !formHasChanges();
}

QStringList BaseController::prepareDataForSave(ObjectPropertyList &_properties)
{
    if (rootWidget) {
        if (ObjectPropertyPointer lineEdit =
                ObjectProperty::findInList(rootWidget->getAllProperties(), QStringLiteral("lineEdit")))
            _properties.append(lineEdit);
    }
    return QStringList();
}

void BaseController::saveAlmostCompleted()
{
    BaseController *top = topController();
    if (top != this) {
        top->saveAlmostCompleted();
        return;
    }
    if (mainDataSource) {
        if (!rootWidget)
            return;
        versionDateTime = newVersionDateTime;
        rootWidget->updateDataAfterSave(getProperties() + saveProperties);
        const QList<FieldEdit *> edits = zvcontroller::fieldEditsOf(rootWidget.data());
        FieldEdit::cleanEdits(edits);
        // What the business logic has just written besides the form's own
        // values (the editor and the editing date, the commit mark of a
        // commit or its cancel) goes into the form's record: shown in its
        // editors, and kept by the next save instead of the form's old
        // values.
        mainDataSource->fillChangesHistoryFields(edits);
        mainDataSource->fillCommitFields(edits);
        // And what the database derived from the write (read-only fields).
        mainDataSource->fillDerivedFields(edits);
        // Committed by this save: without the right to edit committed
        // records the form only shows it from now on.
        if (!readOnly && recordIsCommitted() && !featuresMap.value(QStringLiteral("EDITCOMMIT"), false)) {
            featuresMap.insert(QStringLiteral("SAVE"), false);
            if (ObjectBase *component = getComponentObject())
                component->setReadOnly(true);
            setChildObjectsIsVisibleAndIsEnabled();
        }
        // The list starts at the saved place after the first save of a new
        // record, and after a save of lines that were new: an entry naming
        // a line by the temporary id it had before restores nothing (an
        // "Отменить" after the first save of a new order changed nothing on
        // screen, yet marked the form changed).
        const bool namesUnstoredLine = savingNewRecord ||
            std::any_of(dataChanges.cbegin(), dataChanges.cend(), [](const DataChange &change) {
                for (const QVariantMap *data : {&change.oldData, &change.newData}) {
                    if (data->contains(QStringLiteral("dataItem"))
                        && BaseDataSource::isTemporaryId(data->value(QStringLiteral("objectId")).toULongLong()))
                        return true;
                }
                return false;
            });
        savingNewRecord = false;
        if (namesUnstoredLine) {
            ZV_LOG(Log::ObjectsData) << "BaseController::Undo list starts at the save" << dataChanges.size();
            dataChanges.clear();
            dataChangesPos = -1;
            storedChangesPos = -1;
            storedChangesLost = false;
            updateDataChanges();
        }
        fillItemCaption();
        fillStatuses();
        refreshParentObject();
        saveProperties.clear();
    } else {
        emit setDataChanged(formHasChanges());
    }
    lastSaveOk = true;
    ZV_LOG(Log::ObjectsData) << "BaseController::Save completed" << ownName();
    const QPointer<BaseController> alive(this);
    emit saveCompleted();
    if (alive && closeAfterSave)
        emit close();
}

void BaseController::refreshParentObject()
{
    BaseController *top = topController();
    if (top != this) {
        top->refreshParentObject();
        return;
    }
    ObjectBase *root = getRootObject();
    if (!mainDataSource || !root)
        return;
    const ObjectPropertyList rootProperties = root->getAllProperties();
    QObject *receiver =
        zvcontroller::heldObject(ObjectProperty::findInList(rootProperties, QStringLiteral("refreshReceiver")));
    const auto method = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(rootProperties, QStringLiteral("refreshMethod")));
    if (!receiver || !method || method->value.toString().isEmpty())
        return;
    const ObjectPropertyList passed = getProperties() + saveProperties;
    systemUtils->execMethod(receiver, method->value.toString(), Q_ARG(ObjectPropertyList, passed));
    if (auto *dataSource = qobject_cast<BaseDataSource *>(receiver)) {
        dataSource->setCurrentObjectId(mainDataSource->getObjectInfo().objectId, -1);
        dataSource->showCurrentObjectId();
    }
}

void BaseController::dataChanged(bool haveChanges)
{
    BaseController *top = topController();
    if (top != this) {
        top->dataChanged(haveChanges);
        return;
    }
    if (haveChanges && readyAndShowing)
        changedSinceShown = true;
    // Nothing to save: the record is as stored at this place of the
    // change list (a save, a reread). Said by another party (an editor)
    // while the record's source holds changes, it is no such place.
    if (!haveChanges && !(mainDataSource && mainDataSource->getDataChanged())) {
        storedChangesPos = dataChangesPos;
        storedChangesLost = false;
    }
    if (!templateMainDataSource) {
        isDataChanged = haveChanges;
        emit setDataChanged(haveChanges);
    } else if (templateMainDataSource != mainDataSource) {
        // A part of the outer form: its changes (or their end) are the
        // part's own; the outer record's other changes stay.
        templateMainDataSource->setPartDataChanged(mainDataSource, haveChanges);
    }
    if (readyAndShowing && captionNeedsChangeMark() != captionMarked)
        fillItemCaption();
}

bool BaseController::getDataChanged() const
{
    return topController()->isDataChanged;
}

bool BaseController::formHasChanges()
{
    BaseController *top = topController();
    bool flag = false;
    emit top->haveDataChanges(&flag);
    const bool changed = top->templateMainDataSource ? flag : (flag || top->isDataChanged);
    // A new record can be saved as it is; a stored one whose every change
    // was undone has nothing to save.
    if (!changed || !top->mainDataSource || top->mainDataSource->getObjectInfo().objectId == 0)
        return changed;
    return top->undoLeavesChanges();
}

bool BaseController::undoLeavesChanges()
{
    BaseController *top = topController();
    if (top != this)
        return top->undoLeavesChanges();
    // Without the list's buttons the form keeps no undo list.
    if ((!undoButton && !redoButton) || !mainDataSource)
        return true;
    return mainDataSource->hasChangesBesideUndo() || storedChangesLost || dataChangesPos != storedChangesPos;
}

void BaseController::refreshedField(FieldInfo _fieldInfo)
{
    BaseController *top = topController();
    if (_fieldInfo.fieldMetaAlias == QStringLiteral("Версия"))
        top->versionDateTime = _fieldInfo.currentValue.toDateTime();
}

void BaseController::allotmentInvalidNecessaryFields(QStringList fieldMetaAliases)
{
    BaseController *top = topController();
    if (top != this) {
        top->allotmentInvalidNecessaryFields(fieldMetaAliases);
        return;
    }
    if (!rootWidget)
        return;
    QStringList names;
    for (const QString &alias : fieldMetaAliases)
        names.append(QStringLiteral("%1_%2").arg(QStringLiteral("baseFieldFrame"), alias));
    QList<ObjectWidgetPointer> marked;
    for (const ObjectWidgetPointer &widget : rootWidget->getAllChildObjectWidgets(false)) {
        if (!widget)
            continue;
        bool invalid = false;
        if (widget->getObjectClass() == QLatin1String("baseFieldFrame")) {
            invalid = names.contains(widget->getObjectName());
        } else if (auto *editFrame = qobject_cast<BaseFieldEditFrame *>(widget.data())) {
            // A field edit frame is known by the field of its editor.
            invalid = editFrame->getEditor() && fieldMetaAliases.contains(editFrame->getEditor()->getFieldMetaAlias());
        } else {
            continue;
        }
        widget->showInvalidNecessaryFieldEffect(invalid);
        if (invalid)
            marked.append(widget);
    }
    QList<ObjectWidgetPointer> frames;
    if (ObjectWidget::findParentObjectWidgetsForChilds(rootWidget, frames, marked, QStringLiteral("baseFrame"))) {
        for (const ObjectWidgetPointer &frame : frames) {
            if (auto *baseFrame = qobject_cast<BaseFrame *>(frame.data()))
                baseFrame->setChildVisible(true);
        }
    }
    if (!marked.isEmpty() && marked.first()) {
        ObjectWidgetPointer first = marked.first();
        first->setFocus();
        QTimer::singleShot(1, first.data(), [first] {
            if (first)
                first->ensureFocusWidgetVisible();
        });
    }
}

bool BaseController::commitAllChanges()
{
    BaseController *top = topController();
    reportPendingFieldEdits(top->getRootObject());
    for (const ObjectWidgetPointer &widget : top->watchedObjects) {
        if (widget && !widget->commitAllChanges())
            return false;
    }
    return true;
}

void BaseController::commitAllChanges(bool *ok)
{
    if (ok)
        *ok = commitAllChanges();
}

void BaseController::checkParentHaveChanges(bool *haveChanges)
{
    BaseController *top = topController();
    top->rootWidget = qobject_cast<ObjectWidget *>(top->getRootObject());
    if (haveChanges && top->rootWidget && top->templateMainDataSource)
        *haveChanges = top->templateMainDataSource->getDataChanged();
}

bool BaseController::checkParentHaveChanges()
{
    bool result = true;
    checkParentHaveChanges(&result);
    return result;
}

void BaseController::checkParentIsSave(bool *isSave)
{
    BaseController *top = topController();
    top->rootWidget = qobject_cast<ObjectWidget *>(top->getRootObject());
    if (!isSave || !top->rootWidget || !top->mainDataSource)
        return;
    if (top->mainDataSource->checkParentIsSave()) {
        *isSave = true;
        return;
    }
    const int answer = systemUtils->showQuestionMessage(
        codecText("Объект не сохранен!\nСохранить объект?"), QString(), QString(), QString(),
        QStringList{codecText("Сохранить#default"), codecText("Отмена#escape")}, 0);
    if (answer == 1)
        *isSave = false;
    else if (top->templateMainController)
        *isSave = top->templateMainController->save(true);
}

bool BaseController::checkParentIsSave()
{
    bool result = true;
    checkParentIsSave(&result);
    return result;
}

int BaseController::execAcceptDialog(bool canCancel)
{
    if (mainController)
        return mainController->execAcceptDialog(canCancel);
    reportPendingFieldEdits(getRootObject());
    // A typed text a field refuses, or a chosen file not stored yet, is a
    // change the close would lose: neither shows in the field's held
    // value, so the form alone counted as unchanged and closed without a
    // word.
    const QList<FieldEdit *> edits =
        rootWidget ? zvcontroller::fieldEditsOf(rootWidget.data()) : QList<FieldEdit *>();
    const bool refusedText = !FieldEdit::saveRefusals(edits).isEmpty() || FieldEdit::anyHoldsWorkForTheSave(edits);
    if ((!formHasChanges() && !refusedText) || readOnly)
        return 0;
    // A new record counts as changed from the start (it can be saved as it
    // is); nobody typed into it, so closing it loses nothing.
    if (!refusedText && mainDataSource && mainDataSource->getObjectInfo().objectId == 0
        && (!changedSinceShown || !undoLeavesChanges()))
        return 0;
    QString caption = getItemCaption();
    if (!caption.isEmpty())
        caption = QStringLiteral(" в <b>%1</b>").arg(caption);
    QStringList buttons{codecText("Да#default"), codecText("Нет#escape")};
    if (canCancel)
        buttons.append(codecText("Отмена#escape"));
    int result = systemUtils->showQuestionMessage(
        codecText("Сохранить изменения%1?").arg(caption),
        codecText("При выборе варианта \"Нет\" внесённые изменения не будут сохранены."), QString(), QString(),
        buttons, 0, 4);
    if (result < 0 || result > 2)
        result = canCancel ? 2 : 1;
    if (result == 0 && (!commitAllChanges() || !save(false)))
        result = 2;
    return result;
}

bool BaseController::checkAndSave()
{
    return topController()->execAcceptDialog(false) != 1;
}

// ---- closing -------------------------------------------------------------------------------------

void BaseController::closed(bool *canClose)
{
    BaseController *walk = this;
    QList<BaseController *> seen;
    while (walk->mainController && !seen.contains(walk)) {
        seen.append(walk);
        walk->mainController->useCustomSaveLogic = walk->useCustomSaveLogic;
        walk = walk->mainController.data();
    }
    BaseController *top = topController();
    // Closing: a line that cannot be committed may be dropped (the table asks).
    QObject *root = top->getRootObject();
    if (root)
        root->setProperty("formClosing", true);
    const bool committed = top->commitAllChanges();
    if (root)
        root->setProperty("formClosing", QVariant());
    if (committed && top->execAcceptDialog(true) != 2)
        top->closed();
    else if (canClose)
        *canClose = false;
}

void BaseController::closed()
{
    BaseController *top = topController();
    if (top != this) {
        top->closed();
        return;
    }
    const bool callReceiver = selectLineEdit ? true : useCustomSaveLogic;
    if (callReceiver && closedReceiver && !closedMethod.isEmpty())
        systemUtils->execMethod(closedReceiver.data(), closedMethod, QGenericReturnArgument());
    writeFormSizeAndPos();
}

void BaseController::closeWithDelay()
{
    QPointer<BaseController> self(this);
    QTimer::singleShot(100, this, [self] {
        if (self)
            emit self->close();
    });
}

void BaseController::closeCompleted()
{
    BaseController *top = topController();
    if (top != this) {
        top->closeCompleted();
        return;
    }
    ZV_LOG(Log::Messages) << "BaseController::Close completing...";
    ObjectBase *root = getRootObject();
    if (root) {
        QList<QPointer<ObjectDataUnit>> units;
        for (const ObjectBasePointer &child : root->getAllChildObjects()) {
            auto *dataSource = qobject_cast<BaseDataSource *>(child.data());
            if (!dataSource)
                continue;
            if (ObjectDataUnit *unit = dataSource->getObjectDataUnit())
                units.append(unit);
            if (ObjectDataUnit *unit = dataSource->getObjectDataUnitForPrefilled(false))
                units.append(unit);
        }
        for (const QPointer<ObjectDataUnit> &unit : units) {
            if (!unit || unit->getPrefilledType() == ObjectDataUnit::NotPrefilled)
                continue;
            ZV_LOG(Log::Messages) << "BaseController::Founded prefilled object data unit" << unit->getDataPurpose();
            unit->setPrefilledType(ObjectDataUnit::NotPrefilled);
        }
    }
    if (mainDataSource && objectGuiHelper)
        objectGuiHelper->executeOperation(mainDataSource->getObjectInfo(), mainDataSource->getParentObjectInfo(),
                                          QStringLiteral("UNLOCK"), ObjectPropertyList());
    emit deleteOnClose(getRootObject());
    ZV_LOG(Log::Messages) << "BaseController::Close completed";
}

// ---- the caption of the record -------------------------------------------------------------------

QString BaseController::getItemCaption()
{
    // A subordinate binds no record of its own: the caption is the form's.
    BaseController *top = topController();
    if (top != this)
        return top->getItemCaption();
    if (!mainDataSource)
        return QString();
    const QString purpose = mainDataSource->getSimpleObjectPurpose();
    const QString readOnlyText = readOnly ? codecText(" [только просмотр]") : QString();
    if (purpose == QLatin1String("dict_item")) {
        const ObjectHelper::ObjectInfo parent = mainDataSource->getParentObjectInfo();
        if (parent.objectPurpose.isEmpty() && parent.objectId == 0)
            return QString();
        const DBSerial objectId = mainDataSource->getObjectInfo().objectId;
        QString view;
        if (objectId != 0) {
            ObjectDataUnit *unit = mainDataSource->getObjectDataUnit();
            if (unit && unit->getDataUnit())
                view = unit->getObjectFieldView(unit->getDataUnit()->tableViewMetaAlias, 0);
            if (view.isEmpty())
                view = ObjectDataHelper::getItemCaption(mainDataSource->getObjectDataUnitForQueries(), objectId);
        } else {
            view = codecText("Новая запись*");
        }
        QString objectCaption = objectHelper ? objectHelper->fillObjectCaption(parent, false) : QString();
        QString captionTemplate = QStringLiteral("@itemCaption@: @itemView@@isReadOnly@");
        const QVariantMap params = property("initializedParams").toMap();
        if (!params.value(QStringLiteral("itemCaption")).toString().isEmpty())
            objectCaption = params.value(QStringLiteral("itemCaption")).toString();
        if (!params.value(QStringLiteral("itemCaptionTemplate")).toString().isEmpty())
            captionTemplate = params.value(QStringLiteral("itemCaptionTemplate")).toString();
        const QString shortView = guiHelper ? guiHelper->getShortText(view, QString(), 100, false) : view.left(100);
        return captionTemplate.replace(QStringLiteral("@itemCaption@"), objectCaption)
            .replace(QStringLiteral("@itemView@"), shortView)
            .replace(QStringLiteral("@isReadOnly@"), readOnlyText);
    }
    if (purpose == QLatin1String("user_data_unit")) {
        const QString objectCaption =
            objectHelper ? objectHelper->fillObjectCaption(mainDataSource->getObjectInfo(), false) : QString();
        return QStringLiteral("@itemCaption@@isReadOnly@")
            .replace(QStringLiteral("@itemCaption@"), objectCaption)
            .replace(QStringLiteral("@isReadOnly@"), readOnlyText);
    }
    return QString();
}

void BaseController::fillItemCaption()
{
    BaseController *top = topController();
    if (top != this) {
        top->fillItemCaption();
        return;
    }
    QString caption = getItemCaption();
    if (caption.isEmpty())
        return;
    // The window's title tells a stored record with unsaved changes from
    // one without; the caption itself (named by the close question) stays
    // as it is made.
    captionMarked = captionNeedsChangeMark();
    if (captionMarked)
        caption += QLatin1Char('*');
    emit showItemCaption(caption);
}

bool BaseController::captionNeedsChangeMark()
{
    if (mainController || !mainDataSource || readOnly || mainDataSource->getObjectInfo().objectId == 0
        || mainDataSource->getSimpleObjectPurpose() != QLatin1String("dict_item"))
        return false;
    return formHasChanges();
}
