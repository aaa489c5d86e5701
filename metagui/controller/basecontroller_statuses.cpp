// The status of the form's record (the status button with the head
// statuses of the record's status model, the change of the status saved
// with the record, the edit right of the user in a status), the object
// actions under the form's actions button and the commit registers under
// the registers button.
#include "controller/basecontroller.h"

#include "containers/basebuttons.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

using zvcontroller::codecText;

// ---- the status button ---------------------------------------------------------------------------

void BaseController::fillStatuses()
{
    // The old answers go first, so a form without a data source, or a failed query, is not left
    // with the status of the record shown before.
    statusFieldName.clear();
    dueDateFieldName.clear();
    currentStatusName.clear();
    notifyUsers = false;
    currentStatusId = 0;
    headStatuses.clear();
    if (!mainDataSource || !objectDataHelper)
        return;
    // The query writes to locals for the id and the heads, so currentStatusId stays 0 and
    // headStatuses stays empty when it answers false. The field names, the notify flag and the
    // status name are passed as members directly.
    quint64 statusId = 0;
    QMap<quint64, QString> heads;
    if (!objectDataHelper->getHeadStatusesForObject(
            mainDataSource->getObjectInfo(), mainDataSource->getParentObjectInfo(), mainDataSource->getObjectDataUnit(),
            statusFieldName, dueDateFieldName, notifyUsers, statusId, currentStatusName, heads, useStatusCodeInsteadId,
            determiningStatusModelByCurrentStatus))
        return;
    currentStatusId = statusId;
    for (auto it = heads.cbegin(); it != heads.cend(); ++it)
        headStatuses.insert(it.key(), it.value());
    // The button is built on the first fill that finds a place for it. Later fills keep the widget
    // and change its menu, text and properties.
    if (!statusButton) {
        ObjectWidget *holder =
            objectGuiHelper && rootWidget
                ? objectGuiHelper->getObjectWidgetByName(rootWidget.data(), QStringLiteral("baseBoxLayout"),
                                                         codecText("КомпоновщикФреймаСтатусов"))
                : nullptr;
        if (holder && holder->getWidget()) {
            statusButton = new QToolButton(holder->getWidget());
            statusButton->setObjectName(QStringLiteral("statusButton"));
            statusButton->setPopupMode(QToolButton::MenuButtonPopup);
            // The button already has the holder's widget as its parent, so it is owned even where
            // the holder has no layout.
            if (QLayout *layout = holder->getLayout())
                layout->addWidget(statusButton);
            statusMenu = new QMenu(statusButton);
            statusButton->setMenu(statusMenu);
            // With MenuButtonPopup a click on the arrow alone opens the menu; this connection
            // makes a click on the button's face open it too.
            connect(statusButton.data(), SIGNAL(clicked(bool)), statusButton.data(), SLOT(showMenu()));
        }
        // A form without the status holder stops here. The head statuses read above stay available
        // through getFirstHeadStatusId() and getFirstHeadStatusName().
        if (!statusButton)
            return;
    }
    if (statusMenu) {
        // clear() also deletes the actions the menu owns, so the actions of an earlier fill go
        // together with their connections.
        statusMenu->clear();
        for (auto it = headStatuses.cbegin(); it != headStatuses.cend(); ++it) {
            auto *action = new QAction(it.value(), statusMenu);
            // The id travels on the action, because headStatusSelected() gets no arguments and
            // finds the chosen status through sender().
            action->setProperty("statusId", QVariant::fromValue<qulonglong>(it.key()));
            connect(action, SIGNAL(triggered()), this, SLOT(headStatusSelected()));
            statusMenu->addAction(action);
        }
    }
    if (styleHelper)
        styleHelper->setStyleSheet(statusButton, QStringLiteral("topFrame"));
    statusButton->setProperty("objectStatusField", statusFieldName);
    statusButton->setText(currentStatusName);
    // This property is what getCurrentStatusId() answers. A later change of status writes it here
    // on the button, while the currentStatusId member keeps the value of the last fill.
    statusButton->setProperty("statusId", QVariant::fromValue<qulonglong>(currentStatusId));
    // With no status to move to, or in a read-only form, the button just shows the current status.
    statusButton->setEnabled(!headStatuses.isEmpty() && !readOnly);
    setAccessCurrentUserForStatus(currentStatusId);
}

void BaseController::headStatusSelected()
{
    if (mainController) {
        mainController->headStatusSelected();
        return;
    }
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const qulonglong newId = action->property("statusId").toULongLong();
    const QString newName = action->text();
    // The map serves the start, cancel and end signals alike. Its old id and name also restore the
    // button after a failed save, so the restore does not depend on what save() does to the
    // members meanwhile.
    QVariantMap map{{QStringLiteral("objectAlias"), mainDataSource ? mainDataSource->getObjectAlias() : QString()},
                    {QStringLiteral("statusIdOld"), QVariant::fromValue<qulonglong>(currentStatusId)},
                    {QStringLiteral("statusNameOld"), currentStatusName},
                    {QStringLiteral("statusIdNew"), QVariant::fromValue<qulonglong>(newId)},
                    {QStringLiteral("statusNameNew"), newName}};
    // Nothing has been touched yet, so a refused confirmation leaves the button as it was and
    // emits no signal.
    if (objectDataHelper && objectDataHelper->isRequestConfirmationStatusTransitionGraph(currentStatusId, newId)) {
        const int answer = systemUtils->showQuestionMessage(
            codecText("Подтвердите изменение статуса с \"%1\" на \"%2\"").arg(currentStatusName, newName), QString(),
            QString(), QString(), QStringList(), 0, 4, true);
        // The default pair of buttons answers 1 for "Да".
        if (answer != 1)
            return;
    }
    map.insert(QStringLiteral("statusField"), statusFieldName);
    map.insert(QStringLiteral("deadlineTimeField"), dueDateFieldName);
    map.insert(QStringLiteral("useStatusCodeInsteadId"), useStatusCodeInsteadId);
    map.insert(QStringLiteral("issueNotifications"), notifyUsers);
    map.insert(QStringLiteral("determiningStatusModelByCurrentStatus"), determiningStatusModelByCurrentStatus);
    // A handler may delete the whole form (a form's script): the change
    // ends there.
    const QPointer<BaseController> alive(this);
    emit statusSelectedStart(map);
    if (!alive)
        return;
    // The property is read after the start signal, so a handler can stop the change by setting
    // isRequestRejected on the root widget. The button still shows the old status then, and no
    // cancel signal follows.
    if (rootWidget) {
        // A missing property, or one of another class, casts to null and counts as no rejection.
        const auto rejected = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(rootWidget->getAllProperties(), QStringLiteral("isRequestRejected")));
        if (rejected && rejected->value.toBool())
            return;
    }
    if (!statusButton)
        return;
    // The button takes the new status before the save, so getCurrentStatusId() called while saving
    // already answers the new one.
    statusButton->setProperty("statusId", QVariant::fromValue<qulonglong>(newId));
    statusButton->setText(newName);
    // Taken before the save, to tell the user's own edits from a change mark that appears during
    // the attempt. Example: a clean form goes from status 3 to 5 and the save fails with the data
    // marked changed, so the mark is cleared below; a form edited beforehand keeps it.
    const bool hadChanges = mainDataSource && mainDataSource->getDataChanged();
    const bool saved = save(true);
    // The save can end with this controller deleted, so no member may be read before this check.
    if (!alive)
        return;
    if (!saved) {
        statusButton->setProperty("statusId", map.value(QStringLiteral("statusIdOld")));
        statusButton->setText(map.value(QStringLiteral("statusNameOld")).toString());
        if (!hadChanges && mainDataSource && mainDataSource->getDataChanged())
            emit setDataChanged(false);
        // The read-only state follows the status the button is back at, before the cancel handlers
        // run.
        setAccessCurrentUserForStatus(map.value(QStringLiteral("statusIdOld")).toULongLong());
        emit statusSelectedCancel(map);
        return;
    }
    // The right in the new status is applied after the save has succeeded: a user who may not edit
    // in that status can still move the record into it, and the form locks afterwards.
    setAccessCurrentUserForStatus(newId);
    emit statusSelectedEnd(map);
}

bool BaseController::setAccessCurrentUserForStatus(DBSerial statusId)
{
    // The component and the lock flag used below are those of the top controller, so a nested one
    // hands the call over.
    BaseController *top = topController();
    if (top != this)
        return top->setAccessCurrentUserForStatus(statusId);
    // The result tells whether the read-only state was set here, not whether the user has the
    // right: a denial answers true, and a form without an edit action is left alone with false.
    ObjectBase *component = getComponentObject();
    if (!component || !hasEditAction())
        return false;
    // The answer "FAIL" is what denies. Any other result, or a missing securityHelper, counts as
    // allowed.
    const bool denied =
        securityHelper && SecurityHelper::isAccessCurrentUserForStatus(statusId).result == QLatin1String("FAIL");
    if (denied) {
        // The flag records that the status caused the lock. Example: a form already read-only for
        // another reason meets a denied status, so the flag stays false, and a later allowed
        // status does not unlock the form.
        if (!getIsReadOnly() && !readOnlyByStatus)
            readOnlyByStatus = true;
        component->setReadOnly(true);
        return true;
    }
    // Both conditions are needed: the form is unlocked only if it is read-only now and the lock
    // came from a status.
    if (readOnly && readOnlyByStatus) {
        readOnlyByStatus = false;
        component->setReadOnly(false);
        return true;
    }
    return false;
}

bool BaseController::setCurrentStatus(QVariant statusId, QString statusName)
{
    BaseController *top = topController();
    if (top != this)
        return top->setCurrentStatus(statusId, statusName);
    // This shows a status without saving it and without the statusSelected signals. False tells
    // the caller that there is no button to show it on.
    if (!statusButton)
        return false;
    const qulonglong id = statusId.toULongLong();
    statusButton->setText(statusName);
    statusButton->setProperty("statusId", QVariant::fromValue<qulonglong>(id));
    setAccessCurrentUserForStatus(id);
    return true;
}

void BaseController::setStatusButtonEnabled(bool _enabled)
{
    // No return follows, unlike in the getters below: the main controller's button and this
    // controller's own button both take the flag.
    if (mainController)
        mainController->setStatusButtonEnabled(_enabled);
    if (statusButton)
        statusButton->setEnabled(_enabled);
}

DBSerial BaseController::getCurrentStatusId() const
{
    // The button holds the answer, so a status set by setCurrentStatus() is seen here, and a top
    // form without a button gives 0.
    const BaseController *top = topController();
    return top->statusButton ? top->statusButton->property("statusId").toULongLong() : 0;
}

QString BaseController::getCurrentStatusName() const
{
    if (mainController)
        return mainController->getCurrentStatusName();
    return statusButton ? statusButton->text() : QString();
}

QVariant BaseController::getFirstHeadStatusId() const
{
    if (mainController)
        return mainController->getFirstHeadStatusId();
    if (headStatuses.isEmpty())
        return QVariant(0);
    // The map is sorted by key, so the first head status is the one with the smallest id: of 7, 3
    // and 12 it is 3.
    return QVariant::fromValue<qulonglong>(headStatuses.firstKey());
}

QString BaseController::getFirstHeadStatusName() const
{
    if (mainController)
        return mainController->getFirstHeadStatusName();
    // first() is the value under firstKey(), so the name belongs to the id getFirstHeadStatusId()
    // gives.
    return headStatuses.isEmpty() ? QString() : headStatuses.first();
}

// ---- object actions ------------------------------------------------------------------------------

BaseToolButton *BaseController::addButtonUnder(BaseToolButton *holder, const QString &name,
                                               const ObjectPropertyList &properties)
{
    // The node describes the button to create. objectGuiHelper is used below without a check, so
    // callers must have made sure of it.
    auto *node = new ObjectBaseTemplate();
    node->setObjectType(QStringLiteral("widget"));
    node->setObjectClass(QStringLiteral("baseToolButton"));
    node->setObjectName(name);
    ObjectWidget *created = ObjectWidgetCreator::createObjectWidget(node, properties, nullptr, nullptr, true);
    auto *button = qobject_cast<BaseToolButton *>(created);
    if (!button || !button->getWidget()) {
        // An object of the wrong class or without a widget is deleted as an object. The node is
        // freed directly only when nothing was created from it.
        if (created)
            objectGuiHelper->deleteObject(created);
        else
            ObjectBaseTemplate::deleteTree(node);
        return nullptr;
    }
    button->setRootObject(getRootObject());
    button->setParentObject(holder);
    holder->addChildWidget(button->getWidget(), button);
    return button;
}

namespace {

ObjectPropertyPointer publicValue(const char *name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), value, false));
}

} // namespace

void BaseController::fillObjectActions()
{
    // The buttons are appended to the holder, so a second run would double them; the flag prevents
    // that.
    if (objectActionsFilled || !mainDataSource || !objectDataHelper || !objectGuiHelper)
        return;
    const QVariantList actions = objectDataHelper->getObjectActionsForObject(
        mainDataSource->getObjectInfo(), mainDataSource->getParentObjectInfo(), mainDataSource->getSimpleObjectPurpose());
    // The flag stays false on this return and the next, so a later call asks again.
    if (actions.isEmpty())
        return;
    auto *holder = qobject_cast<BaseToolButton *>(objectGuiHelper->getObjectByName(
        getComponentObject(), QStringLiteral("baseToolButton"), codecText("КнопкаДействийНадОбъектом")));
    if (!holder || !holder->getWidget())
        return;
    // A button that could not be created is left out, and the others still follow.
    for (const QVariant &entry : actions) {
        const QVariantMap action = entry.toMap();
        // No click is connected here: the script's name goes to the button as a property, unlike
        // the register buttons, which call showCommitRegister().
        addButtonUnder(holder, codecText("КнопкаДействия"),
                       ObjectPropertyList{publicValue("buttonText", action.value(QStringLiteral("caption"))),
                                          publicValue("buttonToolTip", action.value(QStringLiteral("caption"))),
                                          publicValue("buttonImage", action.value(QStringLiteral("image"))),
                                          publicValue("buttonScriptName", action.value(QStringLiteral("scriptName"))),
                                          publicValue("buttonHelpTextName", action.value(QStringLiteral("description")))});
    }
    objectActionsFilled = true;
}

// ---- commit registers ----------------------------------------------------------------------------

void BaseController::fillCommitRegisters()
{
    if (!mainDataSource || commitRegistersFilled || !objectHelper || !objectGuiHelper)
        return;
    const QList<ObjectHelper::ObjectInfo> registers =
        objectHelper->getCommitRegisters(mainDataSource->getObjectInfo().objectId);
    if (registers.isEmpty())
        return;
    auto *holder = qobject_cast<BaseToolButton *>(objectGuiHelper->getObjectByName(
        getComponentObject(), QStringLiteral("baseToolButton"), codecText("КнопкаРегистровФиксации")));
    if (!holder)
        return;
    for (const ObjectHelper::ObjectInfo &info : registers) {
        const QString caption = objectHelper->fillObjectCaption(info, false);
        BaseToolButton *button = addButtonUnder(holder, codecText("КнопкаРегистраФиксации"),
                                                ObjectPropertyList{publicValue("buttonText", caption),
                                                                   publicValue("buttonToolTip", caption),
                                                                   publicValue("buttonImagePath",
                                                                               QStringLiteral("menu/commit_register"))});
        // One register without a button does not stop the rest.
        if (!button)
            continue;
        // The register's description is stored on the button as a map, and showCommitRegister()
        // rebuilds it from there, so one slot serves all the registers.
        button->setProperty("commitRegisterObjectInfo", info.toMap(true));
        connect(button, SIGNAL(clicked()), this, SLOT(showCommitRegister()));
    }
    commitRegistersFilled = true;
}

void BaseController::showCommitRegister()
{
    if (mainController) {
        mainController->showCommitRegister();
        return;
    }
    QObject *button = sender();
    if (!mainDataSource || !button || !objectDataHelper || !objectHelper || !objectGuiHelper)
        return;
    ObjectHelper::ObjectInfo registerInfo;
    // This reverses the toMap() of fillCommitRegisters(); the clicked button tells which register
    // is meant.
    registerInfo.fromMap(button->property("commitRegisterObjectInfo").toMap());
    const ObjectHelper::ObjectInfo registers(QStringLiteral("register_tables"), 0, 0, QVariantMap());
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(registerInfo, registers, ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    // The field looked up below comes from this unit, so the unit is loaded first if it has not
    // been yet.
    if (!unit->isRefreshed())
        unit->refresh(false);
    const FieldInfo registrar = unit->getObjectField(QStringLiteral("Регистратор"));
    // Without the registrar field there is nothing to tie the register's rows to this record, so
    // nothing is opened.
    if (registrar.fieldMetaAlias.isEmpty() && registrar.fieldName.isEmpty())
        return;
    // A selected object takes precedence; with 0 there, the id comes from the "Код" field in the
    // first row of the form's own record.
    DBSerial id = selectedObjectId;
    if (id == 0 && mainDataSource->getObjectDataUnit())
        id = mainDataSource->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
    // The alias gives the type the id is cast to in the condition. Example: registrar r.owner, id
    // 42 and type doc give "r.owner = 42::doc".
    const QString tableAlias = mainDataSource->getTableInfo().tableMetaAlias;
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Show commit register" << registrar.tableMetaAlias << "of" << tableAlias
                             << "for item" << id;
    // The id is a number; the aliases come from the metadata.
    const QString condition = QStringLiteral("%1.%2 = %3::%4")
                                  .arg(registrar.tableMetaAlias, registrar.fieldMetaAlias)
                                  .arg(id)
                                  .arg(objectHelper->getTypeAliasByTableAlias(tableAlias));
    // The condition goes in as a list of one string, and it narrows the register's rows to those
    // of this record.
    const ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("unique"), false)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("additionalWhereConditions"),
                                                         QStringList{condition}))};
    objectGuiHelper->executeOperation(registerInfo, registers, QStringLiteral("GET"), properties);
}
