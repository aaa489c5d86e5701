/*
 * Gives forms and scripts one process-wide object for reaching the interface, and takes forms
 * apart when they are deleted. Start-up runs in two stages, preInit and then init, and relies on
 * the global helpers already existing, since a null one is skipped. Operations are emitted as
 * signals carrying a reference or pointer to a local result, which is returned as soon as the emit
 * ends. Deleting a form releases its data units first, then its script engine, and the object
 * itself last.
 */
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "objectguihelper/objectguihelperscriptmodule.h"
#include "objectguihelper/statemachinehelper.h"
#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "objects/objectdatasource.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "advancedlineedit.h"

#include "log.h"
#include "objectdatahelper.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QScriptEngine>

ObjectGuiHelper *objectGuiHelper = nullptr;

// Later calls return the existing helper. It has no parent, so no other object deletes it; if it
// is destroyed, the destructor clears the pointer and the next call builds a new one.
ObjectGuiHelper *createObjectGuiHelper()
{
    if (!objectGuiHelper)
        objectGuiHelper = new ObjectGuiHelper();
    return objectGuiHelper;
}

namespace zvguihelper {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

ObjectHelper::ObjectInfo info(const QString &purpose, DBSerial id)
{
    return ObjectHelper::ObjectInfo(purpose, id, 0, QVariantMap());
}

ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value, bool privateProperty)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value, privateProperty, QVariantMap()));
}

// Without objectHelper the result is an empty info, which contentUnit turns into null, so the two
// can be chained without a check in between.
ObjectHelper::ObjectInfo findObject(const QString &alias, const QString &purpose, const QString &parentPurpose)
{
    if (!objectHelper)
        return ObjectHelper::ObjectInfo();
    return objectHelper->getObjectByAlias(alias, info(purpose), info(parentPurpose));
}

ObjectDataUnit *contentUnit(const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent,
                            const ObjectHelper::ObjectInfo &unique)
{
    if (!objectDataHelper || object.isEmpty())
        return nullptr;
    return objectDataHelper->getContentDataUnit(object, parent, unique);
}

} // namespace zvguihelper

using namespace zvguihelper;

ObjectGuiHelper::ObjectGuiHelper(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectGuiHelper"));
    // Signals, slots and script calls look argument types up by their text at run time. Typedefs
    // such as DBSerial therefore need registering under the very name used in the signatures.
    registerObjectBaseMetaTypes();
    qRegisterMetaType<DBSerial>("DBSerial");
    qRegisterMetaType<QList<DBSerial>>("QList<DBSerial>");
    qRegisterMetaType<ObjectHelper::ObjectOperation>("ObjectHelper::ObjectOperation");
    qRegisterMetaType<QWidget *>("QWidget*");
    qRegisterMetaType<ObjectWidget *>("ObjectWidget*");
    qRegisterMetaType<ObjectBase *>("ObjectBase*");
    qRegisterMetaType<IntermediateRefreshMethodConnector *>("IntermediateRefreshMethodConnector*");
}

// The constructor is public, so another instance may exist; only the one the global pointer refers
// to clears it.
ObjectGuiHelper::~ObjectGuiHelper()
{
    if (objectGuiHelper == this)
        objectGuiHelper = nullptr;
}

// The script modules and the style-option link are set up only here. If scriptHelper or
// systemUtils is still null at this point, that step is skipped silently and init does not make up
// for it.
void ObjectGuiHelper::preInit()
{
    ObjectBaseCreator::loadImportantInternalObjectCreators();
    ObjectComponentCreator::loadImportantInternalComponentCreators();
    FieldEditCreator::loadImportantInternalFieldEditCreators();
    addModulesToScriptHelper();
    connectHelpersSignals();
}

void ObjectGuiHelper::init()
{
    ObjectBaseCreator::loadObjectCreators();
    ObjectComponentCreator::loadComponentCreators();
    FieldEditCreator::loadFieldEditCreators();
}

void ObjectGuiHelper::addModulesToScriptHelper()
{
    if (!scriptHelper)
        return;
    // The script helper keeps the modules for the rest of the process.
    scriptHelper->registerModule(QStringLiteral("objectGuiHelper"), new ObjectGuiHelperScriptHelperModule(nullptr));
    scriptHelper->registerModule(QStringLiteral("stateMachineHelper"),
                                 new StateMachineHelperScriptHelperModule(nullptr));
}

void ObjectGuiHelper::connectHelpersSignals()
{
    // The signature text is matched at run time, so renaming the slot or changing its arguments
    // breaks the link with only a warning from Qt. Calling this twice would connect twice and run
    // the slot twice per request.
    if (systemUtils)
        connect(systemUtils, SIGNAL(getStyleOptionValueInGui(QString,QVariant*)), this,
                SLOT(getStyleOptionValue(QString,QVariant*)));
}

// ---- operations raised as signals ---------------------------------------------------------

bool ObjectGuiHelper::isOperationAvailable(ObjectHelper::ObjectInfo objectInfo,
                                           ObjectHelper::ObjectInfo parentObjectInfo,
                                           ObjectHelper::ObjectOperation operation)
{
    // The preset answer is false, so an operation nobody answers for counts as unavailable. The
    // receiver writes into this local variable, so it must be connected directly: a queued slot
    // would run after the function has returned. With several receivers the last one to write
    // wins.
    bool result = false;
    emit isOperationAvailableSignal(objectInfo, parentObjectInfo, operation, result);
    return result;
}

ObjectOperationResult ObjectGuiHelper::executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                                        ObjectHelper::ObjectInfo parentObjectInfo,
                                                        ObjectHelper::ObjectOperation operation,
                                                        ObjectPropertyList properties)
{
    // If nobody answers, the caller gets a default-constructed result.
    ObjectOperationResult result;
    emit executeOperationSignal(objectInfo, parentObjectInfo, operation, properties, result);
    return result;
}

ObjectOperationResult ObjectGuiHelper::executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                             ObjectHelper::ObjectInfo parentObjectInfo,
                                                             ObjectHelper::ObjectOperation operation,
                                                             ObjectPropertyList properties)
{
    // Same pattern as executeOperation but through its own signal, so a receiver must connect to
    // both to serve both.
    ObjectOperationResult result;
    emit executeChildOperationSignal(objectInfo, parentObjectInfo, operation, properties, result);
    return result;
}

ObjectWidget *ObjectGuiHelper::findObjectWidget(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo, QString objectWidgetClass)
{
    // Receivers get the address of this pointer and fill it in; null means no receiver found a
    // widget.
    ObjectWidget *found = nullptr;
    emit findObjectWidgetSignal(objectInfo, parentObjectInfo, objectWidgetClass, &found);
    return found;
}

void ObjectGuiHelper::setNeedSimpleSyntaxHelp(bool _needSimpleSyntaxHelp)
{
    needSimpleSyntaxHelp = _needSimpleSyntaxHelp;
}

ObjectPropertyList ObjectGuiHelper::getSimpleSyntaxProperties(QString fileName, ObjectHelper::ObjectInfo objectInfo,
                                                              ObjectHelper::ObjectInfo parentObjectInfo)
{
    ObjectPropertyList properties;
    // With the flag off the signal is not even emitted and the caller gets an empty list, the same
    // as when nobody answers.
    if (needSimpleSyntaxHelp)
        emit getSimpleSyntaxPropertiesSignal(properties, fileName, objectInfo, parentObjectInfo);
    return properties;
}

// ---- main object widget, line edits, style options ------------------------------------------

ObjectWidget *ObjectGuiHelper::getMainObjectWidget()
{
    // The pointer is guarded, so after the main widget has been destroyed this gives null rather
    // than a stale address.
    return mainObjectWidget;
}

void ObjectGuiHelper::setMainObjectWidget(ObjectWidget *_mainObjectWidget)
{
    mainObjectWidget = _mainObjectWidget;
}

void ObjectGuiHelper::setUseMetaBaseUtilsForWidget(QWidget *widget)
{
    // Any widget other than an AdvancedLineEdit, null included, is ignored.
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(widget))
        FieldDictTextEdit::setUseMetaBaseUtilsForLineEdit(edit);
}

// Answers systemUtils with a file path, not with the option's own value. The option holds file
// content as Base64: it is decoded and written to a temporary file, so "QUJD" becomes a file
// holding "ABC". On every early return the caller's variant is left as it was.
void ObjectGuiHelper::getStyleOptionValue(QString optionName, QVariant *optionValue)
{
    if (!optionValue || !objectHelper || !systemUtils || !objectHelper->isStyleOption(optionName))
        return;
    const QString value = objectHelper->getOptionValue(optionName, QVariant()).toString();
    if (value.isEmpty())
        return;
    const QString path = systemUtils->generateTmpPath(optionName, true);
    // The file is written before its path is handed out, so the caller can open it straight away.
    systemUtils->writeDataToFile(path, QByteArray::fromBase64(value.toUtf8()), true);
    *optionValue = path;
}

// ---- deleting a form ------------------------------------------------------------------------

void ObjectGuiHelper::deleteObject(ObjectBase *object)
{
    // Logged before the null check, so a request to delete a null object leaves a trace too.
    ZV_LOG(Log::Objects) << "ObjectGuiHelper::Delete object" << object;
    if (!object)
        return;
    // The data units of the data sources deleted go with them (for a form's
    // root: the whole form's); a data source working on a main data
    // source's units leaves them to that one. A part of a live form leaves
    // the rest of the form's units alone: the form still shows them.
    if (objectDataHelper && object->getRootObject()) {
        // The object is put in front of its children so that a data source deleted on its own is
        // handled as well. This has to happen while the objects still exist, because the units are
        // obtained from the data sources themselves.
        QList<ObjectBasePointer> all = object->getChildObjects();
        all.prepend(ObjectBasePointer(object));
        for (const ObjectBasePointer &child : all) {
            auto *dataSource = qobject_cast<BaseDataSource *>(child.data());
            // The cast gives null for children that are not data sources, and these are passed
            // over.
            if (!dataSource || dataSource->haveMainDataSource())
                continue;
            // One data source can have up to three units: its own, the one for queries and the one
            // for prefilled data. Each may be null and is then skipped.
            for (int kind = 0; kind < 3; ++kind) {
                ObjectDataUnit *unit = kind == 0   ? dataSource->getObjectDataUnit()
                                       : kind == 1 ? dataSource->getObjectDataUnitForQueries()
                                                   : dataSource->getObjectDataUnitForPrefilled(false);
                if (unit)
                    objectDataHelper->deleteObjectDataUnit(unit, false, true);
            }
        }
    }
    // The form's engine belongs to the form: deleting a part of it (a
    // script of the form may) leaves the engine to the rest, whose next
    // script would otherwise run on a deleted engine. The engine is read
    // from the root rather than through getScriptEngine, which would make
    // one only to delete it.
    QScriptEngine *engine = object->getRootObject() == object || !object->getRootObject()
                                ? qobject_cast<QScriptEngine *>(object->property("scriptEngine").value<QObject *>())
                                : nullptr;
    // Null here means that the object is only a part of a form or that its form never had an
    // engine. The engine is found through a property of the object, so it has to go before the
    // object does.
    if (engine && scriptHelper)
        scriptHelper->deleteScriptEngine(engine);
    // Deletion is immediate, not deferred to the event loop: once this returns, the caller's raw
    // pointers to the object and to the children it owns are invalid.
    delete object;
}
