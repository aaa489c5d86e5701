/*
 * Loads stored exchange protocols as rule sets and reports on their consistency.
 * getRulesExchangeOnProtocols reads the protocol record, the entity rules and the field rules in
 * that order, since each field rule is attached to an entity rule already in the set, and finally
 * tests the links between rules. getRulesExchangeOnProtocolAbrv only finds the id for it, and
 * checkProtocol loads a set, lists warnings and discards it. Columns that a database may lack are
 * looked up in the translator's tables first, and only those present are selected.
 * takeTagsOfTheirNamesakes works on a set that already exists and fills its tags from the rules in
 * the database.
 */
#include "exchangedata.h"

#include "dbtable.h"
#include "log.h"
#include "objectdatahelper.h"
#include "queryexecutor.h"
#include "translator.h"

#include <QHash>
#include <QSet>

namespace {

// Runs a translated statement, in contrast to the native ones used for the catalogue tables.
// Callers must test the result flag before they read rows.
QueryExecutor::QueryResult run(const QString &text, const QueryExecutor::QueryParams &params,
                               const QueryBindValueList &binds = QueryBindValueList())
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(text, params, false, binds, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

// The optional columns of a dictionary that the translator's table has,
// in the order asked.
QStringList presentColumns(const QString &table, const QStringList &aliases)
{
    // Callers put the returned names into a SELECT, so a column must be left out if the table does
    // not have it. An unknown table or a missing translator gives an empty list, which reads as
    // "no optional columns".
    QStringList present;
    const DBTablePointer description = objectTranslator ? objectTranslator->getDBTable(table) : DBTablePointer();
    if (!description)
        return present;
    for (const QString &alias : aliases)
        if (!description->getFieldOnAlias(alias).isNull())
            present.append(alias);
    return present;
}

QString projectSetting(const QString &name)
{
    return objectDataHelper ? objectDataHelper->getProjectSetting(name).toString() : QString();
}

} // namespace

// Resolves a field's type by the last part of the object name, so "Справочник.X" is looked up as
// "X". Any step that finds nothing gives an empty string, which leaves the type of a property
// empty without stopping the load.
QString ExchangeData::getTypeAliasOnNameField(const QString &objectName, const QString &fieldAlias)
{
    if (!objectTranslator)
        return QString();
    const DBTablePointer table = objectTranslator->getDBTable(objectName.section(QLatin1Char('.'), -1));
    if (!table)
        return QString();
    const QSharedPointer<DBTable::DBField> field = table->getFieldOnAlias(fieldAlias);
    return field ? field->getTypeAlias() : QString();
}

// Fills the tags of a set that has none, taking them from database rules with the same names. It
// is all or nothing at the start: one tag anywhere in the set, or a failed read, leaves the set as
// it was. Rules of all protocols are read, so one name may bring several tags, and only an
// unambiguous one is used.
void ExchangeData::takeTagsOfTheirNamesakes(RulesExchange *rules)
{
    if (!rules || rules->rules.isEmpty() || !queryExecutor)
        return;
    // This pass only looks. It goes through rules, their properties and the members of groups, and
    // the first tag found ends the whole method, so that tags from the set and from the database
    // are not mixed.
    for (const RuleExchange *rule : qAsConst(rules->rules)) {
        if (!rule)
            continue;
        if (!rule->nameTag.isEmpty())
            return;
        for (const PropertyRuleExchange &property : rule->properties) {
            if (!property.nameTag.isEmpty())
                return;
            for (const PropertyRuleExchange &member : property.properties)
                if (!member.nameTag.isEmpty())
                    return;
        }
    }
    // Both tables need the tag column, because the two statements below name it outright.
    // presentColumns also answers with an empty list when there is no translator, and that ends
    // the work here too.
    if (presentColumns(QStringLiteral("ПравилаПреобразованияСущностей"), {QStringLiteral("ИмяТега")}).isEmpty() ||
        presentColumns(QStringLiteral("ПравилаПреобразованияПолей"), {QStringLiteral("ИмяТега")}).isEmpty())
        return;
    // Key -> the tags the database's rules give it; one alone is taken.
    QHash<QString, QSet<QString>> tags;
    // Joins the three parts with a control character that is not expected in names, so that ("a",
    // "bc") and ("ab", "c") give different keys. An entity rule leaves group and name empty, a
    // top-level property leaves the group empty, and a member of a group fills all three.
    const auto key = [](const QString &rule, const QString &group, const QString &name) {
        return QStringList{rule, group, name}.join(QChar(0x1f));
    };
    const QueryExecutor::QueryResult entities =
        run(QStringLiteral("SELECT ПреобрСущностей.Наименование AS Наименование, ПреобрСущностей.ИмяТега AS ИмяТега FROM "
                           "Справочники.ПравилаПреобразованияСущностей AS ПреобрСущностей"),
            QueryExecutor::QueryParams(5));
    if (!entities.result)
        return;
    for (const QVariant &row : entities.records) {
        const QString name = entities.getRecordValue(QStringLiteral("Наименование"), row).toString();
        // Names that the set does not use are dropped early. Rows are filtered by the key in the
        // set, while tags are later looked up by rule->name, so the two have to agree for a tag to
        // be found.
        if (rules->rules.contains(name))
            tags[key(name, QString(), QString())].insert(entities.getRecordValue(QStringLiteral("ИмяТега"), row).toString());
    }
    const QueryExecutor::QueryResult fields = run(
        QStringLiteral("SELECT ПреобрПолей.Наименование AS Наименование, ПреобрПолей.ИмяТега AS ИмяТега, "
                       "ПреобрПолей.ИдентификаторРодительскойЗаписи.Наименование AS Группа, "
                       "ПреобрПолей.ПравилоПреобразованияРодительское.Наименование AS Правило FROM "
                       "Справочники.ПравилаПреобразованияПолей AS ПреобрПолей"),
        QueryExecutor::QueryParams(5));
    if (!fields.result)
        return;
    for (const QVariant &row : fields.records) {
        const QString rule = fields.getRecordValue(QStringLiteral("Правило"), row).toString();
        // A field rule without a parent record has an empty group name, which gives the same key
        // that tagOf later builds for a top-level property.
        if (rules->rules.contains(rule))
            tags[key(rule, fields.getRecordValue(QStringLiteral("Группа"), row).toString(),
                     fields.getRecordValue(QStringLiteral("Наименование"), row).toString())]
                .insert(fields.getRecordValue(QStringLiteral("ИмяТега"), row).toString());
    }
    // Takes a tag only if the namesakes agree. Two rules that both say "X" collapse to one element
    // and give "X"; "X" and "Y" give nothing. An empty tag counts as a value too, so "X" beside an
    // empty one is also ambiguous. A key that was not met has an empty set and gives an empty
    // string.
    const auto tagOf = [&tags, &key](const QString &rule, const QString &group, const QString &name) {
        const QSet<QString> found = tags.value(key(rule, group, name));
        return found.size() == 1 ? *found.cbegin() : QString();
    };
    int taken = 0;
    // Nothing is written before this point, so both reads have succeeded by now. qAsConst protects
    // only the container from detaching; the rules behind the pointers can still be changed.
    for (RuleExchange *rule : qAsConst(rules->rules)) {
        if (!rule)
            continue;
        rule->nameTag = tagOf(rule->name, QString(), QString());
        // The comparison adds 1 for a filled tag and 0 for an empty one, so the logged total
        // counts tags actually set.
        taken += !rule->nameTag.isEmpty();
        // The loop takes references, so the tags land in the stored properties and not in copies.
        for (PropertyRuleExchange &property : rule->properties) {
            property.nameTag = tagOf(rule->name, QString(), property.name);
            taken += !property.nameTag.isEmpty();
            for (PropertyRuleExchange &member : property.properties) {
                member.nameTag = tagOf(rule->name, property.name, member.name);
                taken += !member.nameTag.isEmpty();
            }
        }
    }
    ZV_LOG(Log::AppMessages) << "The file's rules carry no tags: tags taken from the database's rules:" << taken;
}

// Returns a new set that belongs to the caller, or nullptr if a statement fails or a top-level
// property names a rule that is not in the set. In both cases the message is logged and sent out
// through refreshInfoUpload, and the partly filled set is deleted.
ExchangeData::RulesExchange *ExchangeData::getRulesExchangeOnProtocols(qulonglong idProtocol, const QStringList &)
{
    // 1-4: the protocol record.
    const QStringList protocolColumns = presentColumns(
        QStringLiteral("ПротоколыОбмена"),
        {QStringLiteral("РасчетХэшКода"), QStringLiteral("ЗагрузкаДанных"), QStringLiteral("ВыгрузкаДанных")});
    // Each clause carries its own trailing comma, because the joined text is placed directly
    // before another column of the SELECT. With no optional columns it is empty and the statement
    // remains valid.
    QStringList clauses;
    if (protocolColumns.contains(QStringLiteral("РасчетХэшКода")))
        clauses.append(QStringLiteral("ПротоколыОбмена.РасчетХэшКода AS РасчетХэшКода, "));
    if (protocolColumns.contains(QStringLiteral("ЗагрузкаДанных")))
        clauses.append(QStringLiteral("ПротоколыОбмена.ЗагрузкаДанных as ЗагрузкаДанных,"));
    if (protocolColumns.contains(QStringLiteral("ВыгрузкаДанных")))
        clauses.append(QStringLiteral("ПротоколыОбмена.ВыгрузкаДанных as ВыгрузкаДанных,"));

    RulesExchange *rules = new RulesExchange(false);
    rules->idProtocol = idProtocol;
    rules->versionMetadata = projectSetting(QStringLiteral("ВерсияМетаданных"));
    rules->versionPlatform = projectSetting(QStringLiteral("ВерсияПлатформы"));
    rules->versionRules = QStringLiteral("2.1");
    rules->type = QStringLiteral("data");

    // The multi-argument arg() fills both places in one pass: %1 takes the id, %2 the optional
    // clauses, although %2 stands first in the text. The id is a formatted number, so it needs no
    // quoting.
    const QueryExecutor::QueryResult protocol = run(
        QStringLiteral(
            "SELECT ПротоколыОбмена.Код AS Код, ПротоколыОбмена.Наименование AS Наименование, "
            "ПротоколыОбмена.ИнформационнаяСтруктураБД AS ИнформационнаяСтруктураИсточник, "
            "ПротоколыОбмена.ИнформационнаяСтруктураВнешняя AS ИнформационнаяСтруктураПриемник, "
            "ПротоколыОбмена.ПередВыгрузкой AS ПередВыгрузкой, ПротоколыОбмена.ПослеВыгрузки AS ПослеВыгрузки, "
            "ПротоколыОбмена.ПередЗагрузкой AS ПередЗагрузкой, ПротоколыОбмена.ПослеЗагрузки AS ПослеЗагрузки, "
            "%2ПротоколыОбмена.ДобавлятьПравилаПреобразоыванияВФайлВыгрузки AS "
            "ДобавлятьПравилаПреобразоыванияВФайлВыгрузки,ПротоколыОбмена.ПреобразовыватьТекстовыеПоляВBase64 AS "
            "ПреобразовыватьТекстовыеПоляВBase64 FROM Справочники.ПротоколыОбмена AS ПротоколыОбмена WHERE "
            "ПротоколыОбмена.Код = %1")
            .arg(QString::number(idProtocol), clauses.join(QLatin1Char('\n'))),
        QueryExecutor::QueryParams(5));
    // A statement that fails leaves the set without what it reads: no set
    // is answered (the protocol's check answered "" for it, as for a protocol
    // without fault, and an export wrote a file without its objects).
    auto readFailed = [this, idProtocol, rules](const QString &what) {
        const QString message =
            QStringLiteral("Ошибка чтения %1 протокола обмена (Код %2) из базы данных.").arg(what).arg(idProtocol);
        ZV_LOG(Log::ErrorMessages) << "ExchangeData::" << message;
        emit refreshInfoUpload(message);
        // The set is gone after this call, so nothing may use it afterwards. That is why the
        // lambda is only called in the form "return readFailed(...)".
        delete rules;
        // The null pointer result converts to the method's return type, which lets a caller
        // report, clean up and leave in one statement.
        return nullptr;
    };
    if (!protocol.result)
        return readFailed(QStringLiteral("записи"));
    // A protocol without a record is not a failed read: the set keeps its initial scripts and
    // flags, and loading goes on with the entity rules.
    if (!protocol.isEmpty()) {
        // The names arrive as narrow literals and are decoded as UTF-8, so this source has to stay
        // in that encoding for the Cyrillic column names to match.
        auto value = [&protocol](const char *name) { return protocol.getRecordValue(QString::fromUtf8(name)); };
        rules->addRulesInFile = value("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки").toBool();
        rules->stringToBase64 = value("ПреобразовыватьТекстовыеПоляВBase64").toBool();
        rules->scriptBeforeUnload = value("ПередВыгрузкой").toString();
        rules->scriptAfterUnload = value("ПослеВыгрузки").toString();
        rules->scriptBeforeDownload = value("ПередЗагрузкой").toString();
        rules->scriptAfterDownload = value("ПослеЗагрузки").toString();
        // The test for the column comes first, so a column that was not selected is not asked for.
        // The two scripts below are guarded in the same way.
        rules->calcHash = protocolColumns.contains(QStringLiteral("РасчетХэшКода")) && value("РасчетХэшКода").toBool();
        if (protocolColumns.contains(QStringLiteral("ЗагрузкаДанных")))
            rules->scriptDownloadData = value("ЗагрузкаДанных").toString();
        if (protocolColumns.contains(QStringLiteral("ВыгрузкаДанных")))
            rules->scriptUploadData = value("ВыгрузкаДанных").toString();
    }

    // 5: the entity rules.
    const QStringList entityColumns =
        presentColumns(QStringLiteral("ПравилаПреобразованияСущностей"),
                       {QStringLiteral("ИмяТега"), QStringLiteral("ГруппаКлючейПерехода"),
                        QStringLiteral("ВыгружатьОбъектыВерхнегоУровня")});
    // These flags are used twice, to build the SELECT and to read the rows. Both uses must rest on
    // the same answer, or a column would be read that was not selected.
    const bool hasTag = entityColumns.contains(QStringLiteral("ИмяТега"));
    const bool hasKeyGroup = entityColumns.contains(QStringLiteral("ГруппаКлючейПерехода"));
    const bool hasUpLevel = entityColumns.contains(QStringLiteral("ВыгружатьОбъектыВерхнегоУровня"));
    const QueryExecutor::QueryResult entities = run(
        QStringLiteral(
            "SELECT ПреобрСущностей.Код AS Код, ПреобрСущностей.Наименование AS Наименование, "
            "ПреобрСущностей.СущностьБД.Псевдоним AS СущностьБД, ПреобрСущностей.СущностьВнешняя.Псевдоним AS "
            "СущностьВнешняя, ПреобрСущностей.ПравилоВыгрузки AS ПравилоВыгрузки, ПреобрСущностей.ПередВыгрузкойОбъекта "
            "AS ПередВыгрузкойОбъекта, ПреобрСущностей.ПередЗагрузкойОбъекта AS ПередЗагрузкойОбъекта, "
            "ПреобрСущностей.ПослеВыгрузкиОбъекта AS ПослеВыгрузкиОбъекта, ПреобрСущностей.ПослеЗагрузкиОбъекта AS "
            "ПослеЗагрузкиОбъекта, ПреобрСущностей.ЗапросНаВыгрузку AS ЗапросНаВыгрузку, "
            "ПреобрСущностей.НеСоздаватьНовыйОбъектЕслиОнНеНайден AS "
            "НеСоздаватьНовыйОбъектЕслиОнНеНайден,ПреобрСущностей.ЗамещатьСуществующиеОбъекты AS "
            "ЗамещатьСуществующиеОбъекты,ПреобрСущностей.СопоставлятьПоУУИД AS СопоставлятьПоУУИД,%2%3%4"
            "ПреобрСущностей.ВыгружатьПоСсылке AS ВыгружатьПоСсылке FROM Справочники.ПравилаПреобразованияСущностей "
            "AS ПреобрСущностей WHERE ПреобрСущностей.ПротоколОбмена = %1")
            .arg(QString::number(idProtocol),
                 hasTag ? QStringLiteral("ПреобрСущностей.ИмяТега AS ИмяТега, ") : QString(),
                 hasKeyGroup ? QStringLiteral("ПреобрСущностей.ГруппаКлючейПерехода AS ГруппаКлючейПерехода, ")
                             : QString(),
                 hasUpLevel ? QStringLiteral("ПреобрСущностей.ВыгружатьОбъектыВерхнегоУровня AS "
                                             "ВыгружатьОбъектыВерхнегоУровня, ")
                            : QString()),
        QueryExecutor::QueryParams(5));
    // Collects the codes of the entity rules for the IN list of the field statement, so that all
    // field rules come with one query instead of one per rule.
    QStringList entityCodes;
    if (!entities.result)
        return readFailed(QStringLiteral("правил преобразования сущностей"));
    {
        int number = 0;
        for (const QVariant &row : entities.records) {
            auto value = [&](const char *name) { return entities.getRecordValue(QString::fromUtf8(name), row); };
            // Passing the code through a number guarantees that only digits get into the text of
            // the next statement.
            entityCodes.append(QString::number(value("Код").toULongLong()));
            const QString name = value("Наименование").toString();
            RuleExchange *rule = new RuleExchange(name, value("СущностьБД").toString(), value("СущностьВнешняя").toString());
            rule->syncByUID = value("СопоставлятьПоУУИД").toBool();
            rule->overwrite = value("ЗамещатьСуществующиеОбъекты").toBool();
            rule->notCreateNew = value("НеСоздаватьНовыйОбъектЕслиОнНеНайден").toBool();
            rule->uploadOnLink = value("ВыгружатьПоСсылке").toBool();
            rule->isRuleUpload = value("ПравилоВыгрузки").toBool();
            rule->scriptBeforeUnload = value("ПередВыгрузкойОбъекта").toString();
            rule->scriptBeforeDownload = value("ПередЗагрузкойОбъекта").toString();
            rule->scriptAfterUnload = value("ПослеВыгрузкиОбъекта").toString();
            rule->scriptAfterDownload = value("ПослеЗагрузкиОбъекта").toString();
            rule->queryUpload = value("ЗапросНаВыгрузку").toString();
            // Without the tag column the rule's name serves as its tag. If the column exists its
            // value is taken as it is, even when empty.
            rule->nameTag = hasTag ? value("ИмяТега").toString() : name;
            rule->keyGroupField = hasKeyGroup ? value("ГруппаКлючейПерехода").toString() : QString();
            rule->isUploadUpLevel = hasUpLevel && value("ВыгружатьОбъектыВерхнегоУровня").toBool();
            // The order follows the arrival of the rows: the first rule gets 10, the second 20.
            rule->order = 10 * ++number;
            // Two rules of one protocol may share a name. The later one replaces the earlier,
            // which must be deleted first because the container does not free plain pointers.
            delete rules->rules.value(name);
            rules->rules.insert(name, rule);
        }
    }

    // 6: the field rules of all entity rules at once, groups before their
    // members.
    if (!entityCodes.isEmpty()) {
        const QStringList optional{QStringLiteral("ПриВыгрузкеПоля"), QStringLiteral("ПриЗагрузкеПоля"),
                                   QStringLiteral("ИмяПоляСвязи"),    QStringLiteral("ИмяТега"),
                                   QStringLiteral("Порядок"),         QStringLiteral("ЗапросНаВыгрузку")};
        const QStringList fieldColumns = presentColumns(QStringLiteral("ПравилаПреобразованияПолей"), optional);
        QStringList fieldClauses;
        for (const QString &column : fieldColumns)
            fieldClauses.append(column == QStringLiteral("Порядок") || column == QStringLiteral("ЗапросНаВыгрузку")
                                    ? QStringLiteral("ПреобрПолей.%1 AS %1,").arg(column)
                                    : QStringLiteral("ПреобрПолей.%1 as %1,").arg(column));
        // The sort order is part of the algorithm: within a parent rule the groups come first,
        // because a member is accepted only when its group is already stored. NULLS LAST keeps
        // rows with an unset group flag from being placed before the groups, as PostgreSQL would
        // do for a descending sort. The %3 place occurs twice and both are filled by the one
        // argument.
        const QueryExecutor::QueryResult fields = run(
            QStringLiteral(
                "SELECT ПреобрПолей.Код AS Код, ПреобрПолей.Наименование AS Наименование, "
                "ПреобрПолей.ИдентификаторРодительскойЗаписи AS КодРодителя, "
                "ПреобрПолей.ИдентификаторРодительскойЗаписи.Наименование AS НаименованиеРодителя, "
                "ПреобрПолей.ПравилоПреобразованияРодительское.Наименование AS ПравилоРодительское, "
                "ПреобрПолей.ПравилоПреобразованияРодительское AS ПравилоРодительскоеКод, ПреобрПолей.ПризнакГруппы AS "
                "ПризнакГруппы, ПреобрПолей.ПолеБД.Псевдоним AS ПолеБД, ПреобрПолей.ПолеБД.КлассПоля.УУИД AS "
                "КлассПолеБД, ПреобрПолей.ПолеВнешнейСущности.Псевдоним AS ПолеВнешнейСущности, "
                "ПреобрПолей.ПолеВнешнейСущности.КлассПоля.УУИД AS КлассВнешнейСущности, "
                "ПреобрПолей.ПравилоПреобразования.Наименование AS ПравилоПреобразования, %2ПреобрПолей.ОсуществлятьПоиск "
                "AS ОсуществлятьПоиск FROM Справочники.ПравилаПреобразованияПолей AS ПреобрПолей WHERE "
                "ПреобрПолей.ПравилоПреобразованияРодительское IN (%1) ORDER BY "
                "ПреобрПолей.ПравилоПреобразованияРодительское.Код, ПреобрПолей.ПризнакГруппы %3, "
                "ПреобрПолей.ИдентификаторРодительскойЗаписи.Код %3")
                .arg(entityCodes.join(QLatin1Char(',')), fieldClauses.join(QLatin1Char('\n')),
                     QStringLiteral("DESC NULLS LAST")),
            QueryExecutor::QueryParams(5));
        if (!fields.result)
            return readFailed(QStringLiteral("правил преобразования полей"));
        {
            for (const QVariant &row : fields.records) {
                auto value = [&](const QString &name) { return fields.getRecordValue(name, row); };
                // Fields find their rule by the parent's name, the key of the set, and not by its
                // code. A row whose parent is not in the set is skipped.
                RuleExchange *rule = rules->rules.value(value(QStringLiteral("ПравилоРодительское")).toString());
                if (!rule)
                    continue;
                PropertyRuleExchange property;
                property.name = value(QStringLiteral("Наименование")).toString();
                property.source = value(QStringLiteral("ПолеБД")).toString();
                property.receiver = value(QStringLiteral("ПолеВнешнейСущности")).toString();
                property.ruleSync = value(QStringLiteral("ПравилоПреобразования")).toString();
                property.isGroup = value(QStringLiteral("ПризнакГруппы")).toBool();
                const bool search = value(QStringLiteral("ОсуществлятьПоиск")).toBool();
                // If the table has no order column, every property gets 0. Otherwise the stored
                // number is multiplied by ten, so 3 becomes 30, the same spacing as in generated
                // rules.
                const int order = fieldColumns.contains(QStringLiteral("Порядок"))
                                      ? value(QStringLiteral("Порядок")).toInt()
                                      : 0;
                property.order = 10 * order;
                // Shared by all three kinds of property below. A column that is missing from the
                // table leaves the member of the property at its initial value.
                auto readOptional = [&](PropertyRuleExchange &p) {
                    if (fieldColumns.contains(QStringLiteral("ПриЗагрузкеПоля")))
                        p.scriptAtDownload = value(QStringLiteral("ПриЗагрузкеПоля")).toString();
                    if (fieldColumns.contains(QStringLiteral("ПриВыгрузкеПоля")))
                        p.scriptAtUnload = value(QStringLiteral("ПриВыгрузкеПоля")).toString();
                    if (fieldColumns.contains(QStringLiteral("ИмяТега")))
                        p.nameTag = value(QStringLiteral("ИмяТега")).toString();
                    if (fieldColumns.contains(QStringLiteral("ИмяПоляСвязи")))
                        p.nameFieldlink = value(QStringLiteral("ИмяПоляСвязи")).toString();
                };
                const QString classSource = value(QStringLiteral("КлассПолеБД")).toString();
                // A row falls into one of three cases: a group, a member of a group (its parent
                // code is not 0), or a plain property of the rule. The group flag is tested first,
                // so a group goes to the top level even if it has a parent itself. A group takes
                // its types from the class of the field, not from a table description.
                if (property.isGroup) {
                    property.typeSource = classSource;
                    property.typeReceiver = value(QStringLiteral("КлассВнешнейСущности")).toString();
                    readOptional(property);
                    if (fieldColumns.contains(QStringLiteral("ЗапросНаВыгрузку")))
                        property.queryUnload = value(QStringLiteral("ЗапросНаВыгрузку")).toString();
                    // Stores the group while it has no members yet. Inserting it after its members
                    // would replace the entry and lose them.
                    rule->properties.insert(property.name, property);
                } else if (value(QStringLiteral("КодРодителя")).toULongLong() != 0) {
                    const QString groupName = value(QStringLiteral("НаименованиеРодителя")).toString();
                    // The test is needed because operator[] below would otherwise create an empty
                    // group under that name. Members whose group was not loaded are left out.
                    if (!rule->properties.contains(groupName))
                        continue;
                    // Has to be a reference, so that the member is added to the group stored in
                    // the rule. The types are resolved against the group's own source and
                    // receiver, as the fields of a member belong to the part's table and not to
                    // the rule's entity.
                    PropertyRuleExchange &group = rule->properties[groupName];
                    property.typeSource = getTypeAliasOnNameField(group.source, property.source);
                    property.typeReceiver = getTypeAliasOnNameField(group.receiver, property.receiver);
                    readOptional(property);
                    group.properties.insert(property.name, property);
                } else {
                    // An attribute keeps its class as the type on both sides. Other plain fields
                    // get the type alias found in the tables of the rule's source and receiver,
                    // which is empty if the table or field is unknown.
                    if (classSource == QStringLiteral("Атрибут")) {
                        property.typeSource = classSource;
                        property.typeReceiver = value(QStringLiteral("КлассВнешнейСущности")).toString();
                    } else {
                        property.typeSource = getTypeAliasOnNameField(rule->source, property.source);
                        property.typeReceiver = getTypeAliasOnNameField(rule->receiver, property.receiver);
                    }
                    // The search flag is passed on only for plain properties. For groups and
                    // members it is read but not stored, which agrees with checkProtocol, where
                    // groups do not count as search fields.
                    property.isSync = search;
                    readOptional(property);
                    rule->properties.insert(property.name, property);
                }
            }
        }
    }

    // 7: every link of a top-level property must name a rule of the set.
    for (const RuleExchange *rule : qAsConst(rules->rules)) {
        if (!rule)
            continue;
        for (const PropertyRuleExchange &property : rule->properties) {
            // An empty ruleSync means the property has no linked rule and is fine. If the set
            // holds only rule A and a property names B, the load ends here at the first such
            // property; members of groups are not examined.
            if (property.ruleSync.isEmpty() || rules->rules.value(property.ruleSync))
                continue;
            // The text is built before the set is deleted, because the property it quotes belongs
            // to that set. The loops are left at once for the same reason.
            const QString message =
                QStringLiteral("Ошибка формирования ПКО. Не найдено правило конвертации <%1>!").arg(property.ruleSync);
            ZV_LOG(Log::ErrorMessages) << "ExchangeData::" << message;
            emit refreshInfoUpload(message);
            delete rules;
            return nullptr;
        }
    }
    return rules;
}

// Finds the protocol's code by its abbreviation, passed as a bound value, and loads it as usual. A
// failed statement, no match and a code of 0 all give nullptr. Otherwise the set belongs to the
// caller.
ExchangeData::RulesExchange *ExchangeData::getRulesExchangeOnProtocolAbrv(const QString &abbreviation)
{
    const QueryExecutor::QueryResult result =
        run(QStringLiteral("SELECT ПротоколыОбмена.Код AS Код FROM Справочники.ПротоколыОбмена AS ПротоколыОбмена WHERE "
                           "ПротоколыОбмена.Аббревиатура = :abbreviation"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}),
            {QueryBindValue(QStringLiteral("abbreviation"), abbreviation)});
    if (!result.result || result.isEmpty())
        return nullptr;
    const qulonglong id = result.getRecordValue(QStringLiteral("Код")).toULongLong();
    return id == 0 ? nullptr : getRulesExchangeOnProtocols(id);
}

// Returns the warnings as text, one per line, or an empty string if there are none. A set that
// cannot be built gives a single error line instead, and its cause has already been sent out by
// the loader. Warnings do not stop the check, so one call covers all rules.
QString ExchangeData::checkProtocol(qulonglong protocolId)
{
    // The loader hands over ownership, and the scoped pointer frees the set on both ways out.
    QScopedPointer<RulesExchange> rules(getRulesExchangeOnProtocols(protocolId));
    if (!rules)
        return QStringLiteral("Ошибка формирования ПКО протокола %1").arg(protocolId);
    QStringList lines;
    auto tableOf = [](const QString &entity) {
        return objectTranslator ? objectTranslator->getDBTable(entity.section(QLatin1Char('.'), -1)) : DBTablePointer();
    };
    // Expects a table that is not null, so it is called only inside the tests of source and
    // receiver. The alias must match exactly; otherwise the pointer returned is null.
    auto fieldOf = [](const DBTablePointer &table, const QString &alias) {
        for (const QSharedPointer<DBTable::DBField> &field : table->getFields())
            if (field && field->getAlias() == alias)
                return field;
        return QSharedPointer<DBTable::DBField>();
    };
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it) {
        const RuleExchange *rule = it.value();
        if (!rule)
            continue;
        // Either side may be unknown to the translator, for instance an external entity. The field
        // checks for that side are then skipped, while the other side is still checked.
        const DBTablePointer source = tableOf(rule->source);
        const DBTablePointer receiver = tableOf(rule->receiver);
        bool hasSearchField = false;
        // Link and rule must go together. A link field with an empty ruleSync gives the first
        // warning, a non-link field with ruleSync "B" the second, and the other two combinations
        // give none. It runs once for the source and once for the receiver, so the same line can
        // appear twice for one property. A missing field is passed over, as the caller reports it.
        auto checkReference = [&](const QSharedPointer<DBTable::DBField> &field, const PropertyRuleExchange &property) {
            if (!field)
                return;
            const bool link = field->getNameBaseType() == QLatin1String("link");
            if (link && property.ruleSync.isEmpty())
                lines.append(QStringLiteral("Внимание: в ПП %1 для ссылочного поля %2 не найдено ПП.").arg(rule->name,
                                                                                                         property.name));
            else if (!link && !property.ruleSync.isEmpty())
                lines.append(QStringLiteral("Внимание: в ПП %1 для НЕ ссылочного поля %2 задано ПП - %3.")
                                 .arg(rule->name, property.name, property.ruleSync));
        };
        for (const PropertyRuleExchange &property : rule->properties) {
            if (property.isGroup) {
                // Two spellings mark a virtual part, the Russian one being what
                // generateRuleOnNameObject writes. Such a group cannot be joined to its owner
                // without a link field, hence the warning.
                if ((property.typeSource == QStringLiteral("ТабличнаяЧастьВирт")
                     || property.typeSource == QLatin1String("part_table_virt"))
                    && property.nameFieldlink.isEmpty())
                    lines.append(QStringLiteral("Внимание: в ПП %1 для группы %2 не заполнено поле связи")
                                     .arg(rule->name, property.name));
                // Leaves out the checks below, since the source and receiver of a group name a
                // part and not a field of the entity's table. The members of the group are not
                // examined either.
                continue;
            }
            // Once a search field has been seen the flag stays true for the rest of the rule.
            hasSearchField = hasSearchField || property.isSync;
            if (source) {
                if (!source->getListFields().contains(property.source))
                    lines.append(QStringLiteral("Внимание: в ПП %1 для поля %2 не найдено поле-источник в БД")
                                     .arg(rule->name, property.name));
                checkReference(fieldOf(source, property.source), property);
            }
            if (receiver) {
                if (!receiver->getListFields().contains(property.receiver))
                    lines.append(QStringLiteral("Внимание: в ПП %1 для поля %2 не найдено поле-приемник в БД")
                                     .arg(rule->name, property.name));
                checkReference(fieldOf(receiver, property.receiver), property);
            }
        }
        // Decided only after all properties have been passed. A rule without properties, or with
        // groups alone, gets this warning as well.
        if (!hasSearchField)
            lines.append(QStringLiteral("Внимание: в ПП %1 не задано ни одного поля поиска!").arg(rule->name));
    }
    return lines.join(QLatin1Char('\n'));
}
