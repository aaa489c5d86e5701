// The data variant of the metadata exchange: records of the project's tables
// (dictionaries, functional tables, their table parts) moved between
// databases by uuid under a rule set built from the metabase.
#include "exchangedata1.h"
#include "exchangedata1_p.h"

#include "dbtable.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "translator.h"
#include "userssecret.h"

namespace {

// The field types whose values travel as Base64 of their UTF-8 bytes.
bool isTextType(const QString &type)
{
    // The list is static, so it is built once on the first call. It compares type names exactly: a
    // type missing here is written to the XML as plain text, without the base64 mark.
    static const QStringList textTypes{QStringLiteral("t_text"),         QStringLiteral("t_prim"),
                                       QStringLiteral("t_html"),         QStringLiteral("t_short_name"),
                                       QStringLiteral("t_formatted_text"), QStringLiteral("t_password"),
                                       QStringLiteral("t_abbr"),         QStringLiteral("t_str50"),
                                       QStringLiteral("t_query")};
    return textTypes.contains(type);
}

// Returns what follows the last dot. A name without a dot comes back whole and an empty one comes
// back empty, because split() then still gives one entry and last() has something to return.
QString lastPart(const QString &name)
{
    return name.split(QLatin1Char('.')).last();
}

// The table a rule reads, as a meta query names it ("Справочник.Номенклатура"):
// a table part's rule has its owner in its source ("ФункциональнаяЗадача.
// Заказы.СтрокиЗаказа"), so the table is found by the source's last part.
QString fromOf(const ExchangeData1::RuleExchange &rule)
{
    // Both a missing translator and an unknown alias leave the pointer null, and the rule's source
    // is then used as written. For "ФункциональнаяЗадача.Заказы.СтрокиЗаказа" the lookup is by
    // "СтрокиЗаказа", and the type and alias of the table found make the two-part name.
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(lastPart(rule.source)) : DBTablePointer();
    return table ? QStringLiteral("%1.%2").arg(table->getTypeNameFull(), table->getAlias()) : rule.source;
}

// Builds the follow-up queries of the export. keyField is "Код" to fetch one linked or owning
// record by its id, or "Ссылка" to fetch the table part rows of one owner. The :v placeholder is
// filled by uploadDataRows, whose bind must therefore be valid for these queries.
QString selectOf(const ExchangeData1::RuleExchange &rule, const QString &keyField)
{
    // The three values go into one arg() call, which replaces all the markers at once, so a
    // percent sign inside a field list or a name is not taken for a further marker.
    return QStringLiteral("SELECT %1 FROM %2 AS ttable WHERE ttable.%3 = :v")
        .arg(rule.selectFields.join(QLatin1Char(',')), fromOf(rule), keyField);
}

} // namespace

// ---- the rule set -----------------------------------------------------------------

ExchangeData1::RulesExchange *ExchangeData1::GetRulesExchangeData(const QStringList &tables)
{
    RulesExchange *rules = newRulesExchange(QStringLiteral("data"));
    // Without the helper there is no schema to read, and the caller gets a set with no rules
    // instead of a null pointer.
    if (!objectHelper)
        return rules;
    // Reading the schema makes "s_meta" the helper's current meta schema;
    // the helper's own one is kept.
    const QString current = objectHelper->getCurrentMetaSchema();
    QList<ObjectHelper::MetaBaseChange> changes;
    const ObjectHelper::MetaBaseSchema schema =
        objectHelper->getMetaBaseSchema(QStringLiteral("s_meta"), changes, QVariantMap());
    objectHelper->setCurrentMetaSchema(current);
    for (int d = 0; d < schema.tables.size(); ++d) {
        const ObjectHelper::MetaBaseTable &table = schema.tables.at(d);
        const QString name = QStringLiteral("%1.%2").arg(table.tableTypeAlias, table.alias);
        RuleExchange rule(name, name);
        // Steps of 100 follow the order of the schema's tables: the first table gets 100, the
        // third 300.
        rule.order = 100 * (d + 1);
        // The comparison uses the two-part name, before a table part's key gains its owner. During
        // export this flag decides whether a plain link to a record of this table writes the
        // record whole or only notes its uuid.
        rule.notRequested = !tables.contains(name);
        addIdentity(rule, QStringLiteral("УУИД"), QStringLiteral("t_text"), QStringLiteral("Код"));
        QString key = name;
        for (int i = 0; i < table.fields.size(); ++i) {
            const ObjectHelper::MetaBaseField &field = table.fields.at(i);
            const QString &alias = field.alias;
            // The record's own uuid and code are the preset entries; a
            // complex field (one entry per component) is selected once.
            if (alias == QStringLiteral("УУИД") || alias == QStringLiteral("Код"))
                continue;
            // arg() fills both markers with the alias, so "Цена" gives "ttable.Цена AS Цена". The
            // fixed column alias lets the export find the value again by the property's
            // sourceName.
            const QString select = QStringLiteral("ttable.%1 AS %1").arg(alias);
            if (!rule.selectFields.contains(select))
                rule.selectFields.append(select);
            // A second entry with the same alias also makes the property complex, even if the
            // first was stored as a simple one. Its names and order stay those of the first entry.
            if (rule.properties.contains(alias) || field.complexPart) {
                PropertyRuleExchange &property = rule.properties[alias];
                // operator[] has just created an empty property if there was none, so an empty
                // sourceName marks the first component. Later components skip this block and
                // cannot move the order.
                if (property.sourceName.isEmpty()) {
                    property.sourceName = property.receiverName = alias;
                    property.order = 10 * i + 20;
                }
                property.sourceType = property.receiverType = QStringLiteral("complex");
            } else {
                PropertyRuleExchange property;
                property.sourceName = property.receiverName = alias;
                property.sourceType = property.receiverType = field.typeName;
                // The field at index 0 gets 20 and the one at index 3 gets 50, so every field
                // sorts after the uuid property, which has order 10.
                property.order = 10 * i + 20;
                rule.properties.insert(alias, property);
            }
            // The owner link of a table part: the part's rule is kept under
            // its owner's name, and the owner lists it.
            if (alias == QStringLiteral("Ссылка") && table.tableTypeAlias == QStringLiteral("ТабличнаяЧасть")
                && !field.typeTableAlias.isEmpty()) {
                key = QStringLiteral("%1.%2").arg(field.typeTableAlias, table.alias);
                // Only the source and receiver take the three-part key; rule.name keeps the
                // two-part name. The export keys its registered records by source, so the rows of
                // a part are registered under the owner's path.
                rule.source = rule.receiver = key;
                // operator[] creates an empty rule when the owner's table comes later in the
                // schema. The merge after this loop keeps the list gathered so far when the
                // owner's real rule replaces that empty one.
                rules->rules[field.typeTableAlias].partRules.append(key);
            }
        }
        // An owner's rule made for its parts' list keeps that list.
        if (rules->rules.contains(key))
            rule.partRules = rules->rules.value(key).partRules + rule.partRules;
        // insert() replaces a value already stored under the key, so the part list has to be
        // merged into the rule before this line.
        rules->rules.insert(key, rule);
    }
    return rules;
}

// ---- export -----------------------------------------------------------------------

bool ExchangeData1::UploadData(const QString &query, const QString &ruleName, const RulesExchange &rules,
                               QDomElement &root, QHash<QString, StructUploaded> &uploaded, QString &errorText,
                               bool wholeObjects)
{
    // The invalid QVariant means that nothing is bound, so the query must be complete as given. It
    // also has to return the columns "Код" and "УУИД", from which each row is registered.
    return uploadDataRows(query, QVariant(), ruleName, rules, root, uploaded, errorText, wholeObjects);
}

// Works depth first and calls itself for owners, linked records and table parts, sharing one
// uploaded map and one root. A data element is appended only after its properties are resolved, so
// records it links to normally stand before it in the document, and its table parts after it. A
// false return from a nested call ends the whole chain.
bool ExchangeData1::uploadDataRows(const QString &query, const QVariant &bind, const QString &ruleName,
                                   const RulesExchange &rules, QDomElement &root,
                                   QHash<QString, StructUploaded> &uploaded, QString &errorText, bool wholeObjects)
{
    QueryBindValueList binds;
    if (bind.isValid())
        binds.append(QueryBindValue(QStringLiteral("v"), bind));
    const QueryExecutor::QueryResult result =
        queryExecutor ? queryExecutor->execQuery(query, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(),
                                                 true, false, DBUtils::defaultConnectionName)
                      : QueryExecutor::QueryResult();
    if (!result.result)
        return sendError(QStringLiteral("Ошибка выполнения запроса!"), errorText);
    const QStringList aliases = result.getFieldMetaAliases();
    // value() gives a default rule, with no source and no properties, for a name the set lacks, so
    // ruleName has to be a key of the set.
    const RuleExchange rule = rules.rules.value(ruleName);
    QDomDocument document = root.ownerDocument();
    for (const QVariant &row : result.records) {
        const QString code = result.getRecordValue(QStringLiteral("Код"), row).toString();
        const QString uuid = result.getRecordValue(QStringLiteral("УУИД"), row).toString();
        if (code.isEmpty() || uuid.isEmpty()) {
            const QString message = QStringLiteral("Не найден Код или УУИД для объекта");
            errorText += message;
            emit refreshInfoUpload(message);
        }
        // The key joins the rule's source and the id in the sending database, such as
        // "Справочник.Номенклатура:17". Links are looked up in the same form from the linked
        // rule's source and the link's value, so both sides must build it alike.
        const QString key = QStringLiteral("%1:%2").arg(rule.source, code);
        const auto known = uploaded.constFind(key);
        // A record only registered by a link (status 1) is still written
        // when its own table's query meets it.
        if (known != uploaded.constEnd() && (known->status == 0 || !wholeObjects))
            continue;
        StructUploaded record;
        record.uuid = uuid;
        record.source = rule.source;
        // Only the uuid is wanted here, so the first new row is registered with status 1 and
        // nothing is added to the document. The record itself is left to the query of its own
        // table.
        if (!wholeObjects) {
            record.status = 1;
            uploaded.insert(key, record);
            return true;
        }
        // Registered before its properties: a chain of links back to this
        // record takes its uuid (resolved by the import's second pass)
        // instead of exporting it again.
        uploaded.insert(key, record);
        QDomElement data = document.createElement(QStringLiteral("data"));
        data.setAttribute(QStringLiteral("name"), ruleName);
        // The map is walked in the order of its keys, the field aliases; the order member of the
        // properties plays no part here.
        for (auto p = rule.properties.constBegin(); p != rule.properties.constEnd(); ++p) {
            const PropertyRuleExchange &property = p.value();
            // A column the query did not return gives no property element at all, unlike a NULL,
            // which gets an element of its own.
            if (!aliases.contains(property.sourceName))
                continue;
            const QVariant value = result.getRecordValue(property.sourceName, row);
            // A NULL travels as the value's attribute "null", as in the
            // metadata variant: left out, a value cleared in the source
            // (a price, a parent, a counterpart) stayed in the target.
            if (value.isNull()) {
                QDomElement element = addNode(data, QStringLiteral("property"), QString());
                element.setAttribute(QStringLiteral("name"), p.key());
                addNode(element, QStringLiteral("value"), QString()).setAttribute(QStringLiteral("null"), QStringLiteral("1"));
                continue;
            }
            QString text = value.toString();
            bool textIsNull = false;
            QString linkRule;
            QString typeId;
            const bool complex = property.sourceType == QLatin1String("complex");
            // The owner link of a table part row. The owner's rule is the first two parts of the
            // rule name: "ФункциональнаяЗадача.Заказы.СтрокиЗаказа" leads to
            // "ФункциональнаяЗадача.Заказы", which must be in the set.
            if (property.sourceType == QLatin1String("link") && p.key() == QStringLiteral("Ссылка")) {
                const QStringList parts = ruleName.split(QLatin1Char('.'));
                if (parts.size() < 3)
                    return sendError(QStringLiteral("Не найдено родителя для табличной части \"%1\"!").arg(ruleName),
                                     errorText);
                linkRule = QStringLiteral("%1.%2").arg(parts.at(0), parts.at(1));
                if (!rules.rules.contains(linkRule))
                    return sendError(QStringLiteral("Не найдено правило обмена \"%1\"!").arg(linkRule), errorText);
                const RuleExchange &owner = rules.rules[linkRule];
                const QString ownerKey = QStringLiteral("%1:%2").arg(owner.source, text);
                // Rows reached through their owner find it registered already. A part queried on
                // its own first writes its owner whole, and that owner writes its parts too; the
                // current row is skipped there because its key was registered above.
                if (!uploaded.contains(ownerKey)) {
                    if (!uploadDataRows(selectOf(owner, QStringLiteral("Код")), value, linkRule, rules, root, uploaded,
                                        errorText, true))
                        return false;
                    // The owner's query found no record. The empty entry stops the same query from
                    // being run for every further row of that owner, and the link then travels
                    // with an empty uuid.
                    if (!uploaded.contains(ownerKey))
                        uploaded.insert(ownerKey, StructUploaded());
                }
                text = uploaded.value(ownerKey).uuid;
            } else if (property.sourceType == QLatin1String("link") || complex) {
                // The type is read from the row's value, not from the rule, because a complex
                // field can point to a different table in each row. A type without a linked table
                // ends the export with an error.
                const qulonglong type = result.getRecordType(property.sourceName, row).toULongLong();
                const TypeRecord typeRecord = types.value(type);
                const DBTablePointer table = objectTranslator && typeRecord.linkedTableId
                                                 ? objectTranslator->getDBTable(DBSerial(typeRecord.linkedTableId))
                                                 : DBTablePointer();
                if (!table)
                    return sendError(QStringLiteral("Ошибка получение таблицы типа \"%1\"!").arg(typeRecord.alias),
                                     errorText);
                linkRule = QStringLiteral("%1.%2").arg(table->getTypeNameFull(), table->getAlias());
                if (!rules.rules.contains(linkRule))
                    return sendError(QStringLiteral("Не найдено правило обмена \"%1\"!").arg(linkRule), errorText);
                const RuleExchange &linked = rules.rules[linkRule];
                const QString linkedKey = QStringLiteral("%1:%2").arg(linked.source, text);
                if (!uploaded.contains(linkedKey)) {
                    // A complex link writes its target whole. A plain link does so only if the
                    // target's table was not requested; otherwise the uuid is enough, as the
                    // table's own query writes the record.
                    if (!uploadDataRows(selectOf(linked, QStringLiteral("Код")), value, linkRule, rules, root, uploaded,
                                        errorText, complex ? true : linked.notRequested))
                        return false;
                    // A missing target of a plain link is remembered by an empty entry, so it is
                    // not queried again. A complex link makes no such entry, and the absent key is
                    // what sets textIsNull below.
                    if (!uploaded.contains(linkedKey) && !complex)
                        uploaded.insert(linkedKey, StructUploaded());
                }
                if (complex) {
                    typeId = QString::number(type);
                    textIsNull = !uploaded.contains(linkedKey);
                }
                // The id of the sending database is replaced by the record's uuid here. An entry
                // with status 1 serves as well as a written one, since both hold the uuid.
                text = uploaded.value(linkedKey).uuid;
            } else if (property.sourceName == QStringLiteral("Наименование")) {
                record.name = text;
            }
            QDomElement element = addNode(data, QStringLiteral("property"), QString());
            element.setAttribute(QStringLiteral("name"), p.key());
            if (!linkRule.isEmpty())
                element.setAttribute(QStringLiteral("ruleSync"), linkRule);
            if (!typeId.isEmpty()) {
                element.setAttribute(QStringLiteral("type"), typeId);
                addNode(element, QStringLiteral("value"), textIsNull ? QString() : text);
            } else if (linkRule.isEmpty() && isTextType(property.sourceType)) {
                // Text goes as the Base64 of its UTF-8 bytes, so "A" becomes "QQ==". Markup, line
                // breaks and control characters then pass through the XML unchanged, and the
                // base64 attribute tells the reader to decode.
                QDomElement encoded =
                    addNode(element, QStringLiteral("value"), QString::fromLatin1(text.toUtf8().toBase64()));
                encoded.setAttribute(QStringLiteral("base64"), QStringLiteral("1"));
            } else {
                addNode(element, QStringLiteral("value"), text);
            }
        }
        root.appendChild(data);
        // The second insert replaces the early entry with one that also has the name found among
        // the properties. It leaves status 0 even where a link had set 1, so later queries skip
        // this record.
        uploaded.insert(key, record);
        emit refreshInfoUpload(QStringLiteral("Выгружен объект: %1(id=%2)").arg(rule.source, code));
        // The record's table parts follow it.
        for (const QString &partKey : rule.partRules) {
            // Part rows are fetched by the owner's id through "Ссылка". This runs after the owner
            // is registered, so their owner links resolve to its uuid without another query.
            const RuleExchange part = rules.rules.value(partKey);
            if (!uploadDataRows(selectOf(part, QStringLiteral("Ссылка")), QVariant(code), partKey, rules, root, uploaded,
                                errorText, true))
                return false;
        }
    }
    return true;
}

// ---- import -----------------------------------------------------------------------

qulonglong ExchangeData1::DownloadObjectData(const QVariantMap &values, const RuleExchange &rule,
                                             const QString &uuidField, bool secondPass)
{
    const QString alias = lastPart(rule.receiver);
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(alias, true) : nullptr;
    if (!unit)
        return 0;
    const QString uuid = values.value(uuidField).toString();
    // The unit is narrowed to the record with this uuid, so its item 0, if there is one, is the
    // stored counterpart. Ids differ between databases and are not compared.
    unit->refresh({QStringLiteral("%1.%2 = :uuid").arg(alias, uuidField)},
                  {QueryBindValue(QStringLiteral("uuid"), uuid)}, QStringList(), QStringList(), QStringList(), true);
    const qulonglong existing =
        unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
    if (secondPass && existing == 0)
        return 0;
    QList<FieldInfo> fields;
    // Only fields present in the incoming values are passed on. The uuid is left out here because
    // it is added once after the loop, under its own column name.
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (!values.contains(field.fieldMetaAlias) || field.fieldMetaAlias == uuidField)
            continue;
        // A user's password digest and salt never come with an exchange: a
        // stored user keeps his, a new one has none until the administrator
        // sets a password.
        if (zvdata::isUsersSecret(alias, field.fieldMetaAlias))
            continue;
        // The change is made on a copy, so the unit's own field description keeps its value and
        // type.
        FieldInfo copy = field;
        copy.currentValue = values.value(field.fieldMetaAlias);
        // A complex value needs the type it refers to as well as the id. It is taken from
        // valueType in the rule passed in, so the rule must already hold the type for this
        // record's value.
        if (FieldInfo::isComplexType(field.fieldType.editType))
            copy.currentType = rule.properties.value(field.fieldMetaAlias).valueType;
        fields.append(copy);
    }
    FieldInfo uuidInfo(QStringLiteral("uuid"), uuid);
    uuidInfo.fieldMetaAlias = QStringLiteral("uuid");
    fields.append(uuidInfo);
    if (values.contains(QStringLiteral("СсылкаНаВладельца")))
        fields.append(FieldInfo(QStringLiteral("link"), values.value(QStringLiteral("СсылкаНаВладельца"))));
    const QString purpose = unit->getDataPurpose();
    // A stored record is left untouched when the rule does not overwrite, and the caller then gets
    // 0, the same result as for a failed write.
    if (existing != 0) {
        if (!rule.overwrite)
            return 0;
        return objectDataHelper->updateObject(purpose, existing, fields, false).result == QLatin1String("SUCCESS")
                   ? existing
                   : 0;
    }
    // The id starts at 0 and is handed to the insert call; it is returned only if that call
    // reports "SUCCESS".
    quint64 id = 0;
    return objectDataHelper->insertObjectWithUUID(purpose, id, fields, false).result == QLatin1String("SUCCESS") ? id : 0;
}

// ---- lookups ----------------------------------------------------------------------

QString ExchangeData1::getAliasTypeOnNameObject(const QString &objectName)
{
    // The map is keyed by the bare alias, so "Справочник.Номенклатура" is looked up as
    // "Номенклатура". An unknown name gives an empty string.
    return aliasesObjectInType.value(lastPart(objectName));
}

QString ExchangeData1::getNameObjectOnIdType(qulonglong typeId)
{
    if (!types.contains(typeId) || !objectTranslator)
        return QString();
    const DBTablePointer table = objectTranslator->getDBTable(DBSerial(types.value(typeId).linkedTableId));
    return table ? table->getAlias() : QString();
}

QString ExchangeData1::getTypeAliasOnNameField(const QString &objectName, const QString &fieldAlias)
{
    if (!objectTranslator || objectName.isEmpty())
        return QString();
    const DBTablePointer table = objectTranslator->getDBTable(lastPart(objectName));
    // Each step tests the pointer before it, so an unknown table, an unknown field or a field
    // whose linked table is not found ends in an empty string. Otherwise the result is the linked
    // table's two-part name, the form used for rule names.
    const QSharedPointer<DBTable::DBField> field = table ? table->getFieldOnAlias(fieldAlias) : nullptr;
    const DBTablePointer linked = field ? objectTranslator->getDBTable(DBSerial(field->getIdLinkTable())) : DBTablePointer();
    return linked ? QStringLiteral("%1.%2").arg(linked->getTypeNameFull(), linked->getAlias()) : QString();
}

QString ExchangeData1::getTextQueryForPartObject(const QString &partAlias, const QList<qulonglong> &ownerIds)
{
    // The field list is built once for each part alias and kept in partQueryTemplates; later calls
    // only fill in the ids. A failed lookup stores nothing, so the next call tries again.
    if (!partQueryTemplates.contains(partAlias)) {
        const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(partAlias) : DBTablePointer();
        if (!table)
            return QString();
        // The marker %3 is replaced by itself and so stays in the stored template for the ids.
        // Joining with ",ttable." qualifies every field after the first: fields A and B give
        // "SELECT ttable.A,ttable.B".
        partQueryTemplates.insert(partAlias, QStringLiteral("SELECT ttable.%1 FROM ТабличнаяЧасть.%2 AS ttable WHERE "
                                                            "ttable.Ссылка IN (%3) ORDER BY ttable.Ссылка")
                                                 .arg(table->getListFields().join(QStringLiteral(",ttable.")), partAlias,
                                                      QStringLiteral("%3")));
    }
    QStringList ids;
    for (qulonglong id : ownerIds)
        ids.append(QString::number(id));
    // replace() changes a string in place, so it works on a copy and the stored template keeps its
    // marker. Owner ids 4 and 7 give "IN (4,7)".
    return QString(partQueryTemplates.value(partAlias)).replace(QStringLiteral("%3"), ids.join(QLatin1Char(',')));
}
