/*
 * Starts the globals that the GUI helper's tests need and answers the helper's operation signals
 * in the controller's place. initGlobals has to run before a ControllerStandIn is built, because
 * the constructor connects to objectGuiHelper. An executed operation is recorded and answered
 * through the result reference; for a "dict_table" object it also builds, fills and shows a
 * TestSelectionForm. That form finds its receiver and the names of the methods to call among the
 * operation's properties, and reports the choice and the closing back through them.
 */
#include "guihelperenv.h"

#include "xserver.h"

#include "objects/objectholdingproperties.h"

#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "platformtestenv.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QGenericArgument>
#include <vector>

#include <unistd.h>

namespace zvguihelpertest {

void initGlobals(int level)
{
    if (!zvformtest::initFormGlobals(level))
        return;
    // The check keeps a GuiHelper that already exists, so its signals are not connected a second
    // time here.
    if (!guiHelper) {
        guiHelper = new GuiHelper();
        guiHelper->connectHelpersSignals(QVariantMap());
    }
    if (!styleHelper)
        new StyleHelper();
    createObjectGuiHelper();
    objectGuiHelper->preInit();
    // Chosen between the two start-up steps, so that init already runs with it.
    objectGuiHelper->setUseScriptsFromFiles(true);
    objectGuiHelper->init();
    // The name has to equal the class in the template that executeOperationSlot builds.
    ObjectWidgetCreator::addObjectWidgetCreator(
        new zvformtest::WidgetCreator<TestSelectionForm>(QStringLiteral("testSelectionForm")));
}

void reexecUnderWindowManager(int argc, char **argv)
{
    // The new process inherits the variable, so its own call returns here instead of starting yet
    // another one.
    if (qEnvironmentVariableIsSet("ZV_UNDER_WINDOW_MANAGER"))
        return;
    // A plain X server without a window manager: windows stand where the
    // program puts them.
    setenv("ZV_UNDER_WINDOW_MANAGER", "1", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    zvtest::execOnPrivateXServer("1920x1080x24", argc, argv);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvguihelpertest

ControllerStandIn::ControllerStandIn(QObject *parent) : QObject(parent)
{
    // Direct connections run the slots inside the helper's emit: the result references are filled
    // in before the emit returns.
    connect(objectGuiHelper,
            SIGNAL(executeOperationSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
            this,
            SLOT(executeOperationSlot(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,ObjectPropertyList,ObjectOperationResult&)),
            Qt::DirectConnection);
    connect(objectGuiHelper,
            SIGNAL(isOperationAvailableSignal(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,bool&)),
            this,
            SLOT(isOperationAvailableSlot(ObjectHelper::ObjectInfo,ObjectHelper::ObjectInfo,ObjectHelper::ObjectOperation,bool&)),
            Qt::DirectConnection);
}

ControllerStandIn::~ControllerStandIn()
{
    // lastForm is a QPointer, so a form deleted earlier reads as null and is not deleted twice.
    if (lastForm)
        objectGuiHelper->deleteObject(lastForm);
}

QStringList ControllerStandIn::propertyNames() const
{
    QStringList names;
    for (const ObjectPropertyPointer &property : lastProperties)
        names.append(property->name);
    return names;
}

void ControllerStandIn::executeOperationSlot(ObjectHelper::ObjectInfo objectInfo,
                                             ObjectHelper::ObjectInfo parentObjectInfo,
                                             ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                             ObjectOperationResult &result)
{
    // Recorded before the answer is looked at, so refused operations count too.
    ++operations;
    lastObject = objectInfo;
    lastParent = parentObjectInfo;
    lastOperation = operation;
    lastProperties = properties;
    result.result = answer;
    result.errorMessage = errorMessage;
    if (answer != QLatin1String("SUCCESS") || !openForms || objectInfo.objectPurpose != QLatin1String("dict_table"))
        return;
    // The form: built through the creators from a template, with the
    // operation's properties, as the controller builds dictionary forms.
    ObjectWidget *form = zvformtest::buildForm(
        QStringLiteral("<widget class=\"testSelectionForm\" name=\"selectionForm\"/>"), properties);
    // The cast gives null for a missing form as well as for one of another class.
    auto *selection = qobject_cast<TestSelectionForm *>(form);
    if (!selection)
        return;
    lastForm = selection;
    selection->fill(objectInfo);
    selection->getWidget()->resize(320, 240);
    selection->getWidget()->show();
    // The closed method is then called while the helper is still inside its emit.
    if (openedSynchronously)
        selection->close();
}

void ControllerStandIn::isOperationAvailableSlot(ObjectHelper::ObjectInfo objectInfo,
                                                 ObjectHelper::ObjectInfo parentObjectInfo,
                                                 ObjectHelper::ObjectOperation operation, bool &result)
{
    Q_UNUSED(parentObjectInfo)
    lastObject = objectInfo;
    lastOperation = operation;
    result = !objectInfo.isEmpty();
}

TestSelectionForm::TestSelectionForm(const ObjectPropertyList &properties)
{
    list = new QListWidget();
    list->setObjectName(QStringLiteral("selectionList"));
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { choose(list->row(item)); });
    setProperties(properties);
}

TestSelectionForm::~TestSelectionForm()
{
    // Null if the list has already been deleted, and deleting null does nothing.
    delete list.data();
}

void TestSelectionForm::fill(const ObjectHelper::ObjectInfo &dictionary)
{
    if (!objectDataHelper)
        return;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo(QStringLiteral("testSelection"), 0, 0, QVariantMap()));
    if (!unit)
        return;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        const ObjectDataUnit::DataItem item = unit->getObjectDataItem(i, 100);
        // Rows keep the unit's order, and each item carries its record id, so the unit can be
        // deleted after the loop.
        auto *entry = new QListWidgetItem(unit->getObjectFieldValue(QStringLiteral("Наименование"), i).toString(), list);
        entry->setData(Qt::UserRole, QVariant::fromValue<quint64>(item.getId()));
    }
    objectDataHelper->deleteObjectDataUnit(unit, true, true);
}

void TestSelectionForm::choose(int row)
{
    // A row outside the list gives null: no id is reported, but the form still closes.
    QListWidgetItem *item = list ? list->item(row) : nullptr;
    const auto receiver = findPropertyAs<ObjectQObjectProperty>(getAllProperties(), QStringLiteral("refreshReceiver"));
    const auto method = findPropertyAs<ObjectQVariantProperty>(getAllProperties(), QStringLiteral("refreshMethod"));
    if (item && receiver && receiver->object && method) {
        const DBSerial id = item->data(Qt::UserRole).toULongLong();
        systemUtils->execMethod(receiver->object, method->value.toString(), Q_ARG(DBSerial, id));
    }
    // Last, so that the receiver gets the id before it hears of the closing.
    close();
}

void TestSelectionForm::close()
{
    const auto receiver = findPropertyAs<ObjectQObjectProperty>(getAllProperties(), QStringLiteral("refreshReceiver"));
    const auto method = findPropertyAs<ObjectQVariantProperty>(getAllProperties(), QStringLiteral("closedMethod"));
    // Hidden, not deleted: a test can still read or picture the form after the selection has
    // returned.
    if (list)
        list->hide();
    if (receiver && receiver->object && method)
        systemUtils->execMethod(receiver->object, method->value.toString(), QGenericArgument());
}
