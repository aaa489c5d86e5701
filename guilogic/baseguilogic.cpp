// The base GUI logic: "SHOW" builds or refreshes the form of an object, the
// forms built are kept as guarded pointers and deleted with the logic.
#include "baseguilogic.h"

#include "guilogichelper.h"

#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objecttemplatehelper.h"
#include "controller/basecontroller.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QPointer>


namespace {

// A property found under the name but of another type than ObjectQVariantProperty fails the cast
// and counts as not found. A missing one gives an invalid QVariant, so a caller that has to tell
// "absent" from "stored as false" passes found, which is written in both cases.
QVariant valueOf(const ObjectPropertyList &properties, const QString &name, bool *found = nullptr)
{
    const auto property =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(properties, name, QString()));
    if (found)
        *found = !property.isNull();
    return property ? property->value : QVariant();
}

// An absent flag reads as false, because an invalid QVariant converts to false.
bool checkValue(const ObjectPropertyList &properties, const QString &name)
{
    return valueOf(properties, name).toBool();
}

// Deletes at once, without the deferral of deleteClosedObject. A form that has no widget is still
// deleted, there is just nothing to hide.
void hideAndDelete(ObjectWidget *objectWidget)
{
    if (!objectWidget)
        return;
    if (QWidget *widget = objectWidget->getWidget())
        widget->setVisible(false);
    delete objectWidget;
}

} // namespace

// The result starts as SUCCESS before anything has run, so it tells about an operation only after
// operationFinished has stored one.
BaseGuiLogic::BaseGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : operationResult(QStringLiteral("SUCCESS"), QString(), QString(), 3, 0, QVariantMap())
    , objectInfo(_objectInfo)
    , parentObjectInfo(_parentObjectInfo)
{
    registerObjectBaseMetaTypes();
    setObjectName(QStringLiteral("BaseGuiLogic"));
}

BaseGuiLogic::~BaseGuiLogic()
{
    // The list is emptied before the first delete, so code that runs while a form goes down finds
    // no forms here. A form that dies along with an earlier one becomes null in the copy, and
    // hideAndDelete skips it.
    const QList<ObjectWidgetPointer> forms = objectWidgets;
    objectWidgets.clear();
    for (const ObjectWidgetPointer &form : forms)
        hideAndDelete(form.data());
}

BaseGuiLogic *BaseGuiLogic::executeOperation(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                             const QString &operation, const ObjectPropertyList &properties)
{
    if (!guiLogicHelper)
        return nullptr;
    // The form's scripts and its receiver may end the logic that shows it
    // (a shutdown, a reload of the object): a logic gone meanwhile is none.
    QPointer<BaseGuiLogic> logic = guiLogicHelper->createGuiLogic(objectInfo, parentObjectInfo, false);
    if (logic)
        logic->executeOperation(operation, properties);
    // A refused or failed creation and a logic deleted during its own operation look the same to
    // the caller: null.
    return logic.data();
}

BaseGuiLogic::ObjectInfo BaseGuiLogic::getObjectInfo()
{
    return objectInfo;
}

void BaseGuiLogic::setObjectInfo(const ObjectInfo &_objectInfo)
{
    objectInfo = _objectInfo;
}

BaseGuiLogic::ObjectInfo BaseGuiLogic::getParentObjectInfo()
{
    return parentObjectInfo;
}

void BaseGuiLogic::setParentObjectInfo(const ObjectInfo &_parentObjectInfo)
{
    parentObjectInfo = _parentObjectInfo;
}

QString BaseGuiLogic::fillObjectAlias()
{
    return objectHelper ? objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

QString BaseGuiLogic::fillObjectTypeAlias()
{
    return objectHelper ? objectHelper->fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName)
                        : QString();
}

QString BaseGuiLogic::generateObjectBaseTemplateFileName(unsigned int kind, const QString &name,
                                                         const QString &objectAlias)
{
    QVariantMap params;
    params.insert(QStringLiteral("objectTypeAlias"), fillObjectTypeAlias());
    // An alias given by the caller wins; an empty one is replaced by the alias worked out from the
    // object and its parent.
    params.insert(QStringLiteral("objectAlias"), objectAlias.isEmpty() ? fillObjectAlias() : objectAlias);
    return objectTemplateHelper ? objectTemplateHelper->generateTemplateFilePath(kind, name, params) : QString();
}

ObjectBaseTemplate *BaseGuiLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    return BaseBusinessLogic::getObjectTemplate(objectInfo, parentObjectInfo, properties);
}

QList<BaseBusinessLogic::ChildItem> BaseGuiLogic::getObjectChildTemplates(const ObjectPropertyList &properties)
{
    return BaseBusinessLogic::getObjectChildTemplates(objectInfo, parentObjectInfo, properties);
}

void BaseGuiLogic::executeOperation(const QString &_operation, const ObjectPropertyList &properties)
{
    // Other operation names return here without calling operationFinished, so the result, name and
    // properties of the previous operation stay as they were.
    if (_operation != QLatin1String("SHOW"))
        return;
    // A form that is not built, or a message shown in its place, is no
    // opened form: the record logic then gives up what it took for it
    // (the record's lock). The message has been shown already.
    const ObjectOperationResult notOpened(QLatin1String(zv::operationResultFail), QString(), QString(), 3, 0,
                                          QVariantMap());
    // From here on the template tree has to be disposed of on each path: a reused form does not
    // need it and it goes through deleteTree, otherwise buildForm passes it to the creator or
    // deletes it.
    ObjectBaseTemplate *objectTemplate = getObjectTemplate(properties);
    if (!objectTemplate) {
        operationFinished(_operation, notOpened, properties);
        return;
    }

    // The caller's "unique" overrides the template's whenever it is present, even when it is
    // false: with false in the properties and true in the template, a second form is built. The
    // template is asked only when the caller gave nothing.
    bool uniqueGiven = false;
    const QVariant uniqueValue = valueOf(properties, QStringLiteral("unique"), &uniqueGiven);
    const bool unique = uniqueGiven ? uniqueValue.toBool()
                                    : checkValue(objectTemplate->getObjectProperties(), QStringLiteral("unique"));
    // While this global variable is true no open form is reused, so each "SHOW" builds a new one
    // even for a unique object.
    const bool openInEditor =
        systemUtils && systemUtils->getGlobalVariable(QStringLiteral("openInEditor")).toBool();

    // Forms deleted elsewhere leave their entries: a dead first entry would
    // keep every later unique form from being found, each "SHOW" building
    // one more.
    for (int i = objectWidgets.size() - 1; i >= 0; --i) {
        // Going from the end, a removal shifts only entries that were already checked.
        if (objectWidgets.at(i).isNull())
            objectWidgets.removeAt(i);
    }

    // With the dead entries gone, the first entry is the oldest live form, and that is the one a
    // unique "SHOW" refreshes.
    ObjectWidget *candidate = (unique && !openInEditor && !objectWidgets.isEmpty()) ? objectWidgets.first().data()
                                                                                     : nullptr;
    // A form with a true "objectInfoChanged" among its child objects is not refreshed. It leaves
    // the list, is deleted, and the null candidate sends the code below to build a new form from
    // the fresh template.
    if (candidate
        && checkValue(candidate->getAllPropertiesOfAllChildObjects(), QStringLiteral("objectInfoChanged"))) {
        objectWidgets.removeFirst();
        hideAndDelete(candidate);
        candidate = nullptr;
    }
    bool opened = true;
    // Refreshing or building runs code that may delete this logic. The guard is tested before
    // operationFinished, which would otherwise write into members of a deleted object.
    const QPointer<BaseGuiLogic> self(this);
    if (candidate) {
        // The template was needed only to read "unique"; the open form takes just the new
        // properties and redraws itself.
        ObjectBaseTemplate::deleteTree(objectTemplate);
        candidate->setProperties(properties);
        candidate->refreshWidget();
    } else {
        opened = buildForm(objectTemplate, properties);
    }
    if (!self)
        return;
    operationFinished(_operation,
                      opened ? ObjectOperationResult(QStringLiteral("SUCCESS"), QString(), QString(), 3, 0,
                                                     QVariantMap())
                             : notOpened,
                      properties);
}

bool BaseGuiLogic::buildForm(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties)
{
    // On success the template is no longer disposed of here; only a null form leaves it with this
    // method.
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    if (!form) {
        // The creators hand the template back when they built nothing.
        ObjectBaseTemplate::deleteTree(objectTemplate);
        return false;
    }
    if (!form->getRootObject()) {
        // Neither listed nor shown: nothing would ever delete it.
        if (objectGuiHelper)
            objectGuiHelper->deleteObject(form);
        else
            delete form;
        return false;
    }
    // The form is listed before its first refresh, so code running during that refresh can already
    // find it through findObjectWidget. If the logic is deleted meanwhile, its destructor deletes
    // the listed form too, which clears guard and keeps the steps below from using this.
    objectWidgets.append(ObjectWidgetPointer(form));
    QPointer<ObjectWidget> guard(form);
    form->refreshWidget();
    // The refresh may already have deleted the form, so the pointer is tested again before showing
    // it, and once more after.
    if (guard)
        form->showWidget();
    bool opened = !guard.isNull();
    // A form marked "deleteAfterShow" has done its work once showWidget returns. It is deleted and
    // reported as not opened, so the operation ends with the fail result although the user saw the
    // window.
    if (guard && checkValue(form->getAllPropertiesOfAllChildObjects(), QStringLiteral("deleteAfterShow"))) {
        deleteObject(form);
        opened = false;
    } else if (guard) {
        // The form goes when its window is closed, unless its controller
        // says otherwise. The controllers are named after the form's object
        // ("baseController_Склады"), so they are found by class: a closed
        // list that stayed would keep its window, its rows and its scripts
        // until the program ends.
        ObjectBase *root = form->getRootObject();
        const QList<ObjectBasePointer> children = root ? root->getAllChildObjects() : QList<ObjectBasePointer>();
        for (const ObjectBasePointer &child : children) {
            auto *controller = qobject_cast<BaseController *>(child.data());
            // The flag is read once, while the form is being built. A controller whose flag
            // changes later keeps the connection it got here, or stays without one.
            if (controller && controller->getDeleteAfterClose())
                connect(controller, &BaseController::deleteOnClose, this, &BaseGuiLogic::deleteClosedObject,
                        Qt::UniqueConnection);
        }
    }

    // The optional "createdReceiver" and "createdMethod" pair tells the requester about the new
    // form. It is reached only after a form was built and shown: a refreshed unique form or a
    // failed build does not call the method.
    const auto receiver =
        qSharedPointerObjectCast<ObjectQObjectProperty>(ObjectProperty::findInList(properties,
                                                                                   QStringLiteral("createdReceiver")));
    bool haveMethod = false;
    const QString method = valueOf(properties, QStringLiteral("createdMethod"), &haveMethod).toString();
    if (receiver && receiver->object && haveMethod && systemUtils) {
        // The pointer is null when the form has already been deleted, for instance after
        // "deleteAfterShow", so the receiving method has to expect null.
        const ObjectWidgetPointer created(guard.data());
        systemUtils->execMethod(receiver->object.data(), method, Q_ARG(ObjectWidgetPointer, created));
    }
    return opened;
}

// Only records the outcome for those who read it after the call. It is virtual, so a derived logic
// can act on the result here.
void BaseGuiLogic::operationFinished(const QString &_operation, const ObjectOperationResult &result,
                                     const ObjectPropertyList &properties)
{
    operation = _operation;
    operationResult = result;
    operationProperties = properties;
}

void BaseGuiLogic::deleteObject(ObjectBase *object)
{
    ZV_LOG(Log::Objects) << "BaseGuiLogic::Delete object" << object;
    // The cast gives null for a null object or one that is not a form. The loop then matches the
    // null entries left by deleted forms and clears those instead.
    auto *objectWidget = qobject_cast<ObjectWidget *>(object);
    for (int i = objectWidgets.size() - 1; i >= 0; --i) {
        if (objectWidgets.at(i).data() == objectWidget)
            objectWidgets.removeAt(i);
    }
    if (!object)
        return;
    if (objectGuiHelper)
        objectGuiHelper->deleteObject(object);
    else
        delete object;
}

void BaseGuiLogic::deleteClosedObject(ObjectBase *object)
{
    if (!object)
        return;
    auto *objectWidget = qobject_cast<ObjectWidget *>(object);
    for (int i = objectWidgets.size() - 1; i >= 0; --i) {
        if (objectWidgets.at(i).data() == objectWidget)
            objectWidgets.removeAt(i);
    }
    // A deferred deletion keeps to the event loop it was asked in (nested
    // loops of a dialog do not run it), as deleteLater does.
    auto *deferred = new QObject();
    QPointer<ObjectBase> guard(object);
    // Runs when the helper object is destroyed. With this as the context the lambda is not called
    // once the logic is gone, and guard covers a form deleted earlier, such as by a second close
    // signal for the same form.
    connect(deferred, &QObject::destroyed, this, [this, guard] {
        if (guard)
            deleteObject(guard.data());
    });
    deferred->deleteLater();
}

bool BaseGuiLogic::findAndCloseDialogs()
{
    // Works on a copy, because accepting a dialog can close forms and change objectWidgets during
    // the walk.
    const QList<ObjectWidgetPointer> forms = objectWidgets;
    for (const ObjectWidgetPointer &form : forms) {
        // Forms that are deleted, have no widget or are hidden are not asked.
        if (!form || !form->getWidget() || !form->getWidget()->isVisible())
            continue;
        bool found = false;
        const QString controllerName =
            valueOf(form->getAllProperties(), QStringLiteral("mainControllerTemplate"), &found).toString();
        // Without "mainControllerTemplate" the form names no controller to ask, so it does not
        // hold up the closing.
        if (!found)
            continue;
        auto *controller = qobject_cast<BaseController *>(
            form->findObjectInChildObjects(controllerName, QStringLiteral("*"), QStringLiteral(".")));
        // Only the result 2 means that the form stays, and it ends the walk at once: later forms
        // are not asked. Any other result moves on to the next form.
        if (controller && controller->execAcceptDialog(true) == 2)
            return false;
    }
    return true;
}

ObjectWidget *BaseGuiLogic::findObjectWidget(const QString &objectWidgetClass)
{
    const QList<ObjectWidgetPointer> forms = objectWidgets;
    for (const ObjectWidgetPointer &form : forms) {
        if (form && form->getObjectClass() == objectWidgetClass)
            return form.data();
    }
    return nullptr;
}
