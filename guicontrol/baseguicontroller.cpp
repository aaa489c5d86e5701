// The GUI controller: construction with the GUI helpers and the routed
// connections, the operation routing, exit and restart, the console.
#include "baseguicontroller.h"
#include "guicontrol_p.h"

#include "baseguilogic.h"
#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "guihelper.h"
#include "guilogichelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectdatasource.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

namespace zvguicontrol {

// Turns a narrow literal into a QString with the codec that systemUtils supplies. While
// systemUtils is null the bytes are read as UTF-8, so a text can be made before that object
// exists.
QString codecText(const char *text)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(text) : QString::fromUtf8(text);
}

// Answers an invalid QVariant both for a missing property and for one of another property type. A
// caller that must tell "not there" from "there but empty" passes found; the others may leave it
// null.
QVariant valueOf(const ObjectPropertyList &properties, const QString &name, const QString &target, bool *found)
{
    // The cast gives null when the entry is no ObjectQVariantProperty, so a property that carries
    // an object or a widget counts as not found here.
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(properties, name, target));
    if (found)
        *found = !property.isNull();
    return property ? property->value : QVariant();
}

// Null for a null root or without the helper, so the result can go straight into setFieldValue,
// which accepts null.
ObjectWidget *findChildWidget(ObjectWidget *root, const QString &objectClass, const QString &objectName)
{
    return (root && objectGuiHelper) ? objectGuiHelper->getObjectWidgetByName(root, objectClass, objectName) : nullptr;
}

// Writes a value into a field widget by whichever of two ways its class offers. The setter is
// looked up at run time in the meta-object, so this code needs no knowledge of the field frame's
// class. The lookup takes a normalised signature: a setter declared with const QVariant & is found
// under "setValue(QVariant)" as well.
void setFieldValue(ObjectWidget *field, const QVariant &value)
{
    if (!field)
        return;
    // The field frame's own one-value setter when it has one, else the
    // general value of the object widget.
    if (field->metaObject()->indexOfMethod("setValue(QVariant)") >= 0)
        QMetaObject::invokeMethod(field, "setValue", Qt::DirectConnection, Q_ARG(QVariant, value));
    else
        field->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), value);
}

// Turns the line editors of password fields to hidden input. It acts on the editors that exist at
// the time of the call, so it has to run after the form is built; an editor created later is not
// reached.
void maskSecretFields(ObjectWidget *root)
{
    if (!root)
        return;
    // The children are examined, not root itself: a field passed in as root keeps its echo mode.
    for (const ObjectWidgetPointer &child : root->getAllChildObjectWidgets()) {
        if (!child || child->getObjectClass() != QLatin1String("baseFieldEditFrame"))
            continue;
        // The property is looked up with the child's own name as its target, because one property
        // list can hold entries of the same name for different targets.
        const QVariant echo = valueOf(child->getAllProperties(), QStringLiteral("fieldEditEchoMode"),
                                      child->getObjectName());
        if (echo.toString() != QLatin1String("password") || !child->getWidget())
            continue;
        // findChildren searches at any depth, so editors nested in inner containers of the field
        // are masked too.
        for (QLineEdit *edit : child->getWidget()->findChildren<QLineEdit *>())
            edit->setEchoMode(QLineEdit::Password);
    }
}

// Tells whether a name may go into a list where ';' and '#' have a meaning of their own. "Main
// base" passes, "Main;base" is logged and refused; an empty name passes.
bool isSafeItem(const QString &name)
{
    if (!name.contains(QLatin1Char(';')) && !name.contains(QLatin1Char('#')))
        return true;
    ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Name left out of the list, it holds ';' or '#':" << name;
    return false;
}

// Picks from this process's command line what a restarted instance may get. For example "--pn
// Sales -P x --nr" becomes "--pn Sales --nr": "-P" and "x" match neither table and fall out. The
// comparison respects case, which is what keeps "-p" and drops "-P", so a new option must be added
// here with its exact spelling or it is lost on restart.
QStringList restartArguments()
{
    // Options with a value, then switches; "-P" (the password) never.
    static const char *const withValue[] = {"--pn", "--project-name", "-dr", "-h", "-p", "-d", "-LS"};
    static const char *const switches[] = {"--nr", "--no-registry", "--u-dbsl-off", "--use-databaselist-off"};
    // The first argument is the program itself, which exit hands to the new process separately.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QStringList result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool taken = false;
        for (const char *name : withValue) {
            // An option at the very end of the line has no value after it and is dropped, as
            // copying it alone would make the new instance take the next argument, or nothing, for
            // its value.
            if (argument == QLatin1String(name) && i + 1 < arguments.size()) {
                result << argument << arguments.at(i + 1);
                // Steps over the value, so that it is not examined as an option in its turn: in
                // "--pn --nr" the second word is the project name and is copied once.
                ++i;
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        for (const char *name : switches) {
            if (argument == QLatin1String(name))
                result << argument;
        }
    }
    return result;
}

} // namespace zvguicontrol

using namespace zvguicontrol;

// Builds the helpers first and connects them afterwards, since a connection needs an existing
// sender. The business and data helpers are not made here and are therefore tested for null before
// use.
BaseGuiController::BaseGuiController(QString platformVersion, QString projectVersion, QString organisation,
                                     QString product, QString metaSchema, QObject *parent)
    : BaseAppController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    // Registering the pointer types by name lets them be passed in queued signals and in calls by
    // method name.
    qRegisterMetaType<BaseGuiController *>("BaseGuiController*");
    qRegisterMetaType<ObjectWidget *>("ObjectWidget*");

    guiHelper = new GuiHelper(nullptr);
    styleHelper = new StyleHelper(nullptr);
    objectGuiHelper = new ObjectGuiHelper(nullptr);
    guiLogicHelper = new GuiLogicHelper(nullptr);

    // The first eight answer through a reference or pointer parameter that
    // the emitter reads as soon as the emission returns: direct connections.
    connect(objectGuiHelper, &ObjectGuiHelper::isOperationAvailableSignal, this,
            &BaseGuiController::isOperationAvailableSlot, Qt::DirectConnection);
    connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this, &BaseGuiController::executeOperationSlot,
            Qt::DirectConnection);
    connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, this,
            &BaseGuiController::executeChildOperationSlot, Qt::DirectConnection);
    connect(objectGuiHelper, &ObjectGuiHelper::findObjectWidgetSignal, this, &BaseGuiController::findObjectWidgetSlot,
            Qt::DirectConnection);
    connect(objectGuiHelper, &ObjectGuiHelper::getSimpleSyntaxPropertiesSignal, this,
            &BaseGuiController::getSimpleSyntaxPropertiesSlot, Qt::DirectConnection);
    // Without the business logic helper these three routes are left out; isOperationAvailableSlot
    // then answers false for the same reason.
    if (businessLogicHelper) {
        connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
                &BaseGuiController::executeGuiOperationSlot, Qt::DirectConnection);
        connect(businessLogicHelper, &BusinessLogicHelper::refreshGuiLogicSignal, this,
                &BaseGuiController::refreshGuiLogicSlot, Qt::DirectConnection);
        connect(businessLogicHelper, &BusinessLogicHelper::refreshGuiSignal, this,
                &BaseGuiController::refreshGuiSlot, Qt::DirectConnection);
    }
    // These two signals expect no answer, so the default connection type is enough: a direct call
    // within one thread, a queued one across threads.
    if (objectDataHelper) {
        connect(objectDataHelper, &ObjectDataHelper::showErrorMessageWithFindLinks, this,
                &BaseGuiController::showErrorMessageWithFindLinks);
        connect(objectDataHelper, &ObjectDataHelper::showErrorMessageWithUniques, this,
                &BaseGuiController::showErrorMessageWithUniques);
    }

    loginWindow = nullptr;
    connectionEnded = false;
    userEntered = false;
    // A default QTime is invalid, and msecsTo from it yields 0; starting with the current time
    // makes an interval measured from this field meaningful from the beginning.
    lastLoginRefresh = QTime::currentTime();
    loginRefreshTimer = nullptr;
}

BaseGuiController::~BaseGuiController()
{
    // A window closed by the user is gone already (loginWindowDestroyed);
    // the one left is deleted here without ending a wait.
    disconnect(loginWindowEnd);
    // Either pointer may be null at this point, which delete accepts.
    delete loginWindow;
    delete loginRefreshTimer;
    loginWindow = nullptr;
    loginRefreshTimer = nullptr;
}

// Publishes this controller under the name "guiController" after the base class has set its own
// variables. The variant holds a bare pointer and does not keep the controller alive.
void BaseGuiController::setGlobalVariables()
{
    BaseAppController::setGlobalVariables();
    if (systemUtils)
        systemUtils->setGlobalVariable(QStringLiteral("guiController"), QVariant::fromValue(this));
}

// fillDbsList reports success as a bool, but this step of the chain returns nothing, so the result
// goes no further.
void BaseGuiController::prepareForOpenDB()
{
    fillDbsList();
}

// The default for an application that has no window of its own to build: it reports success so
// that the start can go on. A derived controller overrides it.
bool BaseGuiController::createGui()
{
    return true;
}

// This and the next two are defaults for derived controllers: projects can be selected and there
// is no simple mode.
bool BaseGuiController::enableSelectProject()
{
    return true;
}

bool BaseGuiController::enableSimpleMode()
{
    return false;
}

// Empty to match enableSimpleMode, which answers false here; a controller that overrides one will
// want to look at the other.
QString BaseGuiController::getSimpleModeName()
{
    return QString();
}

// The project given at start, in the long or the short spelling. restartArguments carries both
// spellings over, so a restarted program finds its project here again; empty without systemUtils.
QString BaseGuiController::getCmdProjectName()
{
    return systemUtils ? systemUtils->getCmdArg(QStringLiteral("--project-name"), QStringLiteral("--pn")) : QString();
}

// ---- operation routing ------------------------------------------------------------------

namespace {

// An operation the object's logic has no road for (a misspelt name) ran
// nothing: it is answered as a failure, never with the logic's earlier
// result, which told a script a record deleted that was not.
ObjectOperationResult unknownOperationResult()
{
    // The result has the same shape as the one given when no logic could be created, so a caller
    // can tell the two cases apart by the text alone.
    const QString text = BaseBusinessLogic::unhandledOperationText();
    return ObjectOperationResult(QStringLiteral("FAIL"), text, text, 3, 0, QVariantMap());
}

} // namespace

// Runs an operation in the business logic and answers through result. Each of the three branches
// assigns it, so nothing the emitter had put there beforehand survives.
void BaseGuiController::executeOperationSlot(ObjectHelper::ObjectInfo objectInfo,
                                             ObjectHelper::ObjectInfo parentObjectInfo,
                                             ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                             ObjectOperationResult &result)
{
    BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(objectInfo, parentObjectInfo, operation, properties);
    // This test has to come before the result is read: after an unknown operation
    // lastOperationResult can still hold the outcome of an earlier one.
    if (logic && logic->lastOperationUnknown) {
        result = unknownOperationResult();
    } else if (logic) {
        result = logic->lastOperationResult;
    } else {
        const QString text = codecText("Ошибка создания бизнес-логики объекта");
        result = ObjectOperationResult(QStringLiteral("FAIL"), text, text, 3, 0, QVariantMap());
    }
}

// Works like executeOperationSlot, with the same three answers, but goes through the entry for
// child operations.
void BaseGuiController::executeChildOperationSlot(ObjectHelper::ObjectInfo objectInfo,
                                                  ObjectHelper::ObjectInfo parentObjectInfo,
                                                  ObjectHelper::ObjectOperation operation,
                                                  ObjectPropertyList properties, ObjectOperationResult &result)
{
    BaseBusinessLogic *logic =
        BaseBusinessLogic::executeChildOperation(objectInfo, parentObjectInfo, operation, properties);
    if (logic && logic->lastOperationUnknown) {
        result = unknownOperationResult();
    } else if (logic) {
        result = logic->lastOperationResult;
    } else {
        // Nothing ran: the caller (a script's "executeChildOperation") must
        // not take the "SUCCESS" it prepared for a record opened or saved.
        const QString text = codecText("Ошибка создания бизнес-логики объекта");
        result = ObjectOperationResult(QStringLiteral("FAIL"), text, text, 3, 0, QVariantMap());
    }
}

// The way from the business logic to the forms. The result is filled before the emission returns,
// so the business logic can decide its next step by whether a form came up.
void BaseGuiController::executeGuiOperationSlot(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                ObjectHelper::ObjectOperation operation,
                                                ObjectPropertyList properties, ObjectOperationResult &result)
{
    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(objectInfo, parentObjectInfo, operation, properties);
    // No GUI logic came of it: the GUI refused (no rights, no data module)
    // and has told the user why. The business logic must not take that for
    // a form shown (a record's "GET" keeps its lock only for a form).
    result = logic ? logic->operationResult : ObjectOperationResult(QStringLiteral("FAIL"), QString(), QString(), 3, 0);
}

// The operation is left unnamed because it plays no part: the answer is whether a business logic
// can be had for the object under this parent. Asking is therefore more than a look-up, as it
// calls createBusinessLogic.
void BaseGuiController::isOperationAvailableSlot(ObjectHelper::ObjectInfo objectInfo,
                                                 ObjectHelper::ObjectInfo parentObjectInfo,
                                                 ObjectHelper::ObjectOperation, bool &result)
{
    result = businessLogicHelper && businessLogicHelper->createBusinessLogic(objectInfo, parentObjectInfo);
}

// The double pointer carries the answer back to the emitter. Without the helper it is set to null,
// so the emitter does not go on with a stale pointer; a null outer pointer is ignored.
void BaseGuiController::findObjectWidgetSlot(ObjectHelper::ObjectInfo objectInfo,
                                             ObjectHelper::ObjectInfo parentObjectInfo, QString objectWidgetClass,
                                             ObjectWidget **objectWidget)
{
    if (objectWidget)
        *objectWidget = guiLogicHelper ? guiLogicHelper->findObjectWidget(objectInfo, parentObjectInfo,
                                                                          objectWidgetClass)
                                       : nullptr;
}

namespace {

// True when the list names both a live receiver object and a non-empty method. On false the two
// output parameters stay untouched, so callers initialise them and use them after a true answer.
bool refreshReceiverPresent(const ObjectPropertyList &properties, QObject **receiver, QString *method)
{
    const auto receiverProperty = qSharedPointerObjectCast<ObjectQObjectProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver"), QString()));
    bool found = false;
    const QString methodName = valueOf(properties, QStringLiteral("refreshMethod"), QString(), &found).toString();
    if (!receiverProperty || !receiverProperty->object || !found || methodName.isEmpty())
        return false;
    *receiver = receiverProperty->object.data();
    *method = methodName;
    return true;
}

// A value that is no number turns into 0, and so does a missing property. Callers therefore go by
// found, not by the number, to learn whether an id was given.
quint64 idOf(const ObjectPropertyList &properties, const QString &name, bool *found)
{
    return valueOf(properties, name, QString(), found).toULongLong();
}

} // namespace

// Brings the open GUI in line with a changed object in three independent steps: the data source
// gets the new object info, the GUI logic known under the old id gets the new one, and the
// caller's flag is set. Any step whose properties are absent is passed over.
void BaseGuiController::refreshGuiLogicSlot(ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties)
{
    if (!objectInfo.isEmpty()) {
        ObjectDataSource *dataSource = nullptr;
        const auto sourceProperty = qSharedPointerObjectCast<ObjectDataSourceProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("objectDataSource"), QString()));
        // A data source given directly takes precedence. When that property is present but holds
        // null, the widget is not tried instead, and the first step does nothing.
        if (sourceProperty) {
            dataSource = sourceProperty->heldDataSource.data();
        } else {
            const auto widgetProperty = qSharedPointerObjectCast<ObjectWidgetProperty>(
                ObjectProperty::findInList(properties, QStringLiteral("objectWidget"), QString()));
            if (widgetProperty) {
                // The property can outlast its widget's usefulness, so the held pointer is tested
                // before the search starts from it.
                if (ObjectWidget *widget = widgetProperty->heldObjectWidget.data())
                    dataSource = ObjectDataSource::findDataSource(widget, QStringLiteral("*"), true, false);
            }
        }
        if (dataSource)
            dataSource->setNewObjectInfo(objectInfo);
    }

    bool haveId = false;
    bool haveOldId = false;
    const quint64 id = idOf(properties, QStringLiteral("objectId"), &haveId);
    const quint64 oldId = idOf(properties, QStringLiteral("oldObjectId"), &haveOldId);
    const auto newInfo = qSharedPointerObjectCast<ObjectInfoProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("objectInfo"), QString()));
    const auto parentInfo = qSharedPointerObjectCast<ObjectInfoProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("parentObjectInfo"), QString()));
    // Applies when the id has changed. With oldObjectId 0 and objectId 57, the logic is sought
    // under id 0 with the purpose taken from the new info, then given that info. The parent info
    // is required because the search goes by object and parent together.
    if (haveId && haveOldId && id != oldId && newInfo && parentInfo && guiLogicHelper) {
        BaseGuiLogic *logic = guiLogicHelper->findGuiLogic(
            ObjectHelper::ObjectInfo(newInfo->objectInfo.objectPurpose, oldId, 0, QVariantMap()),
            parentInfo->objectInfo);
        // No logic under the old id means there is nothing to rename, which is an ordinary case.
        if (logic)
            logic->setObjectInfo(newInfo->objectInfo);
    }

    QObject *receiver = nullptr;
    QString method;
    // The receiver is not called here; refreshGuiSlot does that. The list came by value, but its
    // entries are shared pointers, so setting the flag's value is visible to the emitter. The flag
    // is not added when the caller did not supply it.
    if (refreshReceiverPresent(properties, &receiver, &method)) {
        const auto flag = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("guiLogicRefreshed"), QString()));
        if (flag)
            flag->value = true;
    }
}

// Calls the method named by the caller on the receiver it supplied and passes the whole property
// list. Q_ARG records the type by name, so that method has to take an ObjectPropertyList.
void BaseGuiController::refreshGuiSlot(ObjectHelper::ObjectInfo, ObjectPropertyList properties)
{
    QObject *receiver = nullptr;
    QString method;
    if (refreshReceiverPresent(properties, &receiver, &method) && systemUtils)
        systemUtils->execMethod(receiver, method, Q_ARG(ObjectPropertyList, properties));
}

void BaseGuiController::execActionSlot(QString action, QVariantMap params)
{
    execAction(action, params);
}

// Answers through the pointer, so it has to be called directly, not queued. While a login window
// exists the answer is false.
void BaseGuiController::isWaitDialogNeeded(bool *result)
{
    if (result)
        *result = loginWindow == nullptr;
}

// Takes down the GUI logics before the business logics, so that forms go while the logics they may
// work with still exist.
void BaseGuiController::clearWindows()
{
    if (guiLogicHelper)
        guiLogicHelper->deleteGuiLogics();
    if (businessLogicHelper)
        businessLogicHelper->deleteBusinessLogics();
    // Lets pending events run after the deletions. Key presses and mouse clicks stay queued until
    // later, so the user cannot start an action in the middle of the clearing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Its result is that of the subscriptions, so a failing subscriber makes this step fail too.
bool BaseGuiController::createGuiFinished()
{
    return executeSubscriptionsAfterAppGuiCreated();
}

// Raises the event that tells subscribers the GUI is there. The object info is empty because the
// event belongs to the application, not to a record. Without an application business logic there
// is nobody to notify, which counts as success.
bool BaseGuiController::executeSubscriptionsAfterAppGuiCreated()
{
    BaseBusinessLogic *logic = getAppBusinessLogic();
    if (!logic)
        return true;
    ObjectPropertyList properties;
    const ObjectOperationResult result = logic->executeSubscriptions(
        ObjectHelper::ObjectInfo(QString(), 0, 0, QVariantMap()),
        QStringList{QStringLiteral("event_after_app_gui_created")}, properties);
    // Success is this exact word; any other result, an empty one included, is a failure.
    return result.result == QLatin1String("SUCCESS");
}

// ---- exit, restart, console -------------------------------------------------------------------

bool BaseGuiController::showExitDialog(const QString &text, bool isShowExitDialog)
{
    // The question answers itself after ten seconds, unlike the restart question in exit, which
    // passes 0 and waits.
    return askBeforeExit(text, isShowExitDialog, 10);
}

// First the question, then the closing of open dialogs. With the question switched off the dialogs
// are still closed, so the answer can be false even then.
bool BaseGuiController::askBeforeExit(const QString &text, bool isShowExitDialog, int autoCloseTime)
{
    // Answer 0 is the refusal; it returns before any dialog has been touched.
    if (isShowExitDialog && systemUtils
        && systemUtils->showQuestionMessage(text, QStringList(), autoCloseTime) == 0)
        return false;
    return guiLogicHelper ? guiLogicHelper->findAndCloseDialogs() : true;
}

// Ends the program, if asked to after starting a new instance of it. An empty appName of the
// current user skips the question and the closing of dialogs.
void BaseGuiController::exit(bool isShowExitDialog, bool restartAfterExit)
{
    const UserInfo user = getCurrentUser();
    if (!user.appName.isEmpty()) {
        // The settings name stands in for a project without a title, so the question still names
        // something.
        const QString project = projectTitle.isEmpty() ? currentProjectSettingsName : projectTitle;
        // The restart is the change of the user: it is asked as such, and
        // an unanswered question does not log the user out by itself.
        const bool asked = restartAfterExit
                               ? askBeforeExit(codecText("Сменить пользователя программы <b>%1</b>? Программа будет "
                                                         "запущена заново с окном входа.")
                                                   .arg(project),
                                               isShowExitDialog, 0)
                               : showExitDialog(codecText("Завершить работу с программой <b>%1</b>?").arg(project),
                                                isShowExitDialog);
        // A refusal leaves the program as it was: no new instance is started and the event loop
        // goes on.
        if (!asked)
            return;
    }
    // The new process is started before this one ends, so the two overlap for a moment. Being
    // detached, it lives on when this one quits.
    if (restartAfterExit && systemUtils) {
        const QString program = systemUtils->getApplicationPath(true);
        const QString workDir = systemUtils->getApplicationPath(false);
        ZV_LOG(Log::Messages) << "BaseGuiController::Reload application" << program << "with work dir" << workDir;
        // The new instance gets the settings that are no credentials, so that
        // a program started from the command line comes back to the same
        // project and database; a password never travels on a command line.
        QProcess::startDetached(program, restartArguments(), workDir);
    }
    // This tells the event loop to finish and then returns; the process ends once control is back
    // in main.
    QCoreApplication::exit(0);
}

// Opens the "Console" procedure, then asks for a purpose and an alias and opens the object they
// lead to.
void BaseGuiController::execConsole()
{
    if (objectHelper && objectGuiHelper) {
        const ObjectHelper::ObjectInfo procedures(QStringLiteral("procedures"));
        // The same console and parent pair is used for the look-up, the opening and the refusal
        // check, so the gate is asked about exactly what was opened.
        const ObjectHelper::ObjectInfo console = objectHelper->getObjectByAlias(
            QStringLiteral("Console"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")), procedures);
        objectGuiHelper->executeOperation(console, procedures, QStringLiteral("GET"), ObjectPropertyList());
        // The console is the user's only when the registry's gate let him
        // open it: a refused user (the gate has shown him why) is not asked
        // for an object either.
        if (businessLogicHelper && !businessLogicHelper->refusalFor(console, procedures).isEmpty())
            return;
    }
    const QString purpose = QInputDialog::getText(nullptr, codecText("Выбор назначения"), codecText("Назначение"),
                                                  QLineEdit::Normal, QString());
    const QString alias = QInputDialog::getText(nullptr, codecText("Выбор назначения"), codecText("Псевдоним"),
                                                QLineEdit::Normal, QString());
    // Stays an empty object info when there is no objectHelper to search with.
    ObjectHelper::ObjectInfo found;
    if (objectHelper)
        found = objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(purpose, 0, 0, QVariantMap()),
                                               ObjectHelper::ObjectInfo());
    QVariantMap params;
    params.insert(QStringLiteral("purpose"), found.objectPurpose);
    // The explicit quint64 fixes the type inside the variant, whatever the type of objectId, and
    // keeps the full unsigned 64-bit range of an id.
    params.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(found.objectId));
    execAction(QStringLiteral("GET"), params);
}
