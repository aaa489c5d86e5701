/*
 * Builds exchange rules straight from table descriptions rather than from a stored protocol, and
 * answers small lookups on types, fields and classifiers. fillRulesExchange turns options into a
 * set: it either starts one without rules or has getRulesExchangeData make a rule for each
 * suitable table, and then adds the hash settings. The rules themselves come from
 * generateRuleOnNameObject, which branches on the set's type, so the type has to be assigned
 * before it is called. The global translator, query executor and data helper may be null; they are
 * tested before use, and the answer is then empty or lacks what they would have supplied.
 */
#include "exchangedata.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "translator.h"

namespace {

// Keeps the text after the last dot: "Справочник.X" gives "X", and a name without a dot comes back
// whole. Splitting an empty name still yields one empty element, so last() has something to
// return.
QString lastPart(const QString &name)
{
    return name.split(QLatin1Char('.')).last();
}

// Accepts both qualified and bare names, since only the last part reaches the translator. The
// pointer is null without a translator, so callers test it before use.
DBTablePointer tableOf(const QString &name)
{
    return objectTranslator ? objectTranslator->getDBTable(lastPart(name)) : DBTablePointer();
}

// A property for one field of a table, a part or a virtual part.
ExchangeData::PropertyRuleExchange fieldProperty(const QSharedPointer<DBTable::DBField> &field, int number)
{
    ExchangeData::PropertyRuleExchange property;
    // A generated rule maps a field onto itself: name, source and receiver are one alias, and both
    // types are equal.
    property.name = property.source = property.receiver = field->getAlias();
    property.typeSource = property.typeReceiver = field->getTypeAlias();
    const QString base = field->getNameBaseType();
    // Only link and file fields point to another table. The alias stored here is also the key
    // under which a generated data rule is kept, so it can be looked up in the set directly. For
    // other base types ruleSync stays empty.
    if ((base == QLatin1String("link") || base == QLatin1String("file")) && objectTranslator)
        property.ruleSync = objectTranslator->getAliasTableOnId(field->getIdLinkTable());
    // Numbers start at 1 and are spread by ten, so the third kept field gets order 30.
    property.order = 10 * number;
    return property;
}

// The members of a part or virtual part: its table's fields without the
// link to the owner, the ids and the calculated fields.
void addMembers(ExchangeData::PropertyRuleExchange &group, const DBTablePointer &table)
{
    // Unlike the list for a table's own fields in generateRuleOnNameObject, this one also drops
    // "Ссылка", because in a part that field is the link to the owner.
    static const QStringList excluded{QStringLiteral("Ссылка"), QStringLiteral("Код"), QStringLiteral("id"),
                                      QStringLiteral("uuid")};
    int number = 0;
    for (const QSharedPointer<DBTable::DBField> &field : table->getFields()) {
        if (!field || field->isCalcField() || excluded.contains(field->getAlias()))
            continue;
        // The number grows only for fields that are kept, so a skipped field leaves no hole: if
        // the second of three is calculated, the other two get 10 and 20.
        group.properties.insert(field->getAlias(), fieldProperty(field, ++number));
    }
}

// Runs a statement through the native flag of execQuery, with values passed as binds. The columns
// argument must equal the number of columns selected in the text, as with the 3 and 2 used below.
// Callers test the result flag before reading rows.
QueryExecutor::QueryResult native(const QString &text, int columns, const QueryBindValueList &binds)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, columns), true, binds, QueryBindValueList(),
                                    true, false, DBUtils::defaultConnectionName);
}

} // namespace

// Searches by the rule's source, not by its key, and stops at the first exact match in the
// container's order. The two can differ: a "meta" rule for "t" has the key "t" but the source
// "s_meta.t". A null set or an unknown source gives an empty string.
QString getNameRuleOnSource(const ExchangeData::RulesExchange *rules, const QString &tableAlias)
{
    if (!rules)
        return QString();
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it)
        if (it.value() && it.value()->source == tableAlias)
            return it.key();
    return QString();
}

// Makes one rule, stores it in the set under its name and returns the same pointer, so the caller
// must not delete it. Generating the same object again deletes the earlier rule, and pointers to
// that one become invalid. It returns nullptr for a null set, a type other than "data" or "meta",
// and a table or part that cannot be resolved.
ExchangeData::RuleExchange *ExchangeData::generateRuleOnNameObject(const QString &objectName, RulesExchange *rules,
                                                                  bool withVirtualParts)
{
    if (!rules)
        return nullptr;
    if (rules->type == QLatin1String("data")) {
        const DBTablePointer table = tableOf(objectName);
        if (!table)
            return nullptr;
        // Only dictionaries, registers and functions get a rule of their own. Other kinds are
        // turned away here, before anything is allocated or the set is touched.
        const QString kind = table->getTypeNameShort();
        if (kind != QLatin1String("dict") && kind != QLatin1String("register") && kind != QLatin1String("function"))
            return nullptr;
        const QString alias = table->getAlias();
        // The scoped pointer frees the half-built rule on the early returns below. The set is
        // changed only at the end, so a failed attempt leaves an earlier rule for this alias in
        // place.
        QScopedPointer<RuleExchange> rule(new RuleExchange(alias, alias));
        // A non-empty "only" list decides alone, and the "not" list is then ignored. With only =
        // {A}, A is uploaded on link and B is not, even if A is also in the "not" list. With both
        // lists empty every table is uploaded on link.
        rule->uploadOnLink = !rules->objectsUploadOnLinkOnly.isEmpty() ? rules->objectsUploadOnLinkOnly.contains(alias)
                                                                       : !rules->objectsNotUploadOnLink.contains(alias);
        static const QStringList excluded{QStringLiteral("Код"), QStringLiteral("id"), QStringLiteral("uuid")};
        int number = 0;
        for (const QSharedPointer<DBTable::DBField> &field : table->getFields()) {
            if (!field || field->isCalcField() || excluded.contains(field->getAlias()))
                continue;
            rule->properties.insert(field->getAlias(), fieldProperty(field, ++number));
        }
        // Parts go on with the numbering of the fields: after four kept fields (10 to 40) the
        // first part gets 50. One unresolved part gives up the whole rule rather than leaving it
        // out silently.
        for (const QString &part : table->getParts()) {
            const DBTablePointer partTable = tableOf(part);
            if (!partTable)
                return nullptr;
            PropertyRuleExchange group;
            group.name = group.source = group.receiver = part;
            group.isGroup = true;
            group.order = 10 * ++number;
            addMembers(group, partTable);
            rule->properties.insert(part, group);
        }
        if (withVirtualParts) {
            for (const QString &part : table->getVirtualParts()) {
                const DBTablePointer partTable = tableOf(part);
                if (!partTable)
                    return nullptr;
                // A virtual part is joined to its owner through this field. Without one the part
                // is skipped, and since the number has not grown yet, the next part takes its
                // order.
                const QString linkField = table->getFieldLinkVirtualPart(part);
                if (linkField.isEmpty())
                    continue;
                PropertyRuleExchange group;
                group.name = group.source = group.receiver = part;
                // The type marks the group as virtual. checkProtocol looks for this same text when
                // it demands a filled nameFieldlink; ordinary parts leave the type unset.
                group.typeSource = group.typeReceiver = QStringLiteral("ТабличнаяЧастьВирт");
                group.isGroup = true;
                group.nameFieldlink = linkField;
                group.order = 10 * ++number;
                addMembers(group, partTable);
                rule->properties.insert(part, group);
            }
        }
        // The container holds plain pointers, so insert alone would leak the rule it replaces. For
        // a new alias value() gives null, and deleting null does nothing.
        delete rules->rules.value(alias);
        rules->rules.insert(alias, rule.data());
        return rule.take();
    }
    if (rules->type == QLatin1String("meta")) {
        // The schema belongs to source and receiver only: for the object "t" both are "s_meta.t",
        // while the name and the key in the set remain "t".
        const QString source = QStringLiteral("%1.%2").arg(QStringLiteral("s_meta"), objectName);
        RuleExchange *rule = new RuleExchange(objectName, source, source);
        // The exclusion list is compared with the qualified name here, so an entry must read
        // "s_meta.t" to take effect.
        rule->uploadOnLink = !rules->objectsNotUploadOnLink.contains(source);
        const QueryBindValueList binds{QueryBindValue(QStringLiteral("tableName"), objectName),
                                       QueryBindValue(QStringLiteral("schemaName"), QStringLiteral("s_meta"))};
        // Maps a referencing column to the table it refers to. Only the first column pair of a
        // foreign key is joined, so a composite key is represented by its leading column.
        QHash<QString, QString> references;
        const QueryExecutor::QueryResult keys = native(
            QStringLiteral("NATIVE SELECT referenced.relname::text, referencing_column.attname::text, "
                           "referenced_column.attname::text FROM pg_constraint c "
                           "JOIN pg_class referencing ON referencing.oid = c.conrelid "
                           "JOIN pg_namespace n ON n.oid = referencing.relnamespace "
                           "JOIN pg_class referenced ON referenced.oid = c.confrelid "
                           "JOIN pg_attribute referencing_column ON referencing_column.attrelid = c.conrelid "
                           "AND referencing_column.attnum = c.conkey[1] "
                           "JOIN pg_attribute referenced_column ON referenced_column.attrelid = c.confrelid "
                           "AND referenced_column.attnum = c.confkey[1] "
                           "WHERE c.contype = 'f' AND referencing.relname = :tableName AND n.nspname = :schemaName"),
            3, binds);
        // Row columns are read crosswise: column 1, the referencing attribute, becomes the key and
        // column 0, the referenced table, the value. If the read fails the map stays empty and the
        // properties get no linked rule.
        if (keys.result)
            for (const QVariant &row : keys.records)
                references.insert(keys.getRecordValue(1, row).toString(), keys.getRecordValue(0, row).toString());
        const QueryExecutor::QueryResult columns =
            native(QStringLiteral("NATIVE SELECT column_name::text, data_type::text FROM information_schema.columns "
                                  "WHERE table_name::text = :tableName AND table_schema::text = :schemaName AND "
                                  "column_name <> 'id' ORDER BY column_name"),
                   2, binds);
        if (columns.result) {
            // Rows come sorted by column name and without "id", so the orders 10, 20, 30 follow
            // the alphabet and do not depend on the physical column order.
            int number = 0;
            for (const QVariant &row : columns.records) {
                PropertyRuleExchange property;
                property.name = property.source = property.receiver = columns.getRecordValue(0, row).toString();
                property.typeSource = property.typeReceiver = columns.getRecordValue(1, row).toString();
                // A column without a foreign key is missing from the map and gets an empty
                // ruleSync. Otherwise the bare table name matches the key under which a "meta"
                // rule for that table is stored.
                property.ruleSync = references.value(property.name);
                property.order = 10 * ++number;
                rule->properties.insert(property.name, property);
            }
        }
        delete rules->rules.value(objectName);
        rules->rules.insert(objectName, rule);
        return rule;
    }
    return nullptr;
}

// Allocates a set and fills it with a rule for each table the generator accepts, leaving out
// virtual parts. The caller takes ownership. Without a translator the set is still returned, but
// has no rules.
ExchangeData::RulesExchange *ExchangeData::getRulesExchangeData(const QStringList &objectsNotUploadOnLink)
{
    RulesExchange *rules = new RulesExchange(objectsNotUploadOnLink, false);
    if (objectDataHelper) {
        rules->versionMetadata = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияМетаданных")).toString();
        rules->versionPlatform = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияПлатформы")).toString();
    }
    rules->versionRules = QStringLiteral("2.1");
    // Has to precede the loop, because generateRuleOnNameObject picks its branch by this value.
    rules->type = QStringLiteral("data");
    int order = 10;
    const QStringList tables = objectTranslator ? objectTranslator->getDBTables() : QStringList();
    for (const QString &name : tables) {
        RuleExchange *rule = generateRuleOnNameObject(name, rules, false);
        // Tables of other kinds are passed over without using up an order, so the accepted rules
        // are numbered 10, 20, 30 in the translator's order.
        if (!rule)
            continue;
        rule->order = order;
        order += 10;
    }
    return rules;
}

// Returns a set in every case and hands it to the caller. The optional failure code is cleared
// first and changes only if the hash settings could not be read, so a caller must look at it as
// well as at the pointer.
ExchangeData::RulesExchange *ExchangeData::fillRulesExchange(const QMap<QString, QVariant> &options, int *failure)
{
    if (failure)
        *failure = 0;
    const QStringList notOnLink = options.value(QStringLiteral("objectsNotUploadOnLink")).toStringList();
    const QStringList onLinkOnly = options.value(QStringLiteral("objectsUploadOnLinkOnly")).toStringList();
    RulesExchange *rules = nullptr;
    if (options.value(QStringLiteral("autoGenerate")).toBool()) {
        rules = new RulesExchange(notOnLink, true);
        if (objectDataHelper) {
            rules->versionMetadata = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияМетаданных")).toString();
            rules->versionPlatform = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияПлатформы")).toString();
        }
        rules->type = QStringLiteral("data");
        rules->versionRules = options.contains(QStringLiteral("versionRules"))
                                  ? options.value(QStringLiteral("versionRules")).toString()
                                  : QStringLiteral("2.1");
    } else {
        rules = getRulesExchangeData(notOnLink);
    }
    rules->objectsUploadOnLinkOnly = onLinkOnly;
    bool checkHashSum = false;
    if (options.contains(QStringLiteral("checkHashSum"))) {
        ZV_LOG(Log::AppMessages) << "Calculate hash sum";
        checkHashSum = options.value(QStringLiteral("checkHashSum")).toBool();
        if (checkHashSum && objectDataHelper) {
            // Joins two tables in memory: the setting's code leads to a table alias, and the field
            // rows name that code as their owner. With setting 7 for table T and the rows (7, a)
            // and (7, b), the result is T -> [a, b].
            QHash<qulonglong, QString> tableOfSetting;
            QHash<QString, QStringList> fields;
            bool unread = false;
            if (ObjectDataUnit *settings = objectDataHelper->getContentDataUnitOnMetaAlias(
                    QStringLiteral("Справочник.НастройкаКонтрольныхСумм"), true)) {
                settings->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
                const int count = settings->getDataItemsCount();
                for (int i = 0; i < count; ++i) {
                    const qulonglong id = settings->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong();
                    const QString alias = settings->getObjectFieldValue(QStringLiteral("ПсевдонимТаблицы"), i).toString();
                    tableOfSetting.insert(id, alias);
                    // The empty list keeps a table in the result even when no field rows follow
                    // for it.
                    fields.insert(alias, QStringList());
                }
                // The count and the reads of the rows (a failed one leaves
                // the rows empty).
                unread = unread || settings->isCountFailed();
            }
            if (ObjectDataUnit *list = objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("ПереченьПолей"), true)) {
                // Sorting by the ordinal number matters because the fields are appended in row
                // order, which becomes the order of the list.
                list->refresh(QStringList(), QStringList{QStringLiteral("ПереченьПолей.ПорядковыйНомер")}, QStringList(),
                              QStringList(), true);
                const int count = list->getDataItemsCount();
                for (int i = 0; i < count; ++i) {
                    const qulonglong owner = list->getObjectFieldValue(QStringLiteral("Ссылка"), i).toULongLong();
                    // Rows of an unknown owner are left out. Without this test value() would give
                    // an empty alias and operator[] would create an entry for it.
                    if (tableOfSetting.contains(owner))
                        fields[tableOfSetting.value(owner)].append(
                            list->getObjectFieldValue(QStringLiteral("Поле"), i).toString());
                }
                unread = unread || list->isCountFailed();
            }
            rules->hashSumFields = fields;
            // Settings that did not read leave tables without their check:
            // the rows would go out unchecked.
            if (unread) {
                const int code = kodReturn(1, QStringLiteral("Справочник.НастройкаКонтрольныхСумм"));
                if (failure)
                    *failure = code;
            }
        }
    }
    // When the option is absent, the flag keeps the value the set already has.
    if (options.contains(QStringLiteral("calcHash")))
        rules->calcHash = options.value(QStringLiteral("calcHash")).toBool();
    rules->checkHashSum = checkHashSum;
    return rules;
}

// Uses the bare name as the key, so "Справочник.X" and "X" give the same answer.
QString ExchangeData::getAliasTypeOnNameObject(const QString &objectName)
{
    return aliasesObjectInType.value(lastPart(objectName));
}

QString ExchangeData::getNameObjectOnIdType(qulonglong typeId)
{
    // An unknown type id ends here; otherwise value() would supply a default entry and its idlt
    // would be looked up as if it were real.
    if (!types.contains(typeId) || !objectTranslator)
        return QString();
    return objectTranslator->getAliasTableOnId(types.value(typeId).idlt);
}

// The pointer is null when the table is unknown, so callers test it before reading the field.
QSharedPointer<DBTable::DBField> ExchangeData::getDBField(const QString &objectName, const QString &fieldAlias)
{
    const DBTablePointer table = tableOf(objectName);
    return table ? table->getFieldOnAlias(fieldAlias) : QSharedPointer<DBTable::DBField>();
}

QString ExchangeData::getNsiAttributeEntity(const QString &positionCode)
{
    if (!queryExecutor)
        return QString();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT КаталогАтрибутовЕМД.СПК_Типданных.СсылкаНаКлассификатор.ПсевдонимПредставления AS Сущность "
                       "FROM Справочник.КаталогАтрибутовЕМД AS КаталогАтрибутовЕМД WHERE "
                       "КаталогАтрибутовЕМД.КодПозицииКлассификатора = :value"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Сущность")}), false,
        {QueryBindValue(QStringLiteral("value"), positionCode)}, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result)
        return QString();
    // Several catalogue rows may match one position code. Rows with an empty entity are passed
    // over and the first filled one wins; an empty string means that none was found.
    for (const QVariant &row : result.records) {
        const QString entity = result.getRecordValue(QStringLiteral("Сущность"), row).toString();
        if (!entity.isEmpty())
            return entity;
    }
    return QString();
}

// Returns the code of the classifier with this view alias, or 0 if there is none. isPositions is
// reset first, so an answer of 0 always comes with false. It turns true when the classifier's data
// table is "ПозицииКлассификаторов".
qulonglong ExchangeData::checkForClassifier(const QString &viewAlias, bool &isPositions)
{
    isPositions = false;
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(
                                                  QStringLiteral("Справочник.КаталогКлассификаторов"), true)
                                            : nullptr;
    if (!unit)
        return 0;
    // The alias travels as a bound value.
    unit->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.ПсевдонимПредставления = :viewAlias")},
                  {QueryBindValue(QStringLiteral("viewAlias"), viewAlias)}, QStringList(), QStringList(), QStringList(),
                  true);
    if (unit->getDataItemsCount() < 1)
        return 0;
    isPositions = unit->getObjectFieldValue(QStringLiteral("ПсевдонимТаблицыДанных"), 0).toString()
                  == QStringLiteral("ПозицииКлассификаторов");
    return unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
}
