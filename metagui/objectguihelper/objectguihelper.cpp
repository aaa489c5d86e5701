#include "objectguihelper/objectguihelper.h"

#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "objects/objectdatasource.h"
#include "objects/objectholdingproperties.h"
#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "advancedlineedit.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTextCodec>
#include <QScriptEngine>

ObjectGuiHelper *objectGuiHelper = nullptr;

ObjectGuiHelper *createObjectGuiHelper()
{
    if (!objectGuiHelper)
        objectGuiHelper = new ObjectGuiHelper();
    return objectGuiHelper;
}

ObjectGuiHelper::ObjectGuiHelper(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectGuiHelper"));
    registerObjectBaseMetaTypes();
}

ObjectGuiHelper::~ObjectGuiHelper()
{
    if (objectGuiHelper == this)
        objectGuiHelper = nullptr;
}

void ObjectGuiHelper::preInit()
{
    ObjectBaseCreator::loadImportantInternalObjectCreators();
    ObjectComponentCreator::loadImportantInternalComponentCreators();
    FieldEditCreator::loadImportantInternalFieldEditCreators();
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("objectGuiHelper"), this);
}

void ObjectGuiHelper::init()
{
    ObjectBaseCreator::loadObjectCreators();
    ObjectComponentCreator::loadComponentCreators();
    FieldEditCreator::loadFieldEditCreators();
}

// ---- operations and dictionary line edits (field editors) ---------------------------------

ObjectOperationResult ObjectGuiHelper::executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                                        ObjectHelper::ObjectInfo parentObjectInfo, QString operation,
                                                        ObjectPropertyList properties)
{
    ObjectOperationResult result;
    emit executeOperationSignal(objectInfo, parentObjectInfo, operation, properties, result);
    return result;
}

ObjectOperationResult ObjectGuiHelper::executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                             ObjectHelper::ObjectInfo parentObjectInfo,
                                                             QString operation, ObjectPropertyList properties)
{
    ObjectOperationResult result;
    emit executeChildOperationSignal(objectInfo, parentObjectInfo, operation, properties, result);
    return result;
}

void ObjectGuiHelper::setUseMetaBaseUtilsForWidget(QWidget *widget)
{
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(widget))
        FieldDictTextEdit::setUseMetaBaseUtilsForLineEdit(edit);
}

ObjectPropertyList ObjectGuiHelper::getConnections(ObjectBase *sender, ObjectBase *receiver, const QString &name)
{
    ObjectPropertyList result;
    if (!sender || !receiver)
        return result;
    const auto readFile = [&](const QString &path) {
        QString text = systemUtils->readTextFromFile(path);
        text.replace(QStringLiteral("@senderName@"), sender->getObjectName());
        text.replace(QStringLiteral("@receiverName@"), receiver->getObjectName());
        return ObjectBaseTemplate::parseObjectConnections(text.toUtf8());
    };
    const QString path = systemUtils->getConnectionsFilePath(sender->getObjectClass(), receiver->getObjectClass(), name,
                                                             QString());
    if (path.isEmpty())
        return result;
    result = readFile(path);
    const auto alias = findPropertyAs<ObjectQVariantProperty>(sender->getAllProperties(), QStringLiteral("objectAlias"));
    if (alias) {
        const QString aliasPath = systemUtils->getConnectionsFilePath(
            sender->getObjectClass(), receiver->getObjectClass(), name, alias->value.toString());
        if (!aliasPath.isEmpty() && aliasPath != path)
            result.append(readFile(aliasPath));
    }
    return result;
}

void ObjectGuiHelper::showScriptEditor(const ObjectPropertyList &properties,
                                       IntermediateRefreshMethodConnector *connector)
{
    Q_UNUSED(properties)
    Q_UNUSED(connector)
    // The script editor procedure comes with the procedures of the business
    // logic; until it exists the user learns that it is missing.
    systemUtils->showErrorMessage(
        systemUtils->getCodec()->toUnicode("Не найдена процедура <b>Редактор скриптов</b> (ScriptEditor)"));
}

void ObjectGuiHelper::deleteObject(ObjectBase *object)
{
    ZV_LOG(Log::Objects) << "ObjectGuiHelper::Delete object" << object;
    if (!object)
        return;
    // The data units of the form's data sources go with it.
    if (objectDataHelper) {
        for (const ObjectBasePointer &child : object->getAllChildObjects()) {
            auto *dataSource = qobject_cast<ObjectDataSource *>(child.data());
            if (!dataSource)
                continue;
            for (ObjectDataUnit *unit : {dataSource->getObjectDataUnit(), dataSource->getObjectDataUnitForQueries()}) {
                if (unit)
                    objectDataHelper->deleteObjectDataUnit(unit, true, true);
            }
        }
    }
    QScriptEngine *engine = object->getRootObject() == object || !object->getRootObject()
                                ? qobject_cast<QScriptEngine *>(object->property("scriptEngine").value<QObject *>())
                                : nullptr;
    if (engine && scriptHelper)
        scriptHelper->deleteScriptEngine(engine);
    delete object;
}

QString ObjectGuiHelper::convertNameFullToShort(const QString &text, bool replaceSpaces, bool toLower,
                                                bool removeArticles)
{
    Q_UNUSED(removeArticles)
    QString result = systemUtils->transliterate(text);
    if (replaceSpaces)
        result.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (toLower)
        result = result.toLower();
    result.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_ ]")));
    return result;
}

void ObjectGuiHelper::setFontFromMap(QFont &font, const QVariantMap &map)
{
    if (map.contains(QStringLiteral("bold")))
        font.setWeight(map.value(QStringLiteral("bold")).toBool() ? 75 : 50);
    if (map.contains(QStringLiteral("italic")))
        font.setItalic(map.value(QStringLiteral("italic")).toBool());
    if (map.contains(QStringLiteral("capitalization")))
        font.setCapitalization(static_cast<QFont::Capitalization>(map.value(QStringLiteral("capitalization")).toInt()));
}
