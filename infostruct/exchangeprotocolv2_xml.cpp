/*
 * Writes an exchange protocol to XML and reads it back: protocolInfo with its two parameter lists,
 * then the entity rules, then the field rules. serialize() and deserialize() each hand these three
 * parts to a helper, and the two sides meet only in the tag names, so a tag changed on one side
 * must change on the other. Scripts, queries and the XSD schema travel as Base64, other strings as
 * plain text and booleans through flagText() and flagValue(). A reader fills a fresh record,
 * gathers the tags whose Base64 was refused, and stores the record only if there were none.
 */
#include "exchangeprotocolv2.h"

#include "infostructcommon.h"

#include "base64text.h"

#include <QDomElement>

using namespace zvinfostruct;

namespace {

// Base64 of the UTF-8 bytes, so Cyrillic and line breaks survive any XML handling; the result is
// pure ASCII, which makes fromLatin1 exact. For example "if" gives "aWY=" and "Да" gives
// "0JTQsA==".
QString toBase64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The text of an element the writer put in Base64; one that is not whole
// Base64 is no script or query of the protocol: its tag goes to refused.
QString fromBase64(const QDomElement &element, QStringList &refused)
{
    QString text;
    // A refusal does not stop the reading: the caller goes on with the remaining tags, so one
    // error message can name all the bad ones of a record.
    if (!Base64Text::decodeUtf8(element.text(), &text))
        refused.append(element.tagName());
    // After a refusal this value goes nowhere, because the caller drops the whole record once
    // refused is not empty.
    return text;
}

// Tags appear in the order they were read: XsdСхема followed by ПередВыгрузкой gives "Значение
// XsdСхема, ПередВыгрузкой не читается как Base64".
QString refusedText(const QStringList &refused)
{
    return QStringLiteral("Значение %1 не читается как Base64").arg(refused.join(QStringLiteral(", ")));
}

// Tag names come in as narrow literals with Cyrillic letters, so they have to be decoded as UTF-8.
// The stream writer escapes characters such as < and & in the value itself.
void text(QXmlStreamWriter &writer, const char *name, const QString &value)
{
    writer.writeTextElement(QString::fromUtf8(name), value);
}

// The text form of a boolean is chosen by flagText(); the readers below turn it back with
// flagValue(), so the two have to agree.
void flag(QXmlStreamWriter &writer, const char *name, bool value)
{
    writer.writeTextElement(QString::fromUtf8(name), flagText(value));
}

// A tag written through here must be read through fromBase64(); read as plain text, it would leave
// the encoded form in the field.
void base64(QXmlStreamWriter &writer, const char *name, const QString &value)
{
    writer.writeTextElement(QString::fromUtf8(name), toBase64(value));
}

// Calls the reader for every direct child element with its tag and text.
template <typename Reader>
void eachChild(const QDomElement &element, Reader read)
{
    // Only direct child elements are visited, text and comments between them are passed over. This
    // matters because УУИД, Тип and Наименование occur in the protocol and again in its parameter
    // records, and the inner ones must not overwrite the outer. The reader is copied, but lambdas
    // that capture by reference still fill the caller's objects.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        read(child);
}

} // namespace

// Writes one element and no document header, so the caller can place it inside a larger document.
// The result is always true; a failing device shows in the writer's own hasError().
bool ExchangeProtocolV2::serialize(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(QStringLiteral("ПротоколОбмена_Запись"));
    // The three parts become siblings under the root element. deserialize() finds them by tag, so
    // their order here does not matter to it, but the order of rules within one kind is kept.
    serializeExchangeProtocolInfo(writer);
    serializeMigrationEntityRules(writer);
    serializeMigrationFieldRules(writer);
    writer.writeEndElement();
    return true;
}

// Writes every scalar field even when it is empty or false; only the two parameter lists can be
// absent from the output.
bool ExchangeProtocolV2::serializeExchangeProtocolInfo(QXmlStreamWriter &writer) const
{
    const ExchangeProtocolInfo &p = protocolInfo;
    writer.writeStartElement(QStringLiteral("ПротоколыОбмена"));
    text(writer, "УУИД", p.uuid);
    text(writer, "ИнформационнаяСтруктураБД", p.dbInformationStructureUuid);
    text(writer, "ИнформационнаяСтруктураВнешняя", p.externalInformationStructureUuid);
    text(writer, "Аббревиатура", p.abbreviation);
    // The spelling of this tag is part of the format. The reader compares it letter for letter and
    // ignores tags it does not know, so a change on one side alone would silently leave the flag
    // at its default.
    flag(writer, "ДобавлятьПравилаПреобразоыванияВФайлВыгрузки", p.addConversionRulesToExportFile);
    // This flag is only carried along as data. It has no influence on which fields of the protocol
    // are put in Base64 here; that is fixed by the choice of text() or base64() for each tag.
    flag(writer, "ПреобразовыватьТекстовыеПоляВBase64", p.convertTextFieldsToBase64);
    flag(writer, "РасчетХэшКода", p.calculateHashCode);
    flag(writer, "ПризнакГруппы", p.isGroup);
    text(writer, "ИдентификаторРодительскойЗаписи", p.parentUuid);
    text(writer, "Наименование", p.name);
    base64(writer, "XsdСхема", p.xsdSchema);
    text(writer, "Комментарий", p.comment);
    base64(writer, "ПередВыгрузкой", p.beforeExportScript);
    base64(writer, "ПередЗагрузкой", p.beforeImportScript);
    base64(writer, "ПослеВыгрузки", p.afterExportScript);
    base64(writer, "ПослеЗагрузки", p.afterImportScript);
    base64(writer, "СкриптФормированияИмениФайла", p.fileNameScript);
    text(writer, "ШаблонИмениФайла", p.fileNameTemplate);
    // An empty list leaves no container element at all. The reader starts from a new record, so a
    // missing container comes back as an empty list.
    if (!p.protocolParameters.isEmpty()) {
        writer.writeStartElement(QStringLiteral("ПараметрыПротоколов"));
        for (const ProtocolParameter &parameter : p.protocolParameters) {
            // The reader accepts only children named "record" inside the container, and skips
            // anything else.
            writer.writeStartElement(QStringLiteral("record"));
            text(writer, "УУИД", parameter.uuid);
            text(writer, "Тип", parameter.typeUuid);
            text(writer, "Наименование", parameter.name);
            flag(writer, "Обязательный", parameter.required);
            flag(writer, "Список", parameter.isList);
            flag(writer, "ОбъединятьЗначения", parameter.mergeValues);
            flag(writer, "ПриВыгрузке", parameter.onExport);
            flag(writer, "ПриЗагрузке", parameter.onImport);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    if (!p.packageInfoParameters.isEmpty()) {
        writer.writeStartElement(QStringLiteral("ПараметрыPackageinfo"));
        for (const PackageInfoParameter &parameter : p.packageInfoParameters) {
            writer.writeStartElement(QStringLiteral("record"));
            // QString::number writes plain digits with no locale grouping, which is the form
            // toULongLong() expects when the record is read.
            text(writer, "ПорядковыйНомер", QString::number(parameter.serialNumber));
            text(writer, "Тип", parameter.typeUuid);
            text(writer, "УУИД", parameter.uuid);
            text(writer, "Наименование", parameter.name);
            text(writer, "ЗначениеПоУмолчанию", parameter.defaultValue);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return true;
}

// Writes one element per rule straight under the root, with no container and no count, in list
// order. Without rules nothing is written.
bool ExchangeProtocolV2::serializeMigrationEntityRules(QXmlStreamWriter &writer) const
{
    for (const EntityRulePointer &rule : migrationEntityRules) {
        // The list may hold null pointers; they leave no trace in the XML, so a list of three with
        // one null comes back as two rules.
        if (!rule)
            continue;
        writer.writeStartElement(QStringLiteral("ПравилаПреобразованияСущностей"));
        text(writer, "УУИД", rule->uuid);
        text(writer, "Наименование", rule->name);
        flag(writer, "НеДобавлятьВXsd", rule->notAddToXsd);
        text(writer, "ГруппаКлючейПерехода", rule->transitionKeyGroup);
        flag(writer, "ПравилоВыгрузки", rule->isExportRule);
        flag(writer, "СопоставлятьПоУУИД", rule->matchByUuid);
        flag(writer, "ЗамещатьСуществующиеОбъекты", rule->replaceExistingObjects);
        flag(writer, "НеСоздаватьНовыйОбъектЕслиОнНеНайден", rule->doNotCreateIfNotFound);
        flag(writer, "ВыгружатьПоСсылке", rule->exportByReference);
        text(writer, "СущностьБД", rule->dbEntityUuid);
        text(writer, "СущностьВнешняя", rule->externalEntityUuid);
        // The uuid of the protocol is stored in the rule itself. Neither side compares it with
        // protocolInfo.uuid, so a copied or renumbered protocol needs it updated separately.
        text(writer, "ПротоколОбмена", rule->exchangeProtocolUuid);
        base64(writer, "ЗапросНаВыгрузку", rule->exportQuery);
        base64(writer, "ПередЗагрузкойОбъекта", rule->beforeImportObjectScript);
        base64(writer, "ПослеВыгрузкиОбъекта", rule->afterExportObjectScript);
        base64(writer, "ПередВыгрузкойОбъекта", rule->beforeExportObjectScript);
        base64(writer, "ПослеЗагрузкиОбъекта", rule->afterImportObjectScript);
        text(writer, "ИмяТега", rule->tagName);
        writer.writeEndElement();
    }
    return true;
}

// Field rules are written flat, like the entity rules. The link to a parent is the uuid in
// ИдентификаторРодительскойЗаписи and not nesting in the XML, so a reader needs no particular
// order of parents and children.
bool ExchangeProtocolV2::serializeMigrationFieldRules(QXmlStreamWriter &writer) const
{
    for (const FieldRulePointer &rule : migrationFieldRules) {
        if (!rule)
            continue;
        writer.writeStartElement(QStringLiteral("ПравилаПреобразованияПолей"));
        text(writer, "УУИД", rule->uuid);
        text(writer, "ИдентификаторРодительскойЗаписи", rule->parentUuid);
        text(writer, "Наименование", rule->name);
        flag(writer, "ПризнакГруппы", rule->isGroup);
        flag(writer, "ОсуществлятьПоиск", rule->performSearch);
        base64(writer, "ЗапросНаВыгрузку", rule->exportQuery);
        text(writer, "ПолеБД", rule->dbFieldUuid);
        text(writer, "ПолеВнешнейСущности", rule->externalFieldUuid);
        // Conversion rules are referred to by uuid and are not resolved here, so a reference to a
        // rule that is not in the lists is written as it stands.
        text(writer, "ПравилоПреобразования", rule->conversionRuleUuid);
        text(writer, "ПравилоПреобразованияРодительское", rule->parentConversionRuleUuid);
        base64(writer, "ПриВыгрузкеПоля", rule->onExportField);
        base64(writer, "ПриЗагрузкеПоля", rule->onImportField);
        text(writer, "ИмяТега", rule->tagName);
        text(writer, "ИмяПоляСвязи", rule->linkFieldName);
        writer.writeEndElement();
    }
    return true;
}

// Reads the element that serialize() writes and fills the same members.
bool ExchangeProtocolV2::deserialize(const QDomNode &node)
{
    const QDomElement root = node.toElement();
    // A node of another kind is no error: the call returns true and changes nothing, so a caller
    // can offer nodes without checking their tag first.
    if (root.isNull() || root.tagName() != QStringLiteral("ПротоколОбмена_Запись"))
        return true;
    // The && chain stops at the first part that fails, and the later parts are then not read. What
    // the earlier parts stored stays in the members. elementsByTagName() looks at all descendants
    // of the root, in document order, not only at its direct children.
    return deserializeExchangeProtocolInfo(root.elementsByTagName(QStringLiteral("ПротоколыОбмена")))
           && deserializeMigrationEntityRules(root.elementsByTagName(QStringLiteral("ПравилаПреобразованияСущностей")))
           && deserializeMigrationFieldRules(root.elementsByTagName(QStringLiteral("ПравилаПреобразованияПолей")));
}

// With no matching element protocolInfo keeps its old value; with several, the last one wins,
// since the assignment at the end of the loop replaces the whole record.
bool ExchangeProtocolV2::deserializeExchangeProtocolInfo(const QDomNodeList &nodes)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.isNull() || element.tagName() != QStringLiteral("ПротоколыОбмена"))
            continue;
        // Starting from a new record means that a tag missing in the XML gives the default of the
        // type and not a value left from an earlier read, and that parameter lists do not pile up.
        ExchangeProtocolInfo p;
        QStringList refused;
        // Tags may come in any order. A scalar tag that occurs twice keeps its last value, while a
        // second parameter container adds its records to those of the first.
        eachChild(element, [&p, &refused](const QDomElement &child) {
            const QString tag = child.tagName();
            // For an element with children text() joins all nested text. For the two parameter
            // containers this value is therefore meaningless, and their branches work on the child
            // element instead.
            const QString value = child.text();
            if (tag == QStringLiteral("УУИД")) p.uuid = value;
            else if (tag == QStringLiteral("ИнформационнаяСтруктураБД")) p.dbInformationStructureUuid = value;
            else if (tag == QStringLiteral("ИнформационнаяСтруктураВнешняя")) p.externalInformationStructureUuid = value;
            else if (tag == QStringLiteral("Аббревиатура")) p.abbreviation = value;
            else if (tag == QStringLiteral("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки")) p.addConversionRulesToExportFile = flagValue(value);
            else if (tag == QStringLiteral("ПреобразовыватьТекстовыеПоляВBase64")) p.convertTextFieldsToBase64 = flagValue(value);
            else if (tag == QStringLiteral("РасчетХэшКода")) p.calculateHashCode = flagValue(value);
            else if (tag == QStringLiteral("ПризнакГруппы")) p.isGroup = flagValue(value);
            else if (tag == QStringLiteral("ИдентификаторРодительскойЗаписи")) p.parentUuid = value;
            else if (tag == QStringLiteral("Наименование")) p.name = value;
            else if (tag == QStringLiteral("XsdСхема")) p.xsdSchema = fromBase64(child, refused);
            else if (tag == QStringLiteral("Комментарий")) p.comment = value;
            else if (tag == QStringLiteral("ПередВыгрузкой")) p.beforeExportScript = fromBase64(child, refused);
            else if (tag == QStringLiteral("ПередЗагрузкой")) p.beforeImportScript = fromBase64(child, refused);
            else if (tag == QStringLiteral("ПослеВыгрузки")) p.afterExportScript = fromBase64(child, refused);
            else if (tag == QStringLiteral("ПослеЗагрузки")) p.afterImportScript = fromBase64(child, refused);
            else if (tag == QStringLiteral("СкриптФормированияИмениФайла")) p.fileNameScript = fromBase64(child, refused);
            else if (tag == QStringLiteral("ШаблонИмениФайла")) p.fileNameTemplate = value;
            else if (tag == QStringLiteral("ПараметрыПротоколов")) {
                eachChild(child, [&p](const QDomElement &record) {
                    // The return leaves only the lambda for this one child; eachChild() goes on
                    // with the next.
                    if (record.tagName() != QStringLiteral("record"))
                        return;
                    ProtocolParameter parameter;
                    eachChild(record, [&parameter](const QDomElement &field) {
                        const QString t = field.tagName();
                        const QString v = field.text();
                        if (t == QStringLiteral("УУИД")) parameter.uuid = v;
                        else if (t == QStringLiteral("Тип")) parameter.typeUuid = v;
                        else if (t == QStringLiteral("Наименование")) parameter.name = v;
                        else if (t == QStringLiteral("Обязательный")) parameter.required = flagValue(v);
                        else if (t == QStringLiteral("Список")) parameter.isList = flagValue(v);
                        else if (t == QStringLiteral("ОбъединятьЗначения")) parameter.mergeValues = flagValue(v);
                        else if (t == QStringLiteral("ПриВыгрузке")) parameter.onExport = flagValue(v);
                        else if (t == QStringLiteral("ПриЗагрузке")) parameter.onImport = flagValue(v);
                    });
                    // The record is appended even if none of its tags was known, and then holds
                    // defaults only. Neither missing nor duplicate uuids are checked.
                    p.protocolParameters.append(parameter);
                });
            } else if (tag == QStringLiteral("ПараметрыPackageinfo")) {
                eachChild(child, [&p](const QDomElement &record) {
                    if (record.tagName() != QStringLiteral("record"))
                        return;
                    PackageInfoParameter parameter;
                    eachChild(record, [&parameter](const QDomElement &field) {
                        const QString t = field.tagName();
                        const QString v = field.text();
                        // toULongLong() gives 0 for text that is not a number or does not fit:
                        // "12" is read as 12, "abc" as 0, and no error is raised.
                        if (t == QStringLiteral("ПорядковыйНомер")) parameter.serialNumber = v.toULongLong();
                        else if (t == QStringLiteral("Тип")) parameter.typeUuid = v;
                        else if (t == QStringLiteral("УУИД")) parameter.uuid = v;
                        else if (t == QStringLiteral("Наименование")) parameter.name = v;
                        else if (t == QStringLiteral("ЗначениеПоУмолчанию")) parameter.defaultValue = v;
                    });
                    p.packageInfoParameters.append(parameter);
                });
            }
        });
        // Checked after the last child, so that the message lists every refused tag of the
        // element. At this point protocolInfo has not been touched by it.
        if (!refused.isEmpty())
            return exitStatus(false, refusedText(refused));
        protocolInfo = p;
    }
    return true;
}

// Rules are added to those already in the list, unlike protocolInfo, which is replaced. Reading
// into an object that already has rules therefore extends them, without a check for equal uuids.
bool ExchangeProtocolV2::deserializeMigrationEntityRules(const QDomNodeList &nodes)
{
    // Room for old and new rules together: with 2 in the list and 3 nodes, 5 are reserved, so the
    // appends below need no further growth.
    migrationEntityRules.reserve(migrationEntityRules.size() + nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        // The tag is tested again so that the method also holds for a node list that was not
        // selected by tag.
        if (element.isNull() || element.tagName() != QStringLiteral("ПравилаПреобразованияСущностей"))
            continue;
        // A separate object for each element, since the list keeps the pointer; sharing one would
        // make all entries show the last rule.
        EntityRulePointer rule(new MigrationEntityRule);
        QStringList refused;
        eachChild(element, [&rule, &refused](const QDomElement &child) {
            const QString t = child.tagName();
            const QString v = child.text();
            if (t == QStringLiteral("УУИД")) rule->uuid = v;
            else if (t == QStringLiteral("Наименование")) rule->name = v;
            else if (t == QStringLiteral("НеДобавлятьВXsd")) rule->notAddToXsd = flagValue(v);
            else if (t == QStringLiteral("ГруппаКлючейПерехода")) rule->transitionKeyGroup = v;
            else if (t == QStringLiteral("ПравилоВыгрузки")) rule->isExportRule = flagValue(v);
            else if (t == QStringLiteral("СопоставлятьПоУУИД")) rule->matchByUuid = flagValue(v);
            else if (t == QStringLiteral("ЗамещатьСуществующиеОбъекты")) rule->replaceExistingObjects = flagValue(v);
            else if (t == QStringLiteral("НеСоздаватьНовыйОбъектЕслиОнНеНайден")) rule->doNotCreateIfNotFound = flagValue(v);
            else if (t == QStringLiteral("ВыгружатьПоСсылке")) rule->exportByReference = flagValue(v);
            else if (t == QStringLiteral("СущностьБД")) rule->dbEntityUuid = v;
            else if (t == QStringLiteral("СущностьВнешняя")) rule->externalEntityUuid = v;
            else if (t == QStringLiteral("ПротоколОбмена")) rule->exchangeProtocolUuid = v;
            else if (t == QStringLiteral("ЗапросНаВыгрузку")) rule->exportQuery = fromBase64(child, refused);
            else if (t == QStringLiteral("ПередЗагрузкойОбъекта")) rule->beforeImportObjectScript = fromBase64(child, refused);
            else if (t == QStringLiteral("ПослеВыгрузкиОбъекта")) rule->afterExportObjectScript = fromBase64(child, refused);
            else if (t == QStringLiteral("ПередВыгрузкойОбъекта")) rule->beforeExportObjectScript = fromBase64(child, refused);
            else if (t == QStringLiteral("ПослеЗагрузкиОбъекта")) rule->afterImportObjectScript = fromBase64(child, refused);
            else if (t == QStringLiteral("ИмяТега")) rule->tagName = v;
        });
        // One unreadable script ends the whole read. If the second of three rules is refused, the
        // first is already in the list, and the second and third are not.
        if (!refused.isEmpty())
            return exitStatus(false, refusedText(refused));
        migrationEntityRules.append(rule);
    }
    return true;
}

// Works like the entity rule reader: one new rule per element, appended to the existing list in
// document order.
bool ExchangeProtocolV2::deserializeMigrationFieldRules(const QDomNodeList &nodes)
{
    migrationFieldRules.reserve(migrationFieldRules.size() + nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement element = nodes.at(i).toElement();
        if (element.isNull() || element.tagName() != QStringLiteral("ПравилаПреобразованияПолей"))
            continue;
        FieldRulePointer rule(new MigrationFieldRule);
        QStringList refused;
        // Uuid references are taken over as text, so a rule may name a parent or conversion rule
        // that is read later or not at all.
        eachChild(element, [&rule, &refused](const QDomElement &child) {
            const QString t = child.tagName();
            const QString v = child.text();
            if (t == QStringLiteral("УУИД")) rule->uuid = v;
            else if (t == QStringLiteral("ИдентификаторРодительскойЗаписи")) rule->parentUuid = v;
            else if (t == QStringLiteral("Наименование")) rule->name = v;
            else if (t == QStringLiteral("ПризнакГруппы")) rule->isGroup = flagValue(v);
            else if (t == QStringLiteral("ОсуществлятьПоиск")) rule->performSearch = flagValue(v);
            else if (t == QStringLiteral("ЗапросНаВыгрузку")) rule->exportQuery = fromBase64(child, refused);
            else if (t == QStringLiteral("ПолеБД")) rule->dbFieldUuid = v;
            else if (t == QStringLiteral("ПолеВнешнейСущности")) rule->externalFieldUuid = v;
            else if (t == QStringLiteral("ПравилоПреобразования")) rule->conversionRuleUuid = v;
            else if (t == QStringLiteral("ПравилоПреобразованияРодительское")) rule->parentConversionRuleUuid = v;
            else if (t == QStringLiteral("ПриВыгрузкеПоля")) rule->onExportField = fromBase64(child, refused);
            else if (t == QStringLiteral("ПриЗагрузкеПоля")) rule->onImportField = fromBase64(child, refused);
            else if (t == QStringLiteral("ИмяТега")) rule->tagName = v;
            else if (t == QStringLiteral("ИмяПоляСвязи")) rule->linkFieldName = v;
        });
        // A rule with even one refused query or script is left out completely, so a half-read rule
        // cannot enter the list.
        if (!refused.isEmpty())
            return exitStatus(false, refusedText(refused));
        migrationFieldRules.append(rule);
    }
    return true;
}
