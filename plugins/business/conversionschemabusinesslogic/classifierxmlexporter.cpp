/*
 * Turns the records an exchange protocol exports into one XML text. The constructor binds the
 * structure helper to the protocol and the information structure; exportToString then writes the
 * package header and the content into a memory buffer. For the content, the export rules give the
 * entities, each entity's data unit is refreshed and walked record by record, and its fields pass
 * through writeField to writeFieldValue, which returns to writeField for the rows of part tables.
 * Problems are left in lastError while writing goes on, so a caller must look at errorText before
 * using the returned text.
 */
#include "classifierxmlexporter.h"

#include "exchangexmltext.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"
#include "unsiclassifierhelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextCodec>
#include <QXmlStreamWriter>

using EntityPointer = InformationStructureHelper::EntityPointer;
using FieldPointer = InformationStructureHelper::FieldPointer;

namespace {

ObjectDataUnit *unitOf(const QString &metaAlias)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true) : nullptr;
}

QString unitError(const QString &alias)
{
    return QStringLiteral("Ошибка получения справочника <b>%1</b>").arg(alias);
}

// An element named by a field's alias must be an XML name ("1Сорт" is
// none: the document would not parse).
QString nameError(const QString &alias)
{
    return QStringLiteral("Псевдоним реквизита <b>%1</b> не является именем элемента XML: XML не сформировано.")
        .arg(alias.toHtmlEscaped());
}

} // namespace

// Members are initialised in the order the header declares them, so structure is built before the
// two codes. It therefore starts from 0 and receives both codes in the body.
ClassifierXmlExporter::ClassifierXmlExporter(quint64 protocol, quint64 informationStructure)
    : structure(0)
    , informationStructureCode(informationStructure)
    , protocolCode(protocol)
{
    structure.enableLoadExchangeRules();
    structure.setShowWaitDialog(false);
    structure.setProtocolId(protocolCode);
    structure.setInformationStructureId(informationStructureCode);
}

QString ClassifierXmlExporter::exportToString()
{
    // Only the text is cleared here. lastError keeps its value from an earlier call, so use a new
    // exporter for each export.
    xmlText.clear();
    // Both early exits return a null string and set lastError, before an element is written.
    if (informationStructureCode == 0) {
        lastError = QStringLiteral("Не задана информационная система.");
        return QString();
    }
    if (structure.getError()) {
        lastError = structure.getLastErrorText();
        return QString();
    }
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (lastError.isEmpty())
            lastError = QStringLiteral("Ошибка открытия буфера записи xsd схемы.");
        return QString();
    }
    QXmlStreamWriter writer(&buffer);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    writePackageInfo(writer);
    writeContent(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    buffer.close();
    // The bytes are decoded back to a QString, but the XML declaration inside still names UTF-8.
    // Whoever stores the text must encode it as UTF-8 again.
    xmlText = QTextCodec::codecForName("utf-8")->toUnicode(bytes);
    return xmlText;
}

void ClassifierXmlExporter::writePackageInfo(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("packageInfo"));
    writer.writeTextElement(QStringLiteral("informationType"), QString());
    // This is local time in ISO form, without an offset from UTC.
    writer.writeTextElement(QStringLiteral("dateUpload"), QDateTime::currentDateTime().toString(Qt::ISODate));
    writer.writeTextElement(QStringLiteral("informationProvider"), QString());
    writer.writeTextElement(QStringLiteral("informationSource"), QString());
    writer.writeEndElement();
}

void ClassifierXmlExporter::writeContent(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("content"));
    QList<EntityPointer> entities;
    // An entity may have several export rules but must appear once. Rules for A, B, A give the
    // entities A, B, in the order of their first rule.
    QList<quint64> collected;
    for (const InformationStructureHelper::EntityRulePointer &rule :
         structure.getMigrationEntityRulesByExchangeProtocol(protocolCode)) {
        if (!rule->isExportRule)
            continue;
        // A rule whose entity is not found in the structure is passed over without an error.
        const EntityPointer entity = structure.getEntity(rule->dbEntityId);
        if (entity && !collected.contains(entity->id)) {
            collected.append(entity->id);
            entities.append(entity);
        }
    }
    for (const EntityPointer &entity : qAsConst(entities))
        writeEntityData(writer, entity);
    writer.writeEndElement();
}

// Collects the field codes from the entity's rules in this protocol. Fields of part tables are in
// the same flat list, which lets writeFieldValue use it for sub-fields as well. A code may occur
// twice; that does no harm, since callers only test whether the list contains it.
QList<quint64> ClassifierXmlExporter::getExportedFieldCodes(const EntityPointer &entity) const
{
    QList<quint64> codes;
    if (!entity)
        return codes;
    for (const InformationStructureHelper::EntityRulePointer &rule :
         structure.getMigrationEntityRulesByExchangeProtocol(protocolCode)) {
        if (rule->dbEntityId != entity->id)
            continue;
        for (const InformationStructureHelper::FieldRulePointer &fieldRule :
             structure.getMigrationFieldRulesByParentRuleId(rule->id))
            codes.append(fieldRule->dbFieldId);
    }
    return codes;
}

void ClassifierXmlExporter::writeEntityData(QXmlStreamWriter &writer, EntityPointer entity)
{
    const QList<quint64> exported = getExportedFieldCodes(entity);
    ObjectDataUnit *unit = unitOf(QStringLiteral("Справочник.%1").arg(entity->alias));
    // An entity without a data unit is left out of the document, and the loop in writeContent goes
    // on with the next one.
    if (!unit) {
        lastError = unitError(entity->alias);
        return;
    }
    QStringList conditions;
    // A missing catalogue is noted, but the records are still written. exportDataToXml sees the
    // error afterwards and discards the whole document.
    if (!unitOf(QStringLiteral("Справочник.КаталогКлассификаторов")))
        lastError = unitError(QStringLiteral("КаталогКлассификаторов"));
    const quint64 catalogue = UnsiClassifierHelper::positionsCatalogueCode(entity->alias);
    // Code 0 means the entity's table is exported without a filter. For code 7 and alias X the
    // first condition reads "X.Классификатор = 7". The archive flag needs its IS NULL branch
    // because in SQL a comparison of NULL with false is not true, so positions whose flag was
    // never set would drop out.
    if (catalogue != 0)
        conditions << QStringLiteral("%1.Классификатор = %2").arg(entity->alias).arg(catalogue)
                   << QStringLiteral("(%1.ПризнакАрхивнойЗаписи = false OR %1.ПризнакАрхивнойЗаписи IS NULL)")
                          .arg(entity->alias);
    unit->refresh(conditions, QStringList(), QStringList(), QStringList(), true);
    const int count = unit->getDataItemsCount();
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Экспорт данных %1...").arg(entity->alias), count);
    // Attributes come first and part tables after them, so each record's group elements follow its
    // plain fields. The parent 0 asks for the top-level fields only; sub-fields are fetched in
    // writeFieldValue.
    QList<FieldPointer> fields = structure.getEntityFields(entity, 0, InformationStructureHelper::Attribute);
    fields += structure.getEntityFields(entity, 0, InformationStructureHelper::TablePart);
    for (int i = 0; i < count; ++i) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, true);
        // Pending events are handled once per record, which lets the wait dialog repaint during a
        // long export. Other handlers can therefore run between two records.
        QCoreApplication::processEvents();
        // The prefix supplies a valid first character, so an alias such as "1Сорт" can be used
        // here although it could not name an element by itself.
        writer.writeStartElement(QStringLiteral("data_%1").arg(entity->alias));
        for (const FieldPointer &field : qAsConst(fields))
            if (exported.contains(field->id))
                writeField(writer, field, unit, i);
        writer.writeEndElement();
    }
}

void ClassifierXmlExporter::writeField(QXmlStreamWriter &writer, const FieldPointer &field, ObjectDataUnit *unit,
                                       int item)
{
    if (field->fieldClass == InformationStructureHelper::TablePart) {
        // The group element is opened and closed here, whatever writeFieldValue does in between. A
        // part table without rows, or one that fails, still leaves a balanced document.
        writer.writeStartElement(QStringLiteral("group_%1").arg(field->alias));
        writeFieldValue(writer, field, unit, item);
        writer.writeEndElement();
    } else {
        writeFieldValue(writer, field, unit, item);
    }
}

void ClassifierXmlExporter::writeFieldValue(QXmlStreamWriter &writer, const FieldPointer &field, ObjectDataUnit *unit,
                                            int item)
{
    const ObjectHelper::TypeCache type = structure.getFieldTypeCache(field);
    // A text XML cannot hold (U+000B, a word processor's manual line break)
    // would make a document no reader parses: the export is refused, naming
    // the record and the field.
    const auto holdable = [&](const QString &text) {
        const QString character = exchangexml::firstUnholdable(text);
        if (character.isEmpty())
            return true;
        const EntityPointer entity = structure.getEntity(field->entityId);
        lastError = QStringLiteral("Значение реквизита <b>%1</b> записи с кодом %2 справочника <b>%3</b> содержит "
                                   "знак %4, который XML не передаёт: XML не сформировано.")
                        .arg(field->alias.toHtmlEscaped())
                        .arg(unit->getObjectFieldValue(QStringLiteral("Код"), item).toULongLong())
                        .arg(entity ? entity->alias.toHtmlEscaped() : QString(), character);
        return false;
    };
    if (!field->isGroup) {
        // The name is checked only when an element named by the bare alias would follow. A field
        // with neither a table nor a column type falls through to the type error below, and a
        // group is written under prefixed names.
        if ((!type.tableAlias.isEmpty() || !type.dbType.isEmpty()) && !exchangexml::isXmlName(field->alias)) {
            lastError = nameError(field->alias);
            return;
        }
        // A reference first: a link type has a stored column too.
        if (!type.tableAlias.isEmpty()) {
            // A reference is exported by its displayed text, not by its stored key. The attribute
            // names the table the text belongs to.
            const QString view = unit->getObjectFieldView(field->alias, item);
            // The check stands before writeStartElement, so a refused value leaves no element
            // open.
            if (!holdable(view))
                return;
            writer.writeStartElement(field->alias);
            writer.writeAttribute(QStringLiteral("Entity"), type.tableAlias);
            writer.writeTextElement(QStringLiteral("Value"), view);
            writer.writeEndElement();
        } else if (!type.dbType.isEmpty()) {
            // A null value becomes an empty string and so an empty element; the field is not left
            // out.
            const QString text = unit->getObjectFieldValue(field->alias, item).toString();
            if (!holdable(text))
                return;
            writer.writeTextElement(field->alias, text);
        } else {
            lastError = QStringLiteral("Ошибка генерации типа для реквизита %1 (id=%2)").arg(field->alias).arg(field->id);
        }
        return;
    }
    // The code of the owning record selects the part table's rows through their "Ссылка" column.
    // For record 15 of a part P the filter is "P.Ссылка = 15".
    const quint64 record = unit->getObjectFieldValue(QStringLiteral("Код"), item).toULongLong();
    EntityPointer entity = structure.getEntity(field->entityId);
    if (!entity)
        return;
    const QString partAlias = QStringLiteral("Справочник.%1.%2").arg(entity->alias, field->alias);
    ObjectDataUnit *part = unitOf(partAlias);
    if (!part) {
        lastError = unitError(partAlias);
        return;
    }
    // The part's unit is refreshed for each owning record, so it holds the rows of one record at a
    // time.
    part->refresh(QStringList{QStringLiteral("%1.Ссылка = %2").arg(field->alias).arg(record)}, QStringList(),
                  QStringList(), QStringList(), true);
    const QList<quint64> exported = getExportedFieldCodes(entity);
    const QList<FieldPointer> subFields = structure.getEntityFields(entity, field->id, InformationStructureHelper::Attribute);
    for (int row = 0; row < part->getDataItemsCount(); ++row) {
        writer.writeStartElement(QStringLiteral("record_%1").arg(field->alias));
        // Sub-fields take the same path as top-level ones, but with the part's unit and the row
        // number in place of the record's.
        for (const FieldPointer &subField : subFields)
            if (exported.contains(subField->id))
                writeField(writer, subField, part, row);
        writer.writeEndElement();
    }
}
