/*
 * Leads a form: finds its main data source, starts the form, and turns named features into the
 * visibility and enabled state of the form's objects. Controllers can be chained through
 * mainController, and the shared state is then kept by the controller at the top, to which many
 * methods forward. execController() begins the start; without a data source it also finishes it,
 * otherwise initializeFinished() does. Progress is reported by signals, and a handler may delete
 * the controller, so the start checks that it still exists after emitting.
 */
#include "controller/basecontroller.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "objects/objectcomponent.h"

#include "advancedlineedit.h"
#include "datahelper.h"
#include "log.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "usersettings.h"

using zvcontroller::codecText;
using zvcontroller::heldObject;

namespace {

// Constructing this constant registers the creator during static initialisation, so the class is
// known without an explicit call.
const zvcontainers::CreatorPlace controllerPlace(true, 17, &zvcontainers::makeCreator<BaseControllerCreator>);

// A null or non-numeric value gives 0, which the code below treats as no record: "15" gives 15,
// "abc" gives 0.
DBSerial toSerial(const QVariant &value)
{
    return value.toULongLong();
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

BaseController::BaseController(const ObjectPropertyList &properties)
{
    editMode = QStringLiteral("formedit");
    setObjectName(QStringLiteral("BaseController"));
    // The qualified name fixes the call to this class's version. A virtual call from a constructor
    // does not reach a subclass, so a subclass has to read its own properties in its own
    // constructor.
    BaseController::setProperties(properties);
}

BaseController::~BaseController()
{
    // By now the subclass part of the object is gone, so a directly connected receiver may rely on
    // no more than the BaseController part.
    emit deleteCompleted();
}

// Returns this controller when it has no main one. With A led by B, B by C and C by B again, the
// walk collects A, B and C, finds B already seen and returns C, so it cannot loop forever.
BaseController *BaseController::topController()
{
    // A chain that closes on itself ends at the controller met twice.
    BaseController *top = this;
    QList<BaseController *> seen{top};
    while (top->mainController && !seen.contains(top->mainController.data())) {
        top = top->mainController.data();
        seen.append(top);
    }
    return top;
}

const BaseController *BaseController::topController() const
{
    // The cast only lets both overloads share one walk; the walk itself changes nothing in the
    // object.
    return const_cast<BaseController *>(this)->topController();
}

QString BaseController::getObjectClassAlias() const
{
    return codecText("БазовыйКонтроллер");
}

// The name by which this controller's settings are picked out of a property list. It is empty when
// neither the object nor its properties give one.
QString BaseController::ownName() const
{
    const QString name = getObjectName();
    if (!name.isEmpty())
        return name;
    // While it is built the object has no template yet; the creator passes
    // the template's name among the properties.
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("objectName"), QString()));
    return p ? p->value.toString() : QString();
}

ObjectPropertyPointer BaseController::ownProperty(const QString &name) const
{
    // Searches the stored list under this controller's own name, which works during construction
    // too because ownName() falls back to the properties.
    return ObjectProperty::findInList(properties, name, ownName());
}

// ---- template properties -----------------------------------------------------------------------

void BaseController::readMainNames(const ObjectPropertyList &list)
{
    const QString own = ownName();
    if (const auto p = qSharedPointerObjectCast<ObjectTemplateProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("mainController"), own))) {
        mainControllerTemplatePropertyName = p->templatePropertyName;
        // A template property that cannot be filled clears the controller name here, whereas the
        // data source name below keeps its earlier value.
        mainControllerObjectName = p->fillValue(list) ? p->templatePropertyValue.toString().trimmed() : QString();
    }
    // The directly given name is read after the template one, so when that property is present it
    // wins, even with an empty value.
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("mainControllerObjectName"), own)))
        mainControllerObjectName = p->value.toString().trimmed();
    if (const auto p = qSharedPointerObjectCast<ObjectTemplateProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("mainDataSource"), own))) {
        mainDataSourceTemplatePropertyName = p->templatePropertyName;
        if (p->fillValue(list))
            mainDataSourceObjectName = p->templatePropertyValue.toString().trimmed();
    }
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("mainDataSourceObjectName"), own)))
        mainDataSourceObjectName = p->value.toString().trimmed();
}

void BaseController::setProperties(const ObjectPropertyList &_properties)
{
    // The base call comes first because everything below reads the stored properties and not the
    // argument.
    ObjectBase::setProperties(_properties);
    readMainNames(properties);
    const auto value = [this](const char *name) {
        return qSharedPointerObjectCast<ObjectQVariantProperty>(ownProperty(QLatin1String(name)));
    };
    if (const auto p = value("mainMenuItems"))
        mainMenuItems = p->value.toString();
    // Pairs each property name with the member it sets. A property that is absent leaves its
    // member alone, so defaults and earlier values survive a partial list. A new flag needs an
    // entry here and one in getProperties() under the same name.
    const struct
    {
        const char *name;
        bool *member;
    } flags[] = {{"useStatusCodeInsteadId", &useStatusCodeInsteadId},
                 {"determiningStatusModelByCurrentStatus", &determiningStatusModelByCurrentStatus},
                 {"powerlessMode", &powerlessMode},
                 {"deleteAfterClose", &deleteAfterClose},
                 {"treeHiddenMode", &treeHiddenMode},
                 {"listHiddenMode", &listHiddenMode},
                 {"showHierarchicalMode", &showHierarchicalMode},
                 {"useCustomSaveLogic", &useCustomSaveLogic},
                 {"useOnlyShowHelpSignal", &useOnlyShowHelpSignal}};
    for (const auto &flag : flags) {
        if (const auto p = value(flag.name))
            *flag.member = p->value.toBool();
    }
}

void BaseController::addProperty(const ObjectPropertyPointer &_property)
{
    ObjectBase::addProperty(_property);
    // The added property may name the main controller or data source, and execController() looks
    // both up by the names read here.
    readMainNames(properties);
}

ObjectPropertyList BaseController::getProperties() const
{
    // Starts from the base list and adds or updates entries in it. The names have to match those
    // looked up by readMainNames() and setProperties(), or a setting would not survive being
    // written out and read back.
    ObjectPropertyList list = ObjectBase::getProperties();
    const QString group = getObjectClassAlias();
    ObjectTemplateProperty::addOrEditProperty(this, list, QStringLiteral("mainController"),
                                              mainControllerTemplatePropertyName, group, true);
    const QString propertyCaption = codecText("Свойство %1");
    const auto add = [&](const char *name, const QVariant &current, const QString &caption, const QVariant &def,
                         const QString &propertyGroup, const char *editType) {
        ObjectQVariantProperty::addOrEditProperty(this, list, QLatin1String(name), current, caption, def,
                                                  propertyGroup, QLatin1String(editType), QStringList(), true);
    };
    add("mainControllerObjectName", mainControllerObjectName, propertyCaption.arg(QStringLiteral("mainControllerObjectName")),
        QString(), group, "string");
    ObjectTemplateProperty::addOrEditProperty(this, list, QStringLiteral("mainDataSource"),
                                              mainDataSourceTemplatePropertyName, group, true);
    add("mainDataSourceObjectName", mainDataSourceObjectName, propertyCaption.arg(QStringLiteral("mainDataSourceObjectName")),
        QString(), group, "string");
    add("mainMenuItems", mainMenuItems, codecText("Список элементов главного меню"), QString(), group, "string");
    const QString statusGroup = codecText("Свойства статусной модели");
    add("useStatusCodeInsteadId", useStatusCodeInsteadId, codecText("Использовать код статуса вместо идентификатора"),
        true, statusGroup, "bool");
    add("determiningStatusModelByCurrentStatus", determiningStatusModelByCurrentStatus,
        codecText("Определять статусную модель по текущему статусу"), false, statusGroup, "bool");
    add("powerlessMode", powerlessMode, codecText("Бесправный режим работы"), false, group, "bool");
    add("deleteAfterClose", deleteAfterClose, codecText("Удалить после закрытия окна"), true, group, "bool");
    // The two modes are named after what they hide: with the tree hidden the list is shown, and
    // with the list hidden the tree is shown.
    add("treeHiddenMode", treeHiddenMode, codecText("Отображать иерархический справочник в виде списка"), false, group,
        "bool");
    add("listHiddenMode", listHiddenMode, codecText("Отображать иерархический справочник в виде дерева"), false, group,
        "bool");
    add("showHierarchicalMode", showHierarchicalMode,
        codecText("Отображать иерархический справочник в виде иерархического списка"), false, group, "bool");
    add("useCustomSaveLogic", useCustomSaveLogic, codecText("Использовать кастомный режим сохранения"), false, group,
        "bool");
    add("useOnlyShowHelpSignal", useOnlyShowHelpSignal, codecText("Использовать сигнал справки"), false, group, "bool");
    return list;
}

ObjectPropertyList BaseController::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectBase::getFastConnectionSignalProperties();
    // The leading 2 is the mark Qt's SIGNAL() macro puts before a signature, so the text can be
    // given to a string-based connect().
    ObjectSignalProperty::addOrEditProperty(this, list, QStringLiteral("2loadingFinished()"),
                                            codecText("Сигнал завершения загрузки"),
                                            codecText("Возникает при завершении загрузки"), getObjectClassAlias(),
                                            true, true);
    return list;
}

// ---- the start of the form -------------------------------------------------------------------

void BaseController::execController()
{
    // Once joined to a main controller there is nothing left to start, so a second call does
    // nothing.
    if (mainController)
        return;
    // An object that is not found or is of another class leaves the pointer null, and the form
    // then starts as one without a data source.
    if (!mainDataSourceObjectName.isEmpty()) {
        mainDataSource = qobject_cast<BaseDataSource *>(ObjectDataSource::findDataSource(
            this, mainDataSourceObjectName, !mainDataSourceTemplatePropertyName.isEmpty(), false));
        // The data source reports to its controller by the connection file of
        // the two classes (or by the template's own connections).
        if (mainDataSource)
            zvcontroller::joinByConnectionFile(mainDataSource.data(), this);
    }
    if (!mainControllerObjectName.isEmpty()) {
        auto *found = qobject_cast<BaseController *>(
            ObjectController::findController(this, mainControllerObjectName, true, false));
        // Refuses a link that would close the chain. If B is already led by A and A names B, the
        // top of B is A itself, so A does not join.
        if (found && found != this && found->topController() != this) {
            mainController = found;
            // Each signal of the main controller is repeated by this one under the same signature,
            // so objects connected to this controller hear the main one. The key holds the plain
            // signature and the value the form that connect() accepts.
            const QMap<QString, QString> relayed = found->getSignals();
            for (auto it = relayed.cbegin(); it != relayed.cend(); ++it) {
                // The object model's own signals are not this controller's to repeat.
                if (it.key().startsWith(QLatin1String("destroyed(")) || it.key() == QLatin1String("deleteCompleted()")
                    || it.key() == QLatin1String("objectNameChanged(QString)"))
                    continue;
                const QByteArray signal = it.value().toLatin1();
                // The unique flag keeps a repeated connection from delivering a signal twice. The
                // direct one makes the repeated signal run inside the original emit, so its
                // handlers are done before the main controller goes on.
                QObject::connect(found, signal.constData(), this, signal.constData(),
                                 Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
            }
        }
        // The display modes are passed through the setters only after the main controller has been
        // looked up. An absent property makes no call, and neither does a showHierarchicalMode
        // that is false.
        const auto value = [this](const char *name) {
            return qSharedPointerObjectCast<ObjectQVariantProperty>(ownProperty(QLatin1String(name)));
        };
        if (const auto p = value("treeHiddenMode"))
            setTreeHiddenMode(p->value.toBool());
        if (const auto p = value("listHiddenMode"))
            setListHiddenMode(p->value.toBool());
        if (const auto p = value("showHierarchicalMode")) {
            if (p->value.toBool())
                setHierarchicalMode();
        }
        // Naming a main controller ends the start here, whether it was found or not; the steps
        // below are for a controller that leads its form.
        return;
    }
    // Set before the first signal so that handlers asking isLoading() get true. It stays true
    // until the start is finished, here or in initializeFinished().
    loading = true;
    ZV_LOG(Log::ObjectsData) << "BaseController::Exec controller" << ownName();
    // A handler of the start signals may delete the whole form (a form's
    // script on a record it cannot show): the start ends there.
    const QPointer<BaseController> alive(this);
    emit loadingStarted();
    if (!alive)
        return;
    rootWidget = qobject_cast<ObjectWidget *>(getRootObject());
    if (rootWidget) {
        FieldEdit::linkFieldEdits(zvcontroller::fieldEditsOf(rootWidget.data()));
        // The root widget's properties tell how the form was opened: for which record, for
        // selecting or moving, and whom to notify.
        const ObjectPropertyList rootProperties = rootWidget->getAllProperties();
        const auto rootValue = [&](const char *name) {
            return qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(rootProperties, QLatin1String(name), QString()));
        };
        if (const auto p = rootValue("mainDataSourceTemplate"))
            templateMainDataSource = qobject_cast<BaseDataSource *>(rootWidget->findObjectInChildObjects(
                p->value.toString(), QStringLiteral("*"), QStringLiteral(".")));
        if (const auto p = rootValue("mainControllerTemplate"))
            templateMainController = qobject_cast<BaseController *>(rootWidget->findObjectInChildObjects(
                p->value.toString(), QStringLiteral("*"), QStringLiteral(".")));
        // When a form holds several controllers, the one named by mainControllerTemplate does the
        // form-wide wiring. If none is named or the name is not found, a controller that gets here
        // does it itself.
        if (!templateMainController || templateMainController == this) {
            installEventFilters();
            initializeDataChanges();
            connectCommandButtons();
        }
        // A powerlessMode set on the root for this controller's name overrides the controller's
        // own property, which was read earlier.
        if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(rootProperties, QStringLiteral("powerlessMode"), ownName())))
            powerlessMode = p->value.toBool();
        if (const auto p = rootValue("currentObjectId"))
            currentObjectId = toSerial(p->value);
        const ObjectPropertyPointer lineEdit = ObjectProperty::findInList(rootProperties, QStringLiteral("lineEdit"));
        const ObjectPropertyPointer receiver = ObjectProperty::findInList(rootProperties, QStringLiteral("refreshReceiver"));
        // Receiver and method are taken together or not at all, since neither is of use alone.
        const auto takeClosedReceiver = [&] {
            const auto method = rootValue("closedMethod");
            if (receiver && method) {
                closedReceiver = heldObject(receiver);
                closedMethod = method->value.toString();
            }
        };
        // Picks one of three modes: selecting a value for a line edit, choosing a target for
        // records being moved, or plain work. The line edit is tested first, so it wins if the
        // moving properties are present as well.
        if (lineEdit) {
            selectMode = true;
            if (const auto p = rootValue("isMultipleSelect"))
                multipleSelect = p->value.toBool();
            selectLineEdit = qobject_cast<AdvancedLineEdit *>(heldObject(lineEdit));
            const auto method = rootValue("refreshMethod");
            if (receiver && method) {
                refreshReceiver = heldObject(receiver);
                refreshMethod = method->value.toString();
            }
            takeClosedReceiver();
        } else if (rootValue("movingObjectId") || ObjectProperty::findInList(rootProperties, QStringLiteral("movingObjectIds"))) {
            selectMode = true;
            multipleSelect = false;
            selectLineEdit = nullptr;
            if (const auto p = rootValue("movingObjectId"))
                movingObjectId = toSerial(p->value);
            // With movingObjectIds of 5 and 7, select mode is on, multiple selection is off and
            // both numbers are kept, so showSelectMoveControls(true) is emitted below.
            if (const auto p = rootValue("movingObjectIds")) {
                for (const QVariant &id : p->value.toList())
                    movingObjectIds.append(toSerial(id));
            }
        } else {
            selectMode = false;
            multipleSelect = false;
            selectLineEdit = nullptr;
            if (useCustomSaveLogic)
                takeClosedReceiver();
        }
        // From here on each emit is followed by a check of the guard pointer, because touching a
        // member after a handler has deleted the form would be a use of freed memory.
        emit showSelectControls(selectMode);
        if (!alive)
            return;
        emit showSelectMoveControls(selectMode && (movingObjectId != 0 || !movingObjectIds.isEmpty()));
        if (!alive)
            return;
        emit showMultiSelectionControls(multipleSelect);
        if (!alive)
            return;
    }
    // Sent even when no root widget was found, so that the form starts out as unchanged.
    emit setDataChanged(false);
    if (!alive)
        return;
    emit executed();
    // With a data source the start is not over yet: loading stays true until initializeFinished()
    // clears it.
    if (!alive || mainDataSource)
        return;
    tableFeaturesChanged(QStringList(), 0);
    if (!alive)
        return;
    loading = false;
    announceReadyAndShown();
}

void BaseController::announceReadyAndShown()
{
    // The order matters to listeners: loading is reported first, then the form is shown, and
    // readyAndShowing is set before formIsReadyAndShown() so that handlers already get true from
    // isReadyAndShowing(). Focus is set last, and just by the root controller, so that other
    // controllers of the form do not take it.
    const QPointer<BaseController> alive(this);
    emit loadingFinished();
    if (!alive)
        return;
    emit showAndRaise();
    if (!alive)
        return;
    readyAndShowing = true;
    emit formIsReadyAndShown();
    if (alive && isRoot())
        setFocusOnFirstFieldEdit();
}

QString BaseController::simplePurpose() const
{
    const BaseController *top = topController();
    // Empty when the top controller has no data source, so comparisons with a purpose simply fail.
    return top->mainDataSource ? top->mainDataSource->getSimpleObjectPurpose() : QString();
}

void BaseController::initialized(QString dataPurpose, QVariantMap params)
{
    BaseController *top = topController();
    if (!top->mainDataSource)
        return;
    // Kept as a dynamic property before the checks below, so the latest parameters can be read
    // even after a call that stops there.
    top->setProperty("initializedParams", params);
    // A repeated initialisation keeps the root ids, suffix, form size and actions set up the first
    // time. A purpose without a data unit stops here as well.
    if (params.value(QStringLiteral("reinitialize")).toBool() || !dataHelper || !dataHelper->getDataUnit(dataPurpose))
        return;
    top->rootObjectId = toSerial(params.value(QStringLiteral("rootObjectId")));
    top->rootChildObjectIds = params.value(QStringLiteral("rootChildObjectIds")).toString();
    // Taken over before the signal below, so a handler that asks for the suffix gets the new one.
    top->objectSettingSuffix = params.value(QStringLiteral("tableSuffix")).toString();
    ZV_LOG(Log::ObjectsData) << "BaseController::Initialized" << dataPurpose;
    emit top->beforeReadFormSizeAndPos();
    top->readFormSizeAndPos();
    top->fillItemCaption();
    // The purpose decides the rest: a single record gets its link fields, a table its commit
    // registers and saved filter buttons.
    const QString purpose = top->mainDataSource->getSimpleObjectPurpose();
    if (purpose == QLatin1String("dict_item"))
        top->fillLinkFields();
    top->fillObjectActions();
    if (purpose == QLatin1String("dict_table")) {
        top->fillCommitRegisters();
        top->refreshSavedFilterButtons();
    }
}

void BaseController::initializeFinished()
{
    // Whichever controller of the chain is told, the top one does the work with its own data
    // source and settings.
    BaseController *top = topController();
    if (top != this) {
        top->initializeFinished();
        return;
    }
    if (!mainDataSource)
        return;
    if (ObjectBase *component = getComponentObject()) {
        // Only true is passed, so a component that was made read-only elsewhere is not unlocked
        // here.
        if (readOnly || !hasEditAction())
            component->setReadOnly(true);
    }
    // The mode the settings hold already is not written again.
    applyEditMode(editMode, editMode.isEmpty() || editMode != storedEditMode);
    // The record is set once before the view is switched, and again afterwards with the selected
    // column; only then is the view asked to show it.
    emit setCurrentObjectId(currentObjectId, -1);
    if (listHiddenMode) {
        onShowTree(true);
        emit setCurrentObjectIdInTree(currentObjectId, selectedColumn);
        emit showCurrentObjectIdInTree();
    } else {
        onShowList(treeHiddenMode);
        emit setCurrentObjectId(currentObjectId, selectedColumn);
        emit showCurrentObjectId();
    }
    // Applies only when the two hiding flags are equal. With treeHiddenMode on and listHiddenMode
    // off, the plain list chosen above stays.
    if (showHierarchicalMode && treeHiddenMode == listHiddenMode) {
        setHierarchicalMode();
        emit setCurrentObjectId(currentObjectId, -1);
        emit showCurrentObjectId();
    }
    // The first feature that is on wins, in this order. A missing feature counts as off, so with
    // none of them set no signal is sent.
    for (const char *mode : {"isInExplorerViewMode", "isInListViewMode", "isInHierarchyViewMode",
                             "isInHierarchicalListViewMode"}) {
        if (featuresMap.value(QLatin1String(mode))) {
            emit showViewMode(QLatin1String(mode));
            break;
        }
    }
    // A list of a hierarchy opens on its root group (groupSelected leaves a
    // record's own form alone).
    if (currentObjectId == 0 && featuresMap.value(QStringLiteral("hierarchical")))
        groupSelected(rootObjectId);
    const QString purpose = mainDataSource ? mainDataSource->getSimpleObjectPurpose() : QString();
    if (purpose == QLatin1String("dict_item"))
        fillStatuses();
    // While the read is held it is just noted as pending, and holdVersionRead(false) sends it
    // later.
    if (versionReadHeld) {
        versionReadPending = true;
    } else {
        FieldInfo version;
        version.fieldMetaAlias = QStringLiteral("Версия");
        emit refreshField(version);
    }
    if (purpose == QLatin1String("dict_item"))
        fillChildFieldEdits();
    // Both flags are reset after the filling above, so changes it caused do not count as made
    // since the form was shown, and before the announcement, so its handlers no longer see a
    // loading form.
    loading = false;
    changedSinceShown = false;
    ZV_LOG(Log::ObjectsData) << "BaseController::Initialize finished" << ownName();
    announceReadyAndShown();
}

void BaseController::holdVersionRead(bool hold)
{
    BaseController *top = topController();
    if (top != this) {
        top->holdVersionRead(hold);
        return;
    }
    // Holding before initializeFinished() and releasing after it gives one version read at the
    // release. Releasing with nothing pending sends nothing.
    versionReadHeld = hold;
    if (hold || !versionReadPending)
        return;
    // Cleared before the emit, so a handler that releases again does not cause a second read.
    versionReadPending = false;
    FieldInfo version;
    version.fieldMetaAlias = QStringLiteral("Версия");
    emit refreshField(version);
}

void BaseController::fillChildFieldEdits()
{
    BaseController *top = topController();
    if (top->readOnly || !top->mainDataSource || !top->rootWidget)
        return;
    // Child fields are filled only for a record whose data unit was prefilled; for others, and for
    // a read-only form, this does nothing.
    ObjectDataUnit *unit = top->mainDataSource->getObjectDataUnit();
    if (!unit || unit->getPrefilledType() == ObjectDataUnit::NotPrefilled)
        return;
    FieldEdit::fillChildFieldEdits(zvcontroller::fieldEditsOf(top->rootWidget.data()));
}

// ---- edit mode, read-only, features --------------------------------------------------------------

QString BaseController::settingPrefix() const
{
    const BaseController *top = topController();
    if (!top->mainDataSource || !dataHelper)
        return QString();
    const QString purpose = top->mainDataSource->getDataPurpose();
    // Schema "dict", table "goods" and suffix "_1" give "dict.goods_1", under which
    // applyEditMode() stores "dict.goods_1.editMode". Passing all three to one arg() call keeps a
    // percent sign in a name from being taken for a placeholder.
    return QStringLiteral("%1.%2%3")
        .arg(dataHelper->fillSchemaName(purpose), dataHelper->fillTableName(purpose), top->objectSettingSuffix);
}

void BaseController::setEditMode(QString _editMode)
{
    // Passed along the chain so that the mode is applied and stored by the controller that holds
    // the data source.
    if (mainController) {
        mainController->setEditMode(_editMode);
        return;
    }
    applyEditMode(_editMode, true);
}

// With store false the mode takes effect without being written to the user settings, which
// initializeFinished() uses for a mode the settings already hold.
void BaseController::applyEditMode(const QString &mode, bool store)
{
    editMode = mode;
    // All three features are sent each time, so the one of the previous mode is switched off:
    // "directedit" gives true, false, false. An unknown mode switches all of them off.
    featuresChanged(QMap<QString, bool>{{QStringLiteral("isInDirectedit"), editMode == QLatin1String("directedit")},
                                        {QStringLiteral("isInEmbeddedformedit"), editMode == QLatin1String("embeddedformedit")},
                                        {QStringLiteral("isInFormedit"), editMode == QLatin1String("formedit")}});
    // Without a data source settingPrefix() is empty and there is no key to store under, so just
    // the features change.
    if (mainDataSource) {
        if (store)
            globalUserSettings.setSettingValue(settingPrefix() + QStringLiteral(".editMode"), editMode, 99, QString());
        emit showEditMode(editMode);
    }
}

QString BaseController::getEditMode() const
{
    return topController()->editMode;
}

void BaseController::setReadOnly(bool _readOnly)
{
    if (mainController) {
        mainController->setReadOnly(_readOnly);
        return;
    }
    readOnly = _readOnly;
    // A form locked by its status keeps the button as it is, so that this call does not override
    // that lock.
    if (statusButton && !readOnlyByStatus)
        statusButton->setEnabled(!readOnly);
    // Written straight into the map, because setChildObjectsIsVisibleAndIsEnabled() below applies
    // it together with the other features.
    featuresMap.insert(QStringLiteral("readOnlyControls"), _readOnly);
    setChildObjectsIsVisibleAndIsEnabled();
}

bool BaseController::getIsReadOnly()
{
    BaseController *top = topController();
    // Editing needs both the flag to be off and an edit action to exist: readOnly false without an
    // edit action still gives true.
    return !(!top->readOnly && top->hasEditAction());
}

bool BaseController::getIsCanView() const
{
    return topController()->featuresMap.value(QStringLiteral("VIEW"));
}

void BaseController::featureChanged(QString featureName, bool featureValue)
{
    BaseController *top = topController();
    top->featuresMap.insert(featureName, featureValue);
    top->setChildObjectsIsVisibleAndIsEnabled();
}

void BaseController::featuresChanged(QMap<QString, bool> _featuresMap)
{
    BaseController *top = topController();
    // Merges into the current features: names not in the argument keep their values. The objects
    // are updated once after the loop, not once per feature, which is why several changes are
    // better sent together.
    for (auto it = _featuresMap.cbegin(); it != _featuresMap.cend(); ++it)
        top->featuresMap.insert(it.key(), it.value());
    top->setChildObjectsIsVisibleAndIsEnabled();
}

void BaseController::featuresChangedForScript(QVariantMap featuresVariantMap)
{
    if (mainController) {
        mainController->featuresChangedForScript(featuresVariantMap);
        return;
    }
    // An empty map changes nothing, so the pass over the form's objects is spared.
    if (featuresVariantMap.isEmpty())
        return;
    QMap<QString, bool> converted;
    for (auto it = featuresVariantMap.cbegin(); it != featuresVariantMap.cend(); ++it)
        converted.insert(it.key(), it.value().toBool());
    featuresChanged(converted);
}

bool BaseController::getFeature(QString featureName) const
{
    // A feature that was never set reads as false.
    return topController()->featuresMap.value(featureName, false);
}

QStringList BaseController::getFeaturesNames() const
{
    return topController()->featuresMap.keys();
}

void BaseController::setChildObjectsIsVisibleAndIsEnabled()
{
    ObjectBase *component = getComponentObject();
    if (!component)
        return;
    // A controller placed in a part of the form (a part table's) governs
    // that part: its features are its table's, and applied to the whole
    // form they hid the form's own commands ("Печать", "В избранное" after
    // the first save of a new record, when the part's controller answered
    // last).
    ObjectBase *scope = component;
    // A parent that is the component itself, or another ObjectComponent, leaves the whole form as
    // the scope; any other parent narrows it to that part.
    if (ObjectBase *parent = getParentObject()) {
        if (parent != component && !qobject_cast<ObjectComponent *>(parent))
            scope = parent;
    }
    for (const ObjectBasePointer &child : scope->getChildObjectsOfComponentObject(false)) {
        if (!child)
            continue;
        setObjectIsVisible(child.data(), true);
        setObjectIsEnabled(child.data(), true);
    }
}

void BaseController::setObjectIsVisible(ObjectBase *object, bool isVisible)
{
    Q_UNUSED(isVisible)
    if (!object || !object->haveVisibleRequirements())
        return;
    // The features alone decide, and an object without visibility requirements was left alone
    // above. The widget is touched only when its state differs and it allows the property to be
    // set.
    const bool visible = object->checkVisibleRequirements(featuresMap);
    auto *widget = qobject_cast<ObjectWidget *>(object);
    if (widget && widget->isVisible() != visible && widget->haveVisibleProperty())
        widget->setVisible(visible);
}

void BaseController::setObjectIsEnabled(ObjectBase *object, bool isEnabled)
{
    Q_UNUSED(isEnabled)
    if (!object || !object->haveEnabledRequirements())
        return;
    // Works like the visibility above, but with the enabled requirements, so an object may have
    // one kind of rule without the other.
    const bool enabled = object->checkEnabledRequirements(featuresMap);
    auto *widget = qobject_cast<ObjectWidget *>(object);
    if (widget && widget->isEnabled() != enabled && widget->haveEnableProperty())
        widget->setEnabled(enabled);
}

QVariant BaseController::getValue(QString name)
{
    if (name == QLatin1String("autoConnectedTableNames") || name == QLatin1String("autoConnectedNavigationPanelNames")
        || name == QLatin1String("autoConnectedDataSourceNames")) {
        // The receivers fill this local list through its address, so they have to be connected
        // directly; a queued one would run after the list is gone.
        QStringList names;
        emit fillAutoConnectedObjectNames(name, &names);
        return names;
    }
    return QVariant();
}

QString BaseController::getMainMenuItems() const
{
    return mainMenuItems;
}

bool BaseController::isRoot() const
{
    // Also true when the form names no main controller or the named one was not found, so a lone
    // controller counts as root.
    return !templateMainController || templateMainController == this;
}

bool BaseController::isLoading() const
{
    // Read from the top controller, since a controller joined to another does not run the start
    // itself.
    return topController()->loading;
}

bool BaseController::isReadyAndShowing() const
{
    return topController()->readyAndShowing;
}

bool BaseController::getDeleteAfterClose() const
{
    return topController()->deleteAfterClose;
}

QString BaseController::getObjectSettingSuffix() const
{
    return topController()->objectSettingSuffix;
}

void BaseController::setObjectSettingSuffix(QString _objectSettingSuffix)
{
    // The suffix ends up in settingPrefix(), so it has to be set before settings are read or
    // stored; a later change points to other keys.
    topController()->objectSettingSuffix = _objectSettingSuffix;
}

// ---- the creator ---------------------------------------------------------------------------------

BaseControllerCreator::BaseControllerCreator()
{
    // Filled in by hand here instead of by ZV_DEFINE_CONTAINER_CREATOR; the registration is done
    // by controllerPlace at the top.
    objectClass = QStringLiteral("baseController");
    objectDescription = codecText("Стандартный контроллер");
    objectIconName = QStringLiteral("components/components_base_controller");
    objectGroup = codecText("Контроллеры");
}

ObjectBase *BaseControllerCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseController(properties);
}
