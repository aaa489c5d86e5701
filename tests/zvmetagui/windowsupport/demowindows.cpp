/*
 * Opens record forms for window tests by joining the helpers' signals directly to the static
 * execute functions of the GUI and business logic classes. startUp makes the lasting connections
 * and has to run before openRecord, whose GET is answered through them. relaySaves adds the save
 * and refresh connections for as long as a test wants them, and closeForms empties the shared
 * helpers between tests.
 */
#include "demowindows.h"

#include "guilogictestenv.h"
#include "guirefresh.h"

#include "baseguilogic.h"
#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace zvdemowindows {

bool startUp(zvtest::TestDatabase &db, QObject *context, QString *error)
{
    // A failed start returns here, before any connection is made.
    if (!zvguilogictest::startUp(db, error))
        return false;
    if (scriptHelper)
        scriptHelper->init();
    if (!styleHelper)
        new StyleHelper();
    // The direct connection runs the lambda inside the emit, so result, a reference to the
    // emitter's variable, is filled before the emit returns. With no logic returned it keeps its
    // earlier value. Call startUp once per context: lambda connections are not deduplicated, so a
    // second call would run each operation twice.
    QObject::connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, context,
                     [](ObjectInfo object, ObjectInfo parent, ObjectHelper::ObjectOperation operation,
                        ObjectPropertyList properties, ObjectOperationResult &result) {
                         if (BaseGuiLogic *logic = BaseGuiLogic::executeOperation(object, parent, operation, properties))
                             result = logic->operationResult;
                     },
                     Qt::DirectConnection);
    // The opposite way: a form's child operation goes to the business logic, whose answer is in
    // lastOperationResult.
    QObject::connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, context,
                     [](ObjectInfo object, ObjectInfo parent, ObjectHelper::ObjectOperation operation,
                        ObjectPropertyList properties, ObjectOperationResult &result) {
                         if (BaseBusinessLogic *logic =
                                 BaseBusinessLogic::executeChildOperation(object, parent, operation, properties))
                             result = logic->lastOperationResult;
                     },
                     Qt::DirectConnection);
    return true;
}

void closeForms(zvtest::TestDatabase &db)
{
    if (guiLogicHelper)
        guiLogicHelper->deleteGuiLogics();
    if (businessLogicHelper)
        businessLogicHelper->deleteBusinessLogics();
    // Empties the whole table, not just the rows of the forms closed above, so no lock reaches the
    // next test.
    db.query(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
}

ObjectInfo table(const QString &alias, const char *purpose)
{
    // The parent's purpose is the given one with an "s" added: "dict_table" gives "dict_tables".
    return objectHelper->getObjectByAlias(alias, ObjectInfo(QLatin1String(purpose)),
                                          ObjectInfo(QLatin1String(purpose) + QLatin1Char('s')));
}

QList<ObjectWidget *> openForms()
{
    // The list holds bare pointers that own nothing, so it must not be used after closeForms.
    QList<ObjectWidget *> forms;
    for (BaseGuiLogic *logic : guiLogicHelper->getGuiLogics()) {
        for (const ObjectWidgetPointer &form : logic->getObjectWidgets()) {
            if (form)
                forms << form.data();
        }
    }
    return forms;
}

ObjectWidget *openRecord(const ObjectInfo &tableInfo, DBSerial id, bool forViewing)
{
    BaseBusinessLogic *logic =
        businessLogicHelper->createBusinessLogic(tableInfo, ObjectInfo(tableInfo.objectPurpose + QLatin1Char('s')));
    if (!logic)
        return nullptr;
    // The GET hands back no form, so the new one is recognised as the first that is not in this
    // list, which therefore has to be taken before the operation. If the GET adds no form, the
    // result is null.
    const QList<ObjectWidget *> before = openForms();
    ObjectPropertyList properties;
    // For id 0 the property is left out altogether rather than sent as zero.
    if (id != 0)
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(id)));
    if (forViewing)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("readOnly"), true));
    logic->executeChildOperation(QStringLiteral("GET"), properties);
    for (ObjectWidget *form : openForms()) {
        if (!before.contains(form))
            return form;
    }
    return nullptr;
}

BaseController *recordController(ObjectWidget *form)
{
    for (BaseController *controller : objectsOf<BaseController>(form)) {
        BaseDataSource *source = controller->getMainDataSource();
        // "dict_table_item" matches and "dict_table" does not, which passes over controllers of
        // lists. The first match wins; a null form has no controllers and gives null.
        if (source && source->getObjectInfo().objectPurpose.endsWith(QLatin1String("_item")))
            return controller;
    }
    return nullptr;
}

std::function<void()> relaySaves()
{
    QList<QMetaObject::Connection> made;
    made << QObject::connect(
        objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, objectGuiHelper,
        [](ObjectInfo object, ObjectInfo parent, QString operation, ObjectPropertyList properties,
           ObjectOperationResult &result) {
            if (BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(object, parent, operation, properties))
                result = logic->lastOperationResult;
        },
        Qt::DirectConnection);
    made << QObject::connect(
        businessLogicHelper, &BusinessLogicHelper::refreshGuiLogicSignal, businessLogicHelper,
        [](ObjectInfo object, ObjectPropertyList properties) {
            const auto source = qSharedPointerObjectCast<ObjectDataSourceProperty>(
                ObjectProperty::findInList(properties, QStringLiteral("objectDataSource")));
            // An empty info, a missing property or an empty holder leaves the form's source as it
            // was.
            if (!object.isEmpty() && source && source->heldDataSource)
                source->heldDataSource->setNewObjectInfo(object);
        },
        Qt::DirectConnection);
    made << QObject::connect(
        businessLogicHelper, &BusinessLogicHelper::refreshGuiSignal, businessLogicHelper,
        [](ObjectInfo, ObjectPropertyList properties) { zvformtest::callRefreshReceiver(properties); },
        Qt::DirectConnection);
    // The connections are captured by copy, so the function works after relaySaves has returned.
    // If it is not called they last as long as the helpers, and another relaySaves would then run
    // each save twice.
    return [made]() {
        for (const QMetaObject::Connection &connection : made)
            QObject::disconnect(connection);
    };
}

} // namespace zvdemowindows
