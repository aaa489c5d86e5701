// The XSD item logic: an XML document checked against its XSD schema,
// turned into data units in memory and shown with a form built from the
// schema, or an error window naming what failed.
#include "dictbusinesslogic.h"

#include "log.h"
#include "objectbasetemplate.h"
#include "templatebuilding_p.h"
#include "objectdatahelper.h"
#include "objectdatahelper_xsditem.h"
#include "xsdvalidatorwrapper.h"

namespace {

using namespace zvbizlogic;
typedef ObjectHelper::ObjectInfo ObjectInfo;

const ObjectInfo xsdUnique(QStringLiteral("xsd"));




// Prefills a unit with the given fields and rows of values; "Код" numbers
// the rows as `codes` says.
void fillUnit(ObjectDataUnit *unit, const QList<FieldInfo> &fields, const QList<FieldInfo> &groups,
              const QList<QMap<QString, ObjectDataUnit::DataItem::DataField>> &rows, const QList<QVariant> &codes)
{
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    unit->setPrefilledType(ObjectDataUnit::PrefilledType(3));
    if (DataHelper::DataUnit *dataUnit = unit->getDataUnit()) {
        dataUnit->fields = fields;
        dataUnit->fieldGroups = groups;
    }
    unit->setObjectFields(fields);
    unit->setObjectFieldGroups(groups);
    unit->setDataItemsCount(rows.size(), true);
    for (int i = 0; i < rows.size(); ++i) {
        unit->setObjectFieldValue(QStringLiteral("Код"), codes.value(i), i, false);
        for (const FieldInfo &field : fields)
            unit->setObjectDataField(field.fieldMetaAlias, rows.at(i).value(field.fieldMetaAlias), i, false);
        unit->setObjectDataItemEmptyItem(false, i, false);
    }
}

QString aliasWith(const QString &metaAlias, const ObjectPropertyList &properties)
{
    const ObjectPropertyPointer alias =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("objectAlias")) : ObjectPropertyPointer();
    return alias ? QStringLiteral("%1.%2").arg(metaAlias, alias->toVariant().toString()) : metaAlias;
}

bool structureOf(const ObjectPropertyList &properties, XsdItemStructure &structure)
{
    const QVariant value = BaseBusinessLogic::propertyValue(properties, QStringLiteral("xsdItemStructure"));
    if (!value.canConvert<XsdItemStructure>())
        return false;
    structure = value.value<XsdItemStructure>();
    return true;
}

} // namespace

XsdItemBusinessLogic::XsdItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseBusinessLogic(_objectInfo, _parentObjectInfo, QString())
{
    setObjectName(QStringLiteral("XsdItemBusinessLogic"));
}

void XsdItemBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (operation != QLatin1String("GET")) {
        operationUnknown();
        return;
    }
    ObjectPropertyList working = properties;
    QString error;
    XsdItemStructure structure;
    XmlItemData data;
    if (!XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(properties, error)) {
        if (error.isEmpty())
            error = QStringLiteral("Ошибка проверки XML-документа по XSD-схеме");
    } else {
        error = XsdItemStructure::parseXsdItemStructure(structure, properties);
        if (error.isEmpty())
            error = XmlItemData::parseXmlItemData(data, structure, properties);
    }
    if (error.isEmpty() && objectDataHelper) {
        if (ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(structure.objectInfo,
                                                                        structure.parentObjectInfo, xsdUnique))
            fillUnit(unit, structure.fields, structure.fieldGroups, {data.fieldValues},
                     {QVariant::fromValue<quint64>(structure.objectInfo.objectId)});
        for (const XsdPartTableStructure &part : structure.partTables) {
            ObjectDataUnit *unit =
                objectDataHelper->getContentDataUnit(part.objectInfo, part.parentObjectInfo, xsdUnique);
            if (!unit)
                continue;
            QList<QMap<QString, ObjectDataUnit::DataItem::DataField>> rows;
            QList<QVariant> codes;
            for (const XmlPartTableItemData &row : data.partTables.value(part.name).items) {
                codes.append(rows.size());
                rows.append(row.fieldValues);
            }
            fillUnit(unit, part.fields, part.fieldGroups, rows, codes);
        }
        working = addObjectInfosToProperties(properties, structure.objectInfo, structure.parentObjectInfo, xsdUnique);
        working.append(privateValue(QStringLiteral("xsdItemStructure"), QVariant::fromValue(structure)));
    } else {
        ZV_LOG(Log::ErrorMessages) << "XsdItemBusinessLogic::Can't open document" << error;
        working.append(privateValue(QStringLiteral("xsdItemStructureParseError"), error));
    }
    BaseBusinessLogic::executeOperation(QStringLiteral("GET"), working);
}

ObjectBaseTemplate *XsdItemBusinessLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    XsdItemStructure structure;
    if (!structureOf(properties, structure)) {
        ObjectBaseTemplate *box = newTemplate(QStringLiteral("widget"), QStringLiteral("baseMessageBox"),
                                              QStringLiteral("ОкноОшибки"));
        const QString details = hasValueProperty(properties, QStringLiteral("xsdItemStructureParseError"))
                                    ? propertyValue(properties, QStringLiteral("xsdItemStructureParseError")).toString()
                                    : QStringLiteral("Ошибка разбора XSD-схемы или XML-документа");
        addValue(box, QStringLiteral("messageBoxTitle"), QStringLiteral("Внимание"));
        addValue(box, QStringLiteral("messageBoxText"), QStringLiteral("Ошибка открытия документа"));
        addValue(box, QStringLiteral("messageBoxDetailedText"), details);
        addValue(box, QStringLiteral("deleteAfterShow"), true);
        return box;
    }
    ObjectBaseTemplate *form = BaseBusinessLogic::getObjectTemplate(properties);
    if (!form)
        return form;
    ObjectBaseTemplate *dataSource = dataSourceWithController(form, structure.name);
    addInfo(dataSource, QStringLiteral("objectInfo"), structure.objectInfo);
    addInfo(dataSource, QStringLiteral("parentObjectInfo"), structure.parentObjectInfo);
    addValue(form, QStringLiteral("mainDataSourceTemplate"), dataSource->getObjectName(), false);
    addValue(form, QStringLiteral("mainControllerTemplate"),
             formObjectName(QStringLiteral("baseController"), structure.name), false);
    addValue(form, QStringLiteral("readOnly"), true, false);
    for (const ChildItem &child : getObjectChildTemplates(form->getCompoundObjectProperties(properties))) {
        if (!child.enabled || !child.objectTemplate)
            continue;
        if (!form->addChildObjectTemplateToContainer(child.objectTemplate, child.childName, child.childType, false))
            ObjectBaseTemplate::deleteTree(child.objectTemplate);
    }
    form->hideEmptyObjectTemplates();
    return form;
}

QList<BaseBusinessLogic::ChildItem> XsdItemBusinessLogic::getObjectChildTemplates(const ObjectPropertyList &properties)
{
    QList<ChildItem> result;
    XsdItemStructure structure;
    if (!structureOf(properties, structure))
        return result;
    for (const FieldInfo &field : structure.fields) {
        result.append(ChildItem(fieldFrame(field, aliasWith(field.fieldMetaAlias, properties)), field.fieldMetaAlias,
                                field.fieldType.fieldKind, true));
        ZV_LOG(Log::Messages) << "XsdItemBusinessLogic::Added field template for" << field.fieldMetaAlias;
    }
    const QString features = QStringList{QStringLiteral("useitemsbuffer"), QStringLiteral("directedit"),
                                         QStringLiteral("formeditrestricted"), QStringLiteral("nofilter")}
                                 .join(QLatin1Char('_'));
    for (const XsdPartTableStructure &part : structure.partTables) {
        ObjectBaseTemplate *widget = newTemplate(QStringLiteral("container"), QStringLiteral("partTableWidget"),
                                                 QStringLiteral("%1_%2").arg(QStringLiteral("partTableWidget"), part.name));
        addValue(widget, QStringLiteral("frameCaption"), part.caption);
        ObjectBaseTemplate *dataSource = dataSourceWithController(widget, part.name);
        addInfo(dataSource, QStringLiteral("objectInfo"), part.objectInfo);
        addInfo(dataSource, QStringLiteral("parentObjectInfo"), part.parentObjectInfo);
        dataSource->addObjectProperty(ObjectPropertyPointer(new ObjectFieldInfoProperty(
                                          QStringLiteral("linkFieldInfo"), part.linkField, true)),
                                      false);
        addValue(dataSource, QStringLiteral("linkObjectId"), QVariant::fromValue<quint64>(structure.objectInfo.objectId));
        addValue(dataSource, QStringLiteral("linkObjectTypeAlias"), part.linkField.fieldType.typeAlias);
        addValue(dataSource, QStringLiteral("tableFeatures"), features);
        const QString dataSourceName = dataSource->getObjectName();
        const QString controllerName = QStringLiteral("%1_%2").arg(QStringLiteral("baseController"), part.name);
        const QString alias = aliasWith(part.name, properties);
        addValue(widget, QStringLiteral("objectAlias"), alias, false);
        addValue(widget, QStringLiteral("mainDataSourceTemplate"), dataSourceName, false);
        addValue(widget, QStringLiteral("mainControllerTemplate"), controllerName, false);
        addInfo(widget, QStringLiteral("objectInfo"), part.objectInfo);
        result.append(ChildItem(widget, part.name, QStringLiteral("part_tables"), true));
        ZV_LOG(Log::Messages) << "XsdItemBusinessLogic::Added part table template for" << alias << features;
    }
    return result;
}
