/*
 * Turns one information structure into exchange XML and back. Writing opens the root element, then
 * puts out the structure record, its entities and its fields side by side; reading finds these
 * records by tag below the root and fills the object's record and lists. Tags are spelled out
 * separately on both sides, so renaming one means changing its counterpart too. Base field types
 * travel apart from this: they sit in a hash shared by the whole class and have their own pair of
 * methods, which the main write and read do not call.
 */
#include "informationstructurev2.h"

#include "infostructcommon.h"

#include <QDomElement>

using namespace zvinfostruct;

namespace {

// An empty text still produces its element, so a record keeps the same set of tags whatever its
// fields hold.
void textElement(QXmlStreamWriter &writer, const QString &name, const QString &text)
{
    writer.writeTextElement(name, text);
}

// The direct child elements of a record, each handed to the setter by tag.
template <typename Setter>
void readChildren(const QDomElement &record, Setter set)
{
    // Comments and loose text between the elements are skipped. A tag that occurs twice reaches
    // the setter twice, so with the setters below, which assign, the later text wins.
    for (QDomElement child = record.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        set(child.tagName(), child.text());
}

} // namespace

// ---- writing ------------------------------------------------------------------------

InformationStructureV2Serializer::InformationStructureV2Serializer(QSharedPointer<InformationStructureV2> structure)
    : informationStructure(std::move(structure))
{
}

bool InformationStructureV2Serializer::exitStatus(bool ok, const QString &text)
{
    hasError = !ok;
    lastErrorText = text;
    return ok;
}

bool InformationStructureV2Serializer::serialize(QXmlStreamWriter &writer)
{
    // Clears an error left by an earlier run.
    exitStatus(true, QString());
    // Without a structure the writer is left untouched, root element included, and the call still
    // counts as a success.
    if (!informationStructure)
        return true;
    writer.writeStartElement(QStringLiteral("ИнформационнаяСтруктура"));
    const bool ok = serializeInformationStructure(writer, informationStructure->getInformationStructure())
                    && serializeEntityList(writer) && serializeFieldList(writer);
    if (!ok)
        return false;
    writer.writeEndElement();
    return exitStatus(true, QString());
}

bool InformationStructureV2Serializer::serializeInformationStructure(
    QXmlStreamWriter &writer, const InformationStructureV2::InformationStructure &record)
{
    // The tag comes from the shared constant because of its mixed alphabets: a retyped literal
    // could look the same and not match on reading.
    writer.writeStartElement(informationStructuresAlias);
    textElement(writer, QStringLiteral("УУИД"), record.uuid);
    textElement(writer, QStringLiteral("Наименование"), record.name);
    textElement(writer, QStringLiteral("Комментарий"), record.comment);
    writer.writeEndElement();
    return true;
}

bool InformationStructureV2Serializer::serializeEntityList(QXmlStreamWriter &writer)
{
    // Null entries in the list are passed over and do not count as a failure.
    for (const InformationStructureV2::EntityPointer &entity : informationStructure->getEntityList())
        if (entity && !serializeEntity(writer, entity))
            return false;
    return true;
}

bool InformationStructureV2Serializer::serializeEntity(QXmlStreamWriter &writer,
                                                       const InformationStructureV2::EntityPointer &entity)
{
    writer.writeStartElement(QStringLiteral("СущностиИнформационнойСтруктуры"));
    // The owner is the structure being written, not the entity's own informationStructureUuid, so
    // an entity taken over from another structure is exported under this one.
    textElement(writer, QStringLiteral("ИнформационнаяСтруктураОбъекта"),
                informationStructure->getInformationStructure().uuid);
    textElement(writer, QStringLiteral("УУИД"), entity->uuid);
    textElement(writer, QStringLiteral("Наименование"), entity->name);
    textElement(writer, QStringLiteral("Псевдоним"), entity->alias);
    textElement(writer, QStringLiteral("Комментарий"), entity->comment);
    textElement(writer, QStringLiteral("ПометкаУдаления"), flagText(entity->deletionMark));
    writer.writeEndElement();
    return true;
}

bool InformationStructureV2Serializer::serializeFieldList(QXmlStreamWriter &writer)
{
    for (const InformationStructureV2::FieldPointer &field : informationStructure->getFieldList())
        if (field && !serializeField(writer, field))
            return false;
    return true;
}

bool InformationStructureV2Serializer::serializeField(QXmlStreamWriter &writer,
                                                      const InformationStructureV2::FieldPointer &field)
{
    writer.writeStartElement(QStringLiteral("ПоляСущностейИс"));
    textElement(writer, QStringLiteral("ПризнакГруппы"), flagText(field->isGroup));
    textElement(writer, QStringLiteral("УУИД"), field->uuid);
    textElement(writer, QStringLiteral("Псевдоним"), field->alias);
    textElement(writer, QStringLiteral("КлассПоля"), field->fieldClassUuid);
    textElement(writer, QStringLiteral("СвязанноеПоле"), field->linkedFieldUuid);
    textElement(writer, QStringLiteral("Формат"), field->format);
    textElement(writer, QStringLiteral("ИдентификаторРодительскойЗаписи"), field->parentUuid);
    textElement(writer, QStringLiteral("СущностьИс"), field->entityUuid);
    // Taken from the structure, like the owner of an entity; deserializeField() has no branch for
    // this tag and drops it.
    textElement(writer, QStringLiteral("Ис"), informationStructure->getInformationStructure().uuid);
    textElement(writer, QStringLiteral("Комментарий"), field->comment);
    writer.writeEndElement();
    return true;
}

// Writes the records at the writer's current position with no element around them, so the caller
// needs to have one open. QHash has no fixed order, hence the order of the records may differ
// between runs.
bool InformationStructureV2Serializer::serializeBaseFieldTypes(QXmlStreamWriter &writer)
{
    const QHash<QString, QString> &types = InformationStructureV2::baseFieldTypes;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("БазовыеТипыПолей"));
        textElement(writer, QStringLiteral("УУИД"), it.key());
        textElement(writer, QStringLiteral("Наименование"), it.value());
        writer.writeEndElement();
    }
    return true;
}

// ---- reading ------------------------------------------------------------------------

bool InformationStructureV2::deserialize(const QDomNode &node)
{
    const QDomElement root = node.toElement();
    // A node that is no element, or has another tag, is ignored with true, so the result does not
    // tell whether anything was read.
    if (root.isNull() || root.tagName() != QStringLiteral("ИнформационнаяСтруктура"))
        return true;
    // elementsByTagName() searches at every depth below the root, not just its children. Nothing
    // is cleared beforehand: reading a second document replaces the structure record but adds its
    // entities and fields to those already held.
    deserializeInformationStructure(root.elementsByTagName(informationStructuresAlias));
    deserializeEntity(root.elementsByTagName(QStringLiteral("СущностиИнформационнойСтруктуры")));
    deserializeField(root.elementsByTagName(QStringLiteral("ПоляСущностейИс")));
    return true;
}

bool InformationStructureV2::deserializeInformationStructure(const QDomNodeList &nodes)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        // The list is a parameter, so the tag is checked again here instead of relying on how the
        // caller selected the nodes.
        if (element.isNull() || element.tagName() != informationStructuresAlias)
            continue;
        // A fresh record per element keeps values of one out of the next, and a missing tag leaves
        // its member at the default. With several elements the last one stands.
        InformationStructure record;
        readChildren(element, [&record](const QString &tag, const QString &text) {
            if (tag == QStringLiteral("УУИД"))
                record.uuid = text;
            else if (tag == QStringLiteral("Наименование"))
                record.name = text;
            else if (tag == QStringLiteral("Комментарий"))
                record.comment = text;
        });
        informationStructure = record;
    }
    return true;
}

bool InformationStructureV2::deserializeEntity(const QDomNodeList &nodes)
{
    entityList.reserve(entityList.size() + nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.isNull() || element.tagName() != QStringLiteral("СущностиИнформационнойСтруктуры"))
            continue;
        EntityPointer entity(new InformationStructureEntity);
        // The lambda holds the pointer by reference, which works because readChildren() calls it
        // before returning and does not keep it.
        readChildren(element, [&entity](const QString &tag, const QString &text) {
            if (tag == QStringLiteral("ИнформационнаяСтруктураОбъекта"))
                entity->informationStructureUuid = text;
            else if (tag == QStringLiteral("УУИД"))
                entity->uuid = text;
            else if (tag == QStringLiteral("Наименование"))
                entity->name = text;
            else if (tag == QStringLiteral("Псевдоним"))
                entity->alias = text;
            else if (tag == QStringLiteral("Комментарий"))
                entity->comment = text;
            else if (tag == QStringLiteral("ПометкаУдаления"))
                entity->deletionMark = flagValue(text);
        });
        entityList.append(entity);
    }
    return true;
}

bool InformationStructureV2::deserializeField(const QDomNodeList &nodes)
{
    fieldList.reserve(fieldList.size() + nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.isNull() || element.tagName() != QStringLiteral("ПоляСущностейИс"))
            continue;
        FieldPointer field(new EntityField);
        // The class, linked field, parent and entity stay uuid texts here. Nothing looks up the
        // records they point at, so the order of the fields in the document does not matter.
        readChildren(element, [&field](const QString &tag, const QString &text) {
            if (tag == QStringLiteral("ПризнакГруппы"))
                field->isGroup = flagValue(text);
            else if (tag == QStringLiteral("УУИД"))
                field->uuid = text;
            else if (tag == QStringLiteral("Псевдоним"))
                field->alias = text;
            else if (tag == QStringLiteral("КлассПоля"))
                field->fieldClassUuid = text;
            else if (tag == QStringLiteral("СвязанноеПоле"))
                field->linkedFieldUuid = text;
            else if (tag == QStringLiteral("Формат"))
                field->format = text;
            else if (tag == QStringLiteral("ИдентификаторРодительскойЗаписи"))
                field->parentUuid = text;
            else if (tag == QStringLiteral("СущностьИс"))
                field->entityUuid = text;
            else if (tag == QStringLiteral("Комментарий"))
                field->comment = text;
        });
        fieldList.append(field);
    }
    return true;
}

bool InformationStructureV2::deserializeBaseFieldTypes(const QDomNodeList &nodes)
{
    baseFieldTypes.reserve(baseFieldTypes.size() + nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.isNull() || element.tagName() != QStringLiteral("БазовыеТипыПолей"))
            continue;
        // Keyed by uuid, so a type read again replaces the name held before. A missing child gives
        // a null element whose text() is empty, which leaves the entry with an empty key or name.
        baseFieldTypes.insert(element.firstChildElement(QStringLiteral("УУИД")).text(),
                              element.firstChildElement(QStringLiteral("Наименование")).text());
    }
    return true;
}
