// Form templates of the base logic: from the templates dictionary or the
// template files through the template helper, or a message box telling
// that none was found.
#include "basebusinesslogic.h"

#include "businesslogichelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objecttemplatehelper.h"
#include "systemutils.h"

// Asks the registry for the logic of the object, which may be a live one made earlier, and passes
// the request on to it. The logic stays in the registry afterwards; the caller gets just the
// template. Without the registry, or when it has no logic for the object, the answer is nullptr.
ObjectBaseTemplate *BaseBusinessLogic::getObjectTemplate(const ObjectInfo &object, const ObjectInfo &parent,
                                                         const ObjectPropertyList &properties)
{
    BaseBusinessLogic *logic = businessLogicHelper ? businessLogicHelper->createBusinessLogic(object, parent) : nullptr;
    if (!logic)
        return nullptr;
    // The qualified call switches off virtual dispatch: the template is built by the base method
    // below even if the class of the logic overrides it.
    if (propertyValue(properties, QStringLiteral("needOriginalTemplate")).toBool())
        return logic->BaseBusinessLogic::getObjectTemplate(properties);
    return logic->getObjectTemplate(properties);
}

QList<BaseBusinessLogic::ChildItem> BaseBusinessLogic::getObjectChildTemplates(const ObjectInfo &object,
                                                                               const ObjectInfo &parent,
                                                                               const ObjectPropertyList &properties)
{
    // Shares the logic lookup with getObjectTemplate above, but a missing logic gives an empty
    // list here, so callers can loop over the result without a null check.
    BaseBusinessLogic *logic = businessLogicHelper ? businessLogicHelper->createBusinessLogic(object, parent) : nullptr;
    return logic ? logic->getObjectChildTemplates(properties) : QList<ChildItem>();
}

ObjectBaseTemplate *BaseBusinessLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    // The "template" property takes precedence; "Шаблон" is read just when hasValueProperty turns
    // "template" down.
    const QString templateName = hasValueProperty(properties, QStringLiteral("template"))
                                     ? propertyValue(properties, QStringLiteral("template")).toString()
                                     : propertyValue(properties, QStringLiteral("Шаблон")).toString();
    const QString alternativeName = propertyValue(properties, QStringLiteral("alternativeTemplate")).toString();
    QVariantMap params;
    params.insert(QStringLiteral("objectTypeAlias"), fillObjectTypeAlias());
    params.insert(QStringLiteral("objectAlias"), fillObjectAlias());
    params.insert(QStringLiteral("useScriptsFromFiles"),
                  objectTemplateHelper ? objectTemplateHelper->useScriptsFromFiles() : false);

    QByteArray data;
    QString alternativeFile;
    QString templateFile;
    // Fills the first three arguments. Without the template helper they stay empty, so control
    // falls through to the message box below.
    if (objectTemplateHelper)
        objectTemplateHelper->fillTemplateData(data, alternativeFile, templateFile, alternativeName, templateName,
                                               params,
                                               businessLogicHelper ? businessLogicHelper->getTemplatesDictObjectDataUnit()
                                                                   : QPointer<ObjectDataUnit>());
    // The sources are tried in a fixed order: ready data, the alternative file, the ordinary file.
    // For example, with no data, an alternative name whose file is not found and an ordinary file
    // that is, the ordinary file is read.
    if (!data.isEmpty()) {
        ZV_LOG(Log::Messages) << "BaseGuiLogic::Load object widget template from DB" << templateFile;
    } else if (!alternativeFile.isEmpty() && systemUtils && systemUtils->findFile(alternativeFile)) {
        ZV_LOG(Log::Messages) << "BaseGuiLogic::Load object widget template" << alternativeFile;
        data = systemUtils->readDataFromFile(alternativeFile);
    } else if (!templateFile.isEmpty() && systemUtils && systemUtils->findFile(templateFile)) {
        ZV_LOG(Log::Messages) << "BaseGuiLogic::Load object widget template" << templateFile;
        data = systemUtils->readDataFromFile(templateFile);
    } else {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiLogic::Can't open template file" << templateFile;
        // A missing template still gives the caller something to show. The detailed text names the
        // requested template, or the file when no name was requested.
        auto *box = new ObjectBaseTemplate();
        box->setObjectClass(QStringLiteral("baseMessageBox"));
        box->addObjectProperty(privateValue(QStringLiteral("messageBoxTitle"), QStringLiteral("Внимание")), false);
        box->addObjectProperty(privateValue(QStringLiteral("messageBoxText"),
                                            QStringLiteral("Шаблон графического интерфейса не найден")),
                               false);
        box->addObjectProperty(
            privateValue(QStringLiteral("messageBoxDetailedText"),
                         QStringLiteral("Не найден файл шаблона графического интерфейса для компонента \"%1\"")
                             .arg(templateName.isEmpty() ? templateFile : templateName)),
            false);
        box->addObjectProperty(privateValue(QStringLiteral("deleteAfterShow"), true), false);
        return box;
    }
    // A null from the parser goes back to the caller as it is. The alias is added to parsed
    // templates; the message box above has returned without it.
    ObjectBaseTemplate *result = ObjectBaseTemplate::parseObjectTemplate(data, true);
    if (result)
        result->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectAlias"),
                                                                                   fillObjectAlias(), false)),
                                  false);
    return result;
}
