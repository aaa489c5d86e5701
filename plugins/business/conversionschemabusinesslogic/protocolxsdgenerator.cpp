/*
 * Turns one exchange protocol's entity and field rules into the text of an XML Schema. generate()
 * asks getType() for the root type. That call descends through the package information and the
 * content into entityType(), fieldElement() and fieldType(), which call each other for linked
 * rules and nested fields. Finished named types gather in typeList, which serves both as the
 * lookup of what is already built and as the list of declarations to write. Failures travel up as
 * null pointers, with the first message kept in lastError. Nothing is written until the whole tree
 * is built and its element names are checked.
 */
#include "protocolxsdgenerator.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "unsiclassifierhelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTextCodec>
#include <QXmlStreamWriter>

using namespace zvxsd;
using EntityRulePointer = InformationStructureHelper::EntityRulePointer;
using FieldRulePointer = InformationStructureHelper::FieldRulePointer;

namespace {

const QString entitiesType = QStringLiteral("Сущности");
const QString referenceType = QStringLiteral("Ссылка");

// Holds every name for which getType() builds a type of its own. A new branch there needs its name
// added here, because entityType() uses this list to refuse rules whose types would share the same
// lookup in typeList.
const QStringList &reservedNames()
{
    static const QStringList names{entitiesType, referenceType, QStringLiteral("packageInfo"),
                                   QStringLiteral("content"), QStringLiteral("root")};
    return names;
}

// Gives null when the global helper does not exist, so callers have to test the result.
ObjectDataUnit *unitOf(const QString &metaAlias)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true) : nullptr;
}

void processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

// The constructor reports no error itself: an error the structure helper has recorded by then is
// picked up by getError() at the start of generate().
ProtocolXsdGenerator::ProtocolXsdGenerator(quint64 protocol, quint64 informationStructure, bool hash)
    : protocolCode(protocol)
    , informationStructureCode(informationStructure)
    , structure(0)
    , hashAttribute(hash)
{
    structure.enableLoadExchangeRules();
    structure.setShowWaitDialog(false);
    structure.setProtocolId(protocolCode);
    structure.setInformationStructureId(informationStructureCode);
    // Required fields are marked when the catalogue's base fields carry the
    // mark (the part table is looked up as the catalogue's own).
    ObjectDataUnit *baseFields = unitOf(QStringLiteral("Справочник.КаталогКлассификаторов.БазовыеПоля"));
    // Stays false both when the data unit is not found and when it has no such field. entityType()
    // then does not ask for the required names, and each attribute is documented as not required.
    markRequiredFields = baseFields && !baseFields->getObjectField(QStringLiteral("ОбязательноДляЗаполнения")).isEmpty();
}

// Keeps the first message only. The deepest failure is reported first, so the more general
// messages added on the way up, such as the one about the root element in generate(), do not
// replace the precise cause. It returns false so that bool methods can return its result directly;
// methods that return pointers call it and then return a null pointer.
bool ProtocolXsdGenerator::fail(const QString &message)
{
    if (lastError.isEmpty())
        lastError = message;
    return false;
}

// For example, "Код-1" and "_id" pass, "2Код" fails on its first character, "Код клиента" fails on
// the space and "XmlData" fails on the reserved beginning. A colon is refused too, so a rule
// cannot bring in a namespace prefix.
bool ProtocolXsdGenerator::isElementName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    // The loop goes over UTF-16 units, so a character stored as a surrogate pair is refused even
    // if it is a letter.
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    // Names beginning with "xml" in any case are reserved.
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

bool ProtocolXsdGenerator::generate()
{
    // Cleared first, so that after a failed run xsdText() is empty. lastError and typeList are not
    // reset, which is why one object serves one run.
    text.clear();
    if (informationStructureCode == 0)
        return fail(QStringLiteral("Не задана информационная система."));
    if (structure.getError())
        return fail(structure.getLastErrorText());

    rootElement.reset(new XsdElement);
    rootElement->name = QStringLiteral("root");
    rootElement->documentation << QStringLiteral("Корневой элемент для данных при обмене.");
    // This single call builds the complete type tree and fills typeList. The package information
    // parameters must have been set before it.
    rootElement->type = getType(QStringLiteral("root"));
    if (!rootElement->type)
        return fail(QStringLiteral("Ошибка создания корневого элемента схемы."));
    // Every element name comes from the protocol's rules: a name that is no
    // XML name would make the schema unreadable.
    QSet<const XsdType *> seen;
    if (!checkNames(rootElement->type, seen))
        return false;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Ошибка открытия буфера записи xsd схемы."));
    QXmlStreamWriter writer(&buffer);
    // The bytes are decoded again with the same codec when text is filled below, so the two places
    // have to change together.
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(prefix + QStringLiteral("schema"));
    writer.writeAttribute(QStringLiteral("xmlns:xs"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    writer.writeAttribute(QStringLiteral("xmlns:vc"), QStringLiteral("http://www.w3.org/2007/XMLSchema-versioning"));
    writer.writeAttribute(QStringLiteral("elementFormDefault"), QStringLiteral("qualified"));
    writer.writeAttribute(QStringLiteral("attributeFormDefault"), QStringLiteral("unqualified"));
    writer.writeAttribute(QStringLiteral("vc:minVersion"), QStringLiteral("1.1"));
    // Writing has to wait until here because the entity enumeration grows while the content is
    // being built: addEntityValue() keeps adding to a type that is already in typeList.
    for (const XsdTypePointer &type : qAsConst(typeList))
        type->write(writer);
    rootElement->write(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    buffer.close();
    text = QTextCodec::codecForName("utf-8")->toUnicode(bytes);
    return true;
}

// Walks the tree from the root type and stops at the first bad name or missing type. The set holds
// the types already visited by address, so a type shared by several elements is walked once. Types
// that are not complex have no child elements to check and count as correct.
bool ProtocolXsdGenerator::checkNames(const XsdTypePointer &type, QSet<const XsdType *> &seen)
{
    const auto complex = type.dynamicCast<XsdComplexType>();
    if (!complex || seen.contains(complex.data()))
        return true;
    seen.insert(complex.data());
    for (const XsdElementPointer &child : qAsConst(complex->children)) {
        if (!child)
            continue;
        if (!isElementName(child->name))
            return fail(QStringLiteral("Недопустимое имя элемента <b>%1</b> в типе <b>%2</b> xsd схемы.")
                            .arg(child->name, complex->name));
        if (!child->type)
            return fail(QStringLiteral("Ошибка генерации типа элемента <b>%1</b> в типе <b>%2</b> xsd схемы.")
                            .arg(child->name, complex->name));
        if (!checkNames(child->type, seen))
            return false;
    }
    return true;
}

// The element is optional, so an exchange file stays valid when a record comes without its uuid.
// mapDatabaseType() gives "string" for an empty type name, so the value is plain text.
XsdElementPointer ProtocolXsdGenerator::uuidElement()
{
    XsdElementPointer element(new XsdElement);
    element->name = QStringLiteral("УУИД");
    element->documentation << QStringLiteral("УУИД");
    element->minOccurs = QStringLiteral("0");
    element->type = builtInType(mapDatabaseType(QString()));
    return element;
}

// Makes a new object on each call and leaves it out of typeList: a built-in type is only referred
// to by name and must not be declared in the schema.
XsdTypePointer ProtocolXsdGenerator::builtInType(const QString &name)
{
    return XsdTypePointer(new XsdSimpleType(name, prefix));
}

// Swaps a built-in type for a named type of this schema, declared once and then shared: the first
// "date" field adds "emptyDate" to typeList and later ones find it there. Types outside the map,
// such as "string" and "hexBinary", accept empty text as they are and are returned as built-in
// types.
XsdTypePointer ProtocolXsdGenerator::emptyableType(const QString &xsdType)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("date"), QStringLiteral("emptyDate")},       {QStringLiteral("time"), QStringLiteral("emptyTime")},
        {QStringLiteral("boolean"), QStringLiteral("emptyBoolean")}, {QStringLiteral("dateTime"), QStringLiteral("emptyDateTime")},
        {QStringLiteral("float"), QStringLiteral("emptyFloat")},     {QStringLiteral("decimal"), QStringLiteral("emptyDecimal")},
        {QStringLiteral("integer"), QStringLiteral("emptyInteger")}};
    const QString name = names.value(xsdType);
    if (name.isEmpty())
        return builtInType(xsdType);
    for (const XsdTypePointer &type : qAsConst(typeList))
        if (type->name == name)
            return type;
    XsdTypePointer type(new XsdSimpleEmtyType(name, prefix + xsdType));
    if (!emittedEmptyTypes.contains(name)) {
        typeList.append(type);
        emittedEmptyTypes.append(name);
    }
    return type;
}

// Registers a table as a permitted value of the "entity" attribute of references; the alias
// "Банки" gives "Справочник.Банки". The first call also creates the enumeration type through
// getType(), and a repeated alias adds nothing.
void ProtocolXsdGenerator::addEntityValue(const QString &tableAlias)
{
    const auto entities = getType(entitiesType).dynamicCast<XsdSimpleType>();
    const QString value = QStringLiteral("Справочник.%1").arg(tableAlias);
    if (entities && !entities->enumerations.contains(value))
        entities->enumerations.append(value);
}

// Returns the type of that name from typeList, or builds it if it is one of the schema's own. The
// result is null for any other unknown name and when building the content fails. Each branch
// appends its type last, so a failed type does not get into typeList.
XsdTypePointer ProtocolXsdGenerator::getType(const QString &name)
{
    for (const XsdTypePointer &type : qAsConst(typeList))
        if (type->name == name)
            return type;

    if (name == entitiesType) {
        QSharedPointer<XsdSimpleType> type(new XsdSimpleType(entitiesType, QString()));
        type->base = QStringLiteral("string");
        typeList.append(type);
        return type;
    }
    // The type of this "entity" attribute is given by name only. It is declared because
    // fieldType() calls addEntityValue() before it asks for the reference type; keep that order.
    if (name == referenceType) {
        QSharedPointer<XsdComplexTypeSimpleContent> type(new XsdComplexTypeSimpleContent);
        type->name = referenceType;
        type->base = prefix + QStringLiteral("string");
        type->attributes << QMap<QString, QString>{{QStringLiteral("name"), QStringLiteral("entity")},
                                                   {QStringLiteral("type"), entitiesType}}
                         << QMap<QString, QString>{{QStringLiteral("name"), QStringLiteral("field")},
                                                   {QStringLiteral("type"), prefix + QStringLiteral("string")}};
        typeList.append(type);
        return type;
    }
    if (name == QStringLiteral("packageInfo")) {
        QSharedPointer<XsdComplexType> type(new XsdComplexType);
        type->name = name;
        type->minOccurs = QStringLiteral("1");
        type->maxOccurs = QStringLiteral("1");
        // Parameter names become element names unchanged and are validated later by checkNames().
        // A non-empty default becomes the fixed value of the element, and a type name not
        // recognised below is treated as text.
        for (const PackageInfoParameter &parameter : qAsConst(packageInfoParameters)) {
            XsdElementPointer element(new XsdElement);
            element->name = parameter.name;
            element->documentation << parameter.name;
            if (!parameter.defaultValue.isEmpty())
                element->fixedValue = parameter.defaultValue;
            if (parameter.type == QStringLiteral("Дата"))
                element->type = emptyableType(QStringLiteral("date"));
            else if (parameter.type == QStringLiteral("Момент времени") || parameter.type == QStringLiteral("ДатаВремя"))
                element->type = emptyableType(QStringLiteral("dateTime"));
            else if (parameter.type == QStringLiteral("Булевый тип") || parameter.type == QStringLiteral("Булево"))
                element->type = emptyableType(QStringLiteral("boolean"));
            else
                element->type = builtInType(QStringLiteral("string"));
            type->children.append(element);
        }
        typeList.append(type);
        return type;
    }
    if (name == QStringLiteral("content")) {
        QSharedPointer<XsdComplexType> type(new XsdComplexType);
        type->name = name;
        // The entity elements are alternatives that may repeat without limit, so a file can hold
        // any number of records of each entity in any order.
        type->isChoice = true;
        type->maxOccurs = QStringLiteral("unbounded");
        const QList<EntityRulePointer> rules = structure.getMigrationEntityRulesByExchangeProtocol(protocolCode);
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(QStringLiteral("Генерация xsd элементов сущностей..."), rules.size());
        int counter = 1;
        for (const EntityRulePointer &rule : rules) {
            // The counter advances before the skip below, so the progress reaches rules.size()
            // even when some rules are left out.
            if (systemUtils)
                systemUtils->refreshWaitDialog(counter++, true);
            // Pending events are handled here in the middle of the build, so any handler that runs
            // finds typeList and building half filled.
            processEvents();
            // This only keeps the rule from having an element of its own in the content. Its type
            // can still be built when a virtual part table links to the rule, since entityType()
            // does not look at this flag.
            if (rule->notAddToXsd)
                continue;
            const XsdElementPointer element = entityElement(rule);
            if (!element)
                return XsdTypePointer();
            type->children.append(element);
        }
        typeList.append(type);
        return type;
    }
    if (name == QStringLiteral("root")) {
        QSharedPointer<XsdComplexType> type(new XsdComplexType);
        type->name = name;
        type->minOccurs = QStringLiteral("1");
        type->maxOccurs = QStringLiteral("1");
        if (hashAttribute)
            type->attributes = {{QStringLiteral("name"), QStringLiteral("hash2")},
                                {QStringLiteral("type"), prefix + QStringLiteral("string")}};
        XsdElementPointer package(new XsdElement);
        package->name = QStringLiteral("packageInfo");
        package->documentation << QStringLiteral("Информаци о передаваемых данных.");
        package->type = getType(QStringLiteral("packageInfo"));
        XsdElementPointer content(new XsdElement);
        content->name = QStringLiteral("content");
        content->documentation << QStringLiteral("Данные для обмена.");
        content->type = getType(QStringLiteral("content"));
        // The content type is null when one of the entity rules failed. The root type is then
        // dropped and generate() returns false with the message stored by that rule.
        if (!package->type || !content->type)
            return XsdTypePointer();
        type->children << package << content;
        typeList.append(type);
        return type;
    }
    return XsdTypePointer();
}

XsdElementPointer ProtocolXsdGenerator::entityElement(const EntityRulePointer &rule)
{
    const InformationStructureHelper::EntityPointer entity = structure.getEntity(rule->dbEntityId);
    if (!entity) {
        fail(QStringLiteral("Не найдена сущность правила <b>%1</b> в информационной структуре.").arg(rule->name));
        return XsdElementPointer();
    }
    XsdElementPointer element(new XsdElement);
    // entityType() derives the type's name by the same expression, so an element and its type bear
    // one name. Change both together.
    element->name = rule->tagName.isEmpty() ? entity->alias : rule->tagName;
    element->documentation << entity->comment;
    element->type = entityType(rule);
    if (!element->type)
        return XsdElementPointer();
    return element;
}

// Builds the type of one entity rule, or returns the one that typeList already holds under that
// name. Children come in a fixed order whatever the order of the rules: attributes, then the added
// uuid, then part tables. With the rules "Строки" (a part table) and "Код" (an attribute) and
// matching by uuid, the children are "Код", "УУИД", "Строки".
XsdTypePointer ProtocolXsdGenerator::entityType(const EntityRulePointer &rule)
{
    const InformationStructureHelper::EntityPointer entity = structure.getEntity(rule->dbEntityId);
    if (!entity) {
        fail(QStringLiteral("Не найдена сущность правила <b>%1</b> в информационной структуре.").arg(rule->name));
        return XsdTypePointer();
    }
    const QString name = rule->tagName.isEmpty() ? entity->alias : rule->tagName;
    // A rule named like one of the schema's own types would take its place.
    if (reservedNames().contains(name)) {
        fail(QStringLiteral("Имя <b>%1</b> правила <b>%2</b> совпадает с именем служебного типа xsd схемы.")
                 .arg(name, rule->name));
        return XsdTypePointer();
    }
    for (const XsdTypePointer &type : qAsConst(typeList))
        if (type->name == name)
            return type;
    // Rules can form a circle, for example when A has a virtual part linked to B and B has one
    // linked back to A. The inner request for A gets an empty type that carries just the name,
    // which ends the recursion. It is not put into typeList; the full type is added when the outer
    // call finishes.
    if (building.contains(name)) {
        // Built further up: referred to by its name.
        QSharedPointer<XsdComplexType> reference(new XsdComplexType);
        reference->name = name;
        return reference;
    }
    building.insert(name);
    QSharedPointer<XsdComplexType> type(new XsdComplexType);
    type->name = name;
    addEntityValue(entity->alias);

    QStringList keyNames;
    QStringList requiredNames;
    // When this is 0 both name lists stay empty, and every attribute is documented as neither key
    // nor required.
    const quint64 catalogue = UnsiClassifierHelper::positionsCatalogueCode(entity->alias);
    if (catalogue != 0)
        UnsiClassifierHelper::classifierKeyFields(catalogue, keyNames, markRequiredFields ? &requiredNames : nullptr);

    const QList<FieldRulePointer> fieldRules = structure.getMigrationFieldRulesByParentRuleId(rule->id);
    // Failures below set this flag and leave the loop instead of returning, so that the name is
    // always taken out of building. A direct return would leave it there, and later requests for
    // the name would get an empty reference.
    bool failed = false;
    for (const FieldRulePointer &fieldRule : fieldRules) {
        const InformationStructureHelper::FieldPointer field = structure.getEntityField(fieldRule->dbFieldId);
        if (!field || field->fieldClass != InformationStructureHelper::Attribute || field->parentId != 0)
            continue;
        // Rules inside a part table belong to the part table's record.
        if (fieldRule->parentId != 0)
            continue;
        // These lines go only into the documentation of the element; they do not change how often
        // it may occur.
        const QStringList lines{
            keyNames.contains(field->name) ? QStringLiteral("Ключевое поле") : QStringLiteral("Поле не является ключевым"),
            requiredNames.contains(field->name) ? QStringLiteral("Поле обязательно для заполнения")
                                                : QStringLiteral("Поле не обязательно для заполнения")};
        const XsdElementPointer element = fieldElement(fieldRule, lines);
        if (!element) {
            failed = true;
            break;
        }
        type->children.append(element);
    }
    // The exchange file carries the uuid of an object of a rule that finds
    // its records by uuid, also when none of its field rules is named so.
    if (!failed && rule->matchByUuid) {
        bool named = false;
        for (const FieldRulePointer &fieldRule : fieldRules)
            named = named || (fieldRule->parentId == 0 && fieldRule->name == QStringLiteral("УУИД"));
        if (!named)
            type->children.append(uuidElement());
    }
    // Part tables get their own pass so that they follow all plain fields. They are given no key
    // or required lines.
    for (const FieldRulePointer &fieldRule : fieldRules) {
        if (failed)
            break;
        const InformationStructureHelper::FieldPointer field = structure.getEntityField(fieldRule->dbFieldId);
        if (!field
            || (field->fieldClass != InformationStructureHelper::TablePart
                && field->fieldClass != InformationStructureHelper::VirtualTablePart))
            continue;
        const XsdElementPointer element = fieldElement(fieldRule, QStringList());
        if (!element) {
            failed = true;
            break;
        }
        type->children.append(element);
    }
    building.remove(name);
    if (failed)
        return XsdTypePointer();
    typeList.append(type);
    return type;
}

XsdElementPointer ProtocolXsdGenerator::fieldElement(const FieldRulePointer &rule, const QStringList &extraLines)
{
    const InformationStructureHelper::FieldPointer field = structure.getEntityField(rule->dbFieldId);
    if (!field) {
        fail(QStringLiteral("Не найдено поле правила <b>%1</b> в информационной структуре.").arg(rule->name));
        return XsdElementPointer();
    }
    XsdElementPointer element(new XsdElement);
    const bool part = field->fieldClass == InformationStructureHelper::TablePart
                      || field->fieldClass == InformationStructureHelper::VirtualTablePart;
    // The exchange writer names a field's element by the rule's tag where
    // it has one; a part table's element keeps the rule's name and its tag
    // names the record elements (fieldType).
    element->name = part || field->isGroup || rule->tagName.isEmpty() ? rule->name : rule->tagName;
    element->documentation << field->name << extraLines;
    // A record without rows may leave out the whole part table.
    if (part)
        element->minOccurs = QStringLiteral("0");
    element->type = fieldType(rule);
    if (!element->type)
        return XsdElementPointer();
    return element;
}

// Chooses the type of a field's value. For a plain field the first match wins: a reference by
// table alias, the database type, the uuid name, a reference by linked entity, and finally text. A
// group field gets a list type whose single child is the record element.
XsdTypePointer ProtocolXsdGenerator::fieldType(const FieldRulePointer &rule)
{
    const InformationStructureHelper::FieldPointer field = structure.getEntityField(rule->dbFieldId);
    if (!field) {
        fail(QStringLiteral("Не найдено поле правила <b>%1</b> в информационной структуре.").arg(rule->name));
        return XsdTypePointer();
    }
    const ObjectHelper::TypeCache type = structure.getFieldTypeCache(field);
    if (!field->isGroup) {
        // A reference first: a link type is stored in a column of its own
        // (bigint) but its values are records of another table.
        if (!type.tableAlias.isEmpty()) {
            addEntityValue(type.tableAlias);
            return getType(referenceType);
        }
        // For example, "timestamp without time zone" maps to "dateTime" and becomes
        // "emptyDateTime", while "bigint" maps to "integer" and becomes "emptyInteger".
        if (!type.dbType.isEmpty())
            return emptyableType(mapDatabaseType(type.dbType));
        if (field->name == QStringLiteral("УУИД"))
            return builtInType(mapDatabaseType(QString()));
        if (field->baseTypeEntity != 0) {
            // If the linked entity is not in the structure, the field is not an error: control
            // falls through to plain text.
            if (const InformationStructureHelper::EntityPointer linked = structure.getEntity(field->baseTypeEntity)) {
                addEntityValue(linked->alias);
                return getType(referenceType);
            }
        }
        return builtInType(mapDatabaseType(QString()));
    }

    const InformationStructureHelper::EntityPointer entity = structure.getEntity(field->entityId);
    if (!entity) {
        fail(QStringLiteral("Не найдена сущность поля <b>%1</b> в информационной структуре.").arg(field->alias));
        return XsdTypePointer();
    }
    // The owner's alias keeps apart part tables of the same name in different entities: "Строки"
    // of "Заказы" becomes "Заказы_Строки", and "Строки" of "Счета" becomes "Счета_Строки".
    const QString listName = QStringLiteral("%1_%2").arg(entity->alias, rule->name);
    for (const XsdTypePointer &known : qAsConst(typeList))
        if (known->name == listName)
            return known;
    QSharedPointer<XsdComplexType> list(new XsdComplexType);
    list->name = listName;
    list->isChoice = true;
    list->maxOccurs = QStringLiteral("unbounded");
    XsdElementPointer record(new XsdElement);
    // "record" is the default name of a row element when the rule has no tag.
    record->name = rule->tagName.isEmpty() ? QStringLiteral("record") : rule->tagName;
    list->children.append(record);

    QSharedPointer<XsdComplexType> recordType(new XsdComplexType);
    recordType->name = rule->name;
    const QList<FieldRulePointer> subRules = structure.getMigrationFieldRulesByParentId(rule->id);
    // A virtual part without field rules of its own takes the full type of the linked entity rule.
    // As soon as it has such rules, they describe the row instead and the link is not followed.
    if (field->fieldClass == InformationStructureHelper::VirtualTablePart && rule->conversionRuleId != 0
        && subRules.isEmpty()) {
        if (const EntityRulePointer linked = structure.getMigrationEntityRule(rule->conversionRuleId)) {
            // May be a reference by name only, when the linked entity is itself still being built
            // further up.
            record->type = entityType(linked);
            if (!record->type) {
                fail(QStringLiteral("Ошибка генерации типа записи <b>%1</b> xsd схемы.").arg(rule->name));
                return XsdTypePointer();
            }
        } else {
            // The linked rule was not found, so the rows get a type without any fields and
            // generation goes on.
            typeList.append(recordType);
            record->type = recordType;
        }
    } else {
        bool uuidNamed = false;
        for (const FieldRulePointer &subRule : subRules) {
            // Only rules of the same conversion rule as the part table itself describe its rows;
            // others returned for this parent are passed over.
            if (subRule->parentConversionRuleId != rule->parentConversionRuleId)
                continue;
            uuidNamed = uuidNamed || subRule->name == QStringLiteral("УУИД");
            if (const XsdElementPointer element = fieldElement(subRule, QStringList()))
                recordType->children.append(element);
        }
        // A virtual part's rows are rows of another part: each carries its
        // uuid, by which the import finds it again.
        if (field->fieldClass == InformationStructureHelper::VirtualTablePart && !uuidNamed)
            recordType->children.append(uuidElement());
        typeList.append(recordType);
        record->type = recordType;
    }
    // Appended once the record type is settled, so an unfinished list cannot be found by the
    // lookup above.
    typeList.append(list);
    return list;
}

// Compares the beginning of the name without regard to case, so lengths and precisions do not
// matter: "numeric(15,2)" gives "float" and "character varying(50)" gives "string". Names that
// match no entry are looked up in the database.
QString ProtocolXsdGenerator::mapDatabaseType(const QString &databaseType)
{
    // The first match wins, so order matters: "TIMESTAMP" has to stand before "TIME", or a
    // timestamp would be taken for a time of day.
    static const QList<QPair<QString, QString>> prefixes{
        {QStringLiteral("TEXT"), QStringLiteral("string")},     {QStringLiteral("CHARACTER"), QStringLiteral("string")},
        {QStringLiteral("BINARY"), QStringLiteral("hexBinary")}, {QStringLiteral("NUMERIC"), QStringLiteral("float")},
        {QStringLiteral("DECIMAL"), QStringLiteral("decimal")}, {QStringLiteral("SMALLINT"), QStringLiteral("integer")},
        {QStringLiteral("INTEGER"), QStringLiteral("integer")}, {QStringLiteral("BIGINT"), QStringLiteral("integer")},
        {QStringLiteral("FLOAT"), QStringLiteral("float")},     {QStringLiteral("REAL"), QStringLiteral("float")},
        {QStringLiteral("DOUBLE"), QStringLiteral("float")},    {QStringLiteral("BOOLEAN"), QStringLiteral("boolean")},
        {QStringLiteral("DATE"), QStringLiteral("date")},       {QStringLiteral("TIMESTAMP"), QStringLiteral("dateTime")},
        {QStringLiteral("TIME"), QStringLiteral("time")}};
    if (databaseType.isEmpty())
        return QStringLiteral("string");
    for (const auto &entry : prefixes)
        if (databaseType.startsWith(entry.first, Qt::CaseInsensitive))
            return entry.second;
    if (!queryExecutor)
        return QStringLiteral("string");
    // A domain: its base type. The name is bound, never pasted.
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT d.typname, (SELECT b.typname FROM pg_type b WHERE b.oid=d.typbasetype) FROM pg_type d "
                       "WHERE typname=:typename"),
        QueryExecutor::QueryParams(1, 2), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("typename"), databaseType)}, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    // A failed query and a name unknown to the database both end as text, so this method reports
    // no error to the caller.
    if (!result.result || result.isEmpty())
        return QStringLiteral("string");
    const QString base = result.getRecordValue(1, result.records.first()).toString();
    // A type that is no domain has no base: the same name would loop.
    if (base.isEmpty() || base == databaseType)
        return QStringLiteral("string");
    // Each call goes one step down, so a domain over another domain is followed as well. For a
    // domain over "date", the query yields "date", and the second call finds it in the table
    // without a further query.
    return mapDatabaseType(base);
}

