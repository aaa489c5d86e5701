// The record's periphery reached from its form: the fields fixed by the
// context an item form was opened from (link fields), the print forms of
// the record, the records that refer to it, and the help page.
#include "controller/basecontroller.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "objectguihelper/objectguihelper.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"

using zvcontroller::codecText;

namespace {

// A field edit of the form by field meta alias: the root widget's own, else
// one of its components'; null when none.
FieldEdit *fieldEditOf(ObjectWidget *root, const QString &fieldMetaAlias)
{
    if (!root)
        return nullptr;
    if (auto *edit = qobject_cast<FieldEdit *>(root->getFieldEdit(fieldMetaAlias)))
        return edit;
    for (FieldEdit *edit : zvcontroller::fieldEditsOf(root)) {
        if (edit && edit->getField().fieldMetaAlias == fieldMetaAlias)
            return edit;
    }
    return nullptr;
}

} // namespace

void BaseController::fillLinkFields()
{
    if (mainController) {
        mainController->fillLinkFields();
        return;
    }
    if (readOnly || !mainDataSource || !rootWidget)
        return;
    const ObjectPropertyList properties = rootWidget->getAllProperties();
    const auto valueOf = [&](const char *name) {
        return qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QLatin1String(name)));
    };

    if (const auto linkProperty = qSharedPointerObjectCast<ObjectFieldInfoProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("linkFieldInfo")))) {
        FieldInfo link = linkProperty->fieldInfo;
        if (const auto typeAlias = valueOf("linkObjectTypeAlias"))
            link.currentType = typeAlias->value.toString();
        if (const auto linkId = valueOf("linkObjectId")) {
            link.currentValue = QVariant::fromValue<quint64>(linkId->value.toULongLong());
            link.currentView = objectDataHelper ? objectDataHelper->getLinkFieldView(link) : QString();
        }
        ZV_LOG(Log::ObjectsData) << "BaseController::Fill link field" << link.fieldMetaAlias << link.currentValue;
        emit updateField(link);
        if (FieldEdit *edit = fieldEditOf(rootWidget.data(), link.fieldMetaAlias)) {
            edit->setField(link);
            edit->setReadOnly(true);
            if (ObjectWidget *parent = edit->getParentWidget())
                parent->setReadOnly(true);
            edit->fillChildFieldEdits(false);
        }
    }

    const auto fillPlain = [&](const char *propertyName, const QString &fieldMetaAlias) {
        const auto property = valueOf(propertyName);
        if (!property)
            return;
        FieldInfo field;
        field.fieldMetaAlias = fieldMetaAlias;
        field.currentValue = property->value;
        emit updateField(field);
        if (FieldEdit *edit = fieldEditOf(rootWidget.data(), fieldMetaAlias)) {
            edit->setField(field);
            edit->fillChildFieldEdits(false);
        }
    };
    fillPlain("parentObjectId", codecText("ИдентификаторРодительскойЗаписи"));
    fillPlain("groupMark", codecText("ПризнакГруппы"));
}

void BaseController::print()
{
    BaseController *top = topController();
    if (top != this) {
        top->print();
        return;
    }
    if (!mainDataSource || !objectGuiHelper)
        return;
    // Without the report executor the user is told so before anything is
    // saved or looked up.
    if (!zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::Reports))
        return;
    // The print forms read the stored record: a form with changes is saved
    // first, and nothing is printed when the user declines.
    if (!checkAndSave())
        return;
    objectGuiHelper->showReport(mainDataSource->getObjectInfo(), mainDataSource->getParentObjectInfo());
}

void BaseController::print(DBSerial objectId)
{
    BaseController *top = topController();
    if (top != this) {
        top->print(objectId);
        return;
    }
    if (!mainDataSource || !objectGuiHelper
        || !zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::Reports))
        return;
    objectGuiHelper->showReport(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), objectId, 0),
                                mainDataSource->getObjectInfo());
}

void BaseController::findLinks(DBSerial objectId)
{
    BaseController *top = topController();
    if (top != this) {
        top->findLinks(objectId);
        return;
    }
    if (!mainDataSource || !objectGuiHelper
        || !zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::FindLinks))
        return;
    // A record form's data source is the record itself: its table is the
    // source's parent.
    ObjectHelper::ObjectInfo table = mainDataSource->getObjectInfo();
    if (table.objectPurpose == QLatin1String("dict_item"))
        table = mainDataSource->getParentObjectInfo();
    objectGuiHelper->findLinks(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), objectId, 0), table, isModal());
}

void BaseController::showHelp()
{
    BaseController *top = topController();
    if (top != this) {
        top->showHelp();
        return;
    }
    if (useOnlyShowHelpSignal) {
        emit showHelpSignal();
        return;
    }
    if (!objectGuiHelper || !zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::Help))
        return;
    if (mainDataSource) {
        objectGuiHelper->showHelp(mainDataSource->getObjectInfo(), mainDataSource->getParentObjectInfo(),
                                  mainDataSource->getVirtualPartObjectInfo(), isModal());
        return;
    }
    ObjectBase *root = getRootObject();
    objectGuiHelper->showHelp(root ? root->getObjectClass() : QString(), isModal());
}
