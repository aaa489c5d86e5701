/*
 * Loads one exchange protocol from the dictionaries by record id into memory, where references to
 * other records are kept as uuids instead of ids. loadProtocol queries the protocol, its
 * parameters and its package information, and on request goes on to both information structures
 * and the conversion rules. loadEntityExchangeRules collects the ids of the rules it reads and
 * hands them to loadFieldExchangeRules, which fetches the field rules for that whole set in one
 * query. Optional columns are looked up first, so that the query text names them only when
 * present. The static objectsHash links the uuid of a loaded protocol to its id.
 */
#include "exchangeprotocolv2.h"

#include "infostructcommon.h"

using namespace zvinfostruct;

// Two-level registry: dictionary name, then uuid key, then the record id as a QVariant. Being
// static, it outlives a single protocol object, and writeToDatabase can copy and restore it as a
// whole. The ids belong to one database: a uuid that maps to 12 here may map to 40 in another.
QHash<QString, QHash<QString, QVariant>> ExchangeProtocolV2::objectsHash;

// Stores the outcome and hands ok back, so that a failing step can record its text and leave its
// method in one return statement. Each call overwrites both fields, so just the latest outcome is
// kept. writeToDatabase picks the text up through getLastErrorText.
bool ExchangeProtocolV2::exitStatus(bool ok, const QString &text)
{
    hasError = !ok;
    lastErrorText = text;
    return ok;
}

// An unknown id and a failed query both give false. A protocol without parameters or package rows
// is valid: those two queries are checked for success but not for rows, and the lists then stay
// empty.
bool ExchangeProtocolV2::loadProtocol(quint64 id, bool withRules)
{
    // The reset comes before the first query. It keeps the parameter lists from growing when the
    // same object loads a second protocol, and it means that an id that is not found leaves an
    // empty record rather than the previous protocol.
    protocolInfo = ExchangeProtocolInfo();
    // A SELECT that names a missing column fails as a whole, so the columns that may be absent are
    // checked beforehand. The flags taken from these two sets decide which of them go into the
    // query texts.
    const QSet<QString> present = presentFields(
        QStringLiteral("ПротоколыОбмена"),
        {QStringLiteral("СкриптФормированияИмениФайла"), QStringLiteral("ШаблонИмениФайла"),
         QStringLiteral("ИдентификаторРодительскойЗаписи"), QStringLiteral("Аббревиатура"), QStringLiteral("Архивный"),
         QStringLiteral("РасчетХэшКода")});
    const QSet<QString> parameterFields =
        presentFields(QStringLiteral("ПараметрыПротоколов"),
                      {QStringLiteral("ОбъединятьЗначения"), QStringLiteral("ПриВыгрузке"), QStringLiteral("ПриЗагрузке")});
    const bool scriptPresent = present.contains(QStringLiteral("СкриптФормированияИмениФайла"));
    const bool templatePresent = present.contains(QStringLiteral("ШаблонИмениФайла"));
    const bool parentPresent = present.contains(QStringLiteral("ИдентификаторРодительскойЗаписи"));
    const bool abbreviationPresent = present.contains(QStringLiteral("Аббревиатура"));
    const bool archivePresent = present.contains(QStringLiteral("Архивный"));
    const bool hashPresent = present.contains(QStringLiteral("РасчетХэшКода"));
    const bool mergePresent = parameterFields.contains(QStringLiteral("ОбъединятьЗначения"));
    const bool onExportPresent = parameterFields.contains(QStringLiteral("ПриВыгрузке"));
    const bool onImportPresent = parameterFields.contains(QStringLiteral("ПриЗагрузке"));

    // The markers are filled by number, not by their place in the text: %3 is the id, %1 and %2
    // are the file name columns, %4 the archive column, %5 the hash column, %6 and %7 the parent
    // and group columns, %8 the abbreviation. An absent column becomes an empty string. Each
    // fragment brings its own trailing comma and a fixed column without one closes the list, so
    // the text stays valid for any mix of flags. This form of arg takes strings, hence
    // QString::number for the id.
    const QString text =
        QStringLiteral(
            "SELECT ПротоколыОбмена.Код AS Код, ПротоколыОбмена.УУИД AS УУИД, ПротоколыОбмена.XsdСхема AS XsdСхема, %4 "
            "ПротоколыОбмена.ДобавлятьПравилаПреобразоыванияВФайлВыгрузки AS "
            "ДобавлятьПравилаПреобразоыванияВФайлВыгрузки, ПротоколыОбмена.ИнформационнаяСтруктураБД.УУИД AS "
            "ИнформационнаяСтруктураБДУУИД, ПротоколыОбмена.ИнформационнаяСтруктураВнешняя.УУИД AS "
            "ИнформационнаяСтруктураВнешняяУУИД, ПротоколыОбмена.ИнформационнаяСтруктураБД AS "
            "ИнформационнаяСтруктураБД, ПротоколыОбмена.ИнформационнаяСтруктураВнешняя AS "
            "ИнформационнаяСтруктураВнешняя, ПротоколыОбмена.Комментарий AS Комментарий, ПротоколыОбмена.Наименование "
            "AS Наименование, ПротоколыОбмена.ПередВыгрузкой AS ПередВыгрузкой, ПротоколыОбмена.ПередЗагрузкой AS "
            "ПередЗагрузкой, ПротоколыОбмена.ПослеВыгрузки AS ПослеВыгрузки, ПротоколыОбмена.ПослеЗагрузки AS "
            "ПослеЗагрузки, %1 %2 %5 %6 %7 %8 ПротоколыОбмена.ПреобразовыватьТекстовыеПоляВBase64 AS "
            "ПреобразовыватьТекстовыеПоляВBase64 FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена WHERE "
            "ПротоколыОбмена.Код = %3")
            .arg(scriptPresent ? QStringLiteral("ПротоколыОбмена.СкриптФормированияИмениФайла AS СкриптФормированияИмениФайла,\n")
                               : QString(),
                 templatePresent ? QStringLiteral("ПротоколыОбмена.ШаблонИмениФайла AS ШаблонИмениФайла,\n") : QString(),
                 QString::number(id),
                 archivePresent ? QStringLiteral("ПротоколыОбмена.Архивный AS Архивный,\n") : QString(),
                 hashPresent ? QStringLiteral("ПротоколыОбмена.РасчетХэшКода AS РасчетХэшКода,\n") : QString(),
                 parentPresent ? QStringLiteral("ПротоколыОбмена.ИдентификаторРодительскойЗаписи.УУИД AS "
                                                "ИдентификаторРодительскойЗаписи, ")
                               : QString(),
                 parentPresent ? QStringLiteral("ПротоколыОбмена.ПризнакГруппы AS ПризнакГруппы, ") : QString(),
                 abbreviationPresent ? QStringLiteral("ПротоколыОбмена.Аббревиатура AS Аббревиатура, ") : QString());
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(5));
    if (!result.result || result.isEmpty())
        return false;
    // Refers to result by reference, so it must not be used after result is gone. The names are
    // UTF-8 literals and need fromUtf8 to become the Cyrillic column names.
    auto value = [&result](const char *name) { return result.getRecordValue(QString::fromUtf8(name)); };
    protocolInfo.uuid = value("УУИД").toString();
    const quint64 protocolId = value("Код").toULongLong();
    // Registered as soon as the record is read, before the parameter queries. If one of those
    // fails, the method returns false but this entry stays, and it is still correct because the
    // record does exist.
    objectsHash[QStringLiteral("ПротоколыОбмена")][uuidKey(protocolInfo.uuid)] = QVariant::fromValue(protocolId);
    protocolInfo.xsdSchema = value("XsdСхема").toString();
    protocolInfo.addConversionRulesToExportFile = value("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки").toBool();
    protocolInfo.dbInformationStructureUuid = value("ИнформационнаяСтруктураБДУУИД").toString();
    protocolInfo.externalInformationStructureUuid = value("ИнформационнаяСтруктураВнешняяУУИД").toString();
    // Gets the same lambda plus the flags of three optional columns, because a column left out of
    // the SELECT has no value in the result.
    readProtocolTexts(protocolInfo, value, scriptPresent, templatePresent, hashPresent);
    if (abbreviationPresent)
        protocolInfo.abbreviation = value("Аббревиатура").toString();
    // One flag governs two columns: ПризнакГруппы is selected under parentPresent as well, so both
    // are read or both keep their defaults, an empty uuid and false.
    if (parentPresent) {
        protocolInfo.parentUuid = value("ИдентификаторРодительскойЗаписи").toString();
        protocolInfo.isGroup = value("ПризнакГруппы").toBool();
    }
    protocolInfo.convertTextFieldsToBase64 = value("ПреобразовыватьТекстовыеПоляВBase64").toBool();

    // The same scheme of optional fragments with trailing commas: %1 is the protocol id, %2 the
    // merge column, %3 the import column and %4 the export column. Rows belong to a protocol
    // through Ссылка, which holds its record id.
    const QString parametersText =
        QStringLiteral("SELECT ПараметрыПротоколов.Код AS Код, ПараметрыПротоколов.УУИД AS УУИД, "
                       "ПараметрыПротоколов.Наименование AS Наименование, ПараметрыПротоколов.Обязательный AS "
                       "Обязательный, ПараметрыПротоколов.Список AS Список, %2 %3 %4 ПараметрыПротоколов.Тип.УУИД AS Тип "
                       "FROM Справочник.ПараметрыПротоколов AS ПараметрыПротоколов WHERE ПараметрыПротоколов.Ссылка = %1")
            .arg(QString::number(id),
                 mergePresent ? QStringLiteral("ПараметрыПротоколов.ОбъединятьЗначения AS ОбъединятьЗначения, ") : QString(),
                 onImportPresent ? QStringLiteral("ПараметрыПротоколов.ПриЗагрузке AS ПриЗагрузке, ") : QString(),
                 onExportPresent ? QStringLiteral("ПараметрыПротоколов.ПриВыгрузке AS ПриВыгрузке, ") : QString());
    const QueryExecutor::QueryResult parameters = runQuery(parametersText, QueryExecutor::QueryParams(5));
    if (!parameters.result)
        return false;
    for (const QVariant &row : parameters.records) {
        ProtocolParameter parameter;
        parameter.uuid = parameters.getRecordValue(QStringLiteral("УУИД"), row).toString();
        parameter.name = parameters.getRecordValue(QStringLiteral("Наименование"), row).toString();
        parameter.required = parameters.getRecordValue(QStringLiteral("Обязательный"), row).toBool();
        parameter.isList = parameters.getRecordValue(QStringLiteral("Список"), row).toBool();
        // The flag is tested first, so the value is not asked for when the column was left out of
        // the query; mergeValues is then false.
        parameter.mergeValues =
            mergePresent && parameters.getRecordValue(QStringLiteral("ОбъединятьЗначения"), row).toBool();
        if (onImportPresent) {
            parameter.onImport = parameters.getRecordValue(QStringLiteral("ПриЗагрузке"), row).toBool();
            parameter.onExport = parameters.getRecordValue(QStringLiteral("ПриВыгрузке"), row).toBool();
        }
        // The type is kept as a uuid, not an id, so the record can be carried to another database.
        // updateExchangeProtocolInfo turns it into an id there through getBaseType.
        parameter.typeUuid = parameters.getRecordValue(QStringLiteral("Тип"), row).toString();
        protocolInfo.protocolParameters.append(parameter);
    }

    // Lists the result columns in the same order as the SELECT below. A column added to one has to
    // be added to the other at the same position.
    const QStringList packageNames{QStringLiteral("Код"),             QStringLiteral("Наименование"),
                                   QStringLiteral("УУИД"),            QStringLiteral("ПорядковыйНомер"),
                                   QStringLiteral("ЗначениеПоУмолчанию"), QStringLiteral("Тип")};
    const QueryExecutor::QueryResult package = runQuery(
        QStringLiteral("SELECT ПараметрыPackageinfo.Код AS Код, ПараметрыPackageinfo.Наименование AS Наименование, "
                       "ПараметрыPackageinfo.УУИД AS УУИД, ПараметрыPackageinfo.ПорядковыйНомер AS ПорядковыйНомер, "
                       "ПараметрыPackageinfo.ЗначениеПоУмолчанию AS ЗначениеПоУмолчанию, ПараметрыPackageinfo.Тип.УУИД "
                       "AS Тип FROM Справочник.ПараметрыPackageinfo AS ПараметрыPackageinfo WHERE "
                       "ПараметрыPackageinfo.Ссылка = %1")
            .arg(id),
        QueryExecutor::QueryParams(3, packageNames));
    if (!package.result)
        return false;
    for (const QVariant &row : package.records) {
        PackageInfoParameter parameter;
        parameter.name = package.getRecordValue(QStringLiteral("Наименование"), row).toString();
        parameter.uuid = package.getRecordValue(QStringLiteral("УУИД"), row).toString();
        parameter.defaultValue = package.getRecordValue(QStringLiteral("ЗначениеПоУмолчанию"), row).toString();
        // toULongLong gives 0 for a null or non-numeric value, which is also the default of
        // serialNumber.
        parameter.serialNumber = package.getRecordValue(QStringLiteral("ПорядковыйНомер"), row).toULongLong();
        parameter.typeUuid = package.getRecordValue(QStringLiteral("Тип"), row).toString();
        protocolInfo.packageInfoParameters.append(parameter);
    }

    // Needs the two structure uuids read above, so it cannot move before the main query. The
    // pointers are replaced by the newly loaded structures, whereas the rules are appended:
    // loading a protocol with 10 entity rules twice into one object leaves 20 entries in the list.
    if (withRules) {
        dbInformationStructure = InformationStructureV2::get(protocolInfo.dbInformationStructureUuid, true);
        externalInformationStructure = InformationStructureV2::get(protocolInfo.externalInformationStructureUuid, true);
        loadEntityExchangeRules(id);
    }
    return true;
}

// Reads the entity rules that belong to one protocol and then their field rules. Links to entities
// and to the protocol are selected as uuids, while the rule's own id is used only to find its
// field rules and is not kept in the rule.
bool ExchangeProtocolV2::loadEntityExchangeRules(quint64 protocolId)
{
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral(
            "SELECT ПравилаПреобразованияСущностей.Код AS Код, ПравилаПреобразованияСущностей.УУИД AS УУИД, "
            "ПравилаПреобразованияСущностей.Наименование AS Наименование, ПравилаПреобразованияСущностей.НеДобавлятьВXsd "
            "AS НеДобавлятьВXsd, ПравилаПреобразованияСущностей.ГруппаКлючейПерехода AS ГруппаКлючейПерехода, "
            "ПравилаПреобразованияСущностей.ПравилоВыгрузки AS ПравилоВыгрузки, "
            "ПравилаПреобразованияСущностей.СопоставлятьПоУУИД AS СопоставлятьПоУУИД, "
            "ПравилаПреобразованияСущностей.ЗамещатьСуществующиеОбъекты AS ЗамещатьСуществующиеОбъекты, "
            "ПравилаПреобразованияСущностей.НеСоздаватьНовыйОбъектЕслиОнНеНайден AS "
            "НеСоздаватьНовыйОбъектЕслиОнНеНайден, ПравилаПреобразованияСущностей.ВыгружатьПоСсылке AS "
            "ВыгружатьПоСсылке, ПравилаПреобразованияСущностей.СущностьБД.УУИД AS СущностьБД, "
            "ПравилаПреобразованияСущностей.СущностьВнешняя.УУИД AS СущностьВнешняя, "
            "ПравилаПреобразованияСущностей.ПротоколОбмена.УУИД AS ПротоколОбмена, "
            "ПравилаПреобразованияСущностей.ЗапросНаВыгрузку AS ЗапросНаВыгрузку, "
            "ПравилаПреобразованияСущностей.ПередЗагрузкойОбъекта AS ПередЗагрузкойОбъекта, "
            "ПравилаПреобразованияСущностей.ПослеВыгрузкиОбъекта AS ПослеВыгрузкиОбъекта, "
            "ПравилаПреобразованияСущностей.ПередВыгрузкойОбъекта AS ПередВыгрузкойОбъекта, "
            "ПравилаПреобразованияСущностей.ПослеЗагрузкиОбъекта AS ПослеЗагрузкиОбъекта, "
            "ПравилаПреобразованияСущностей.ИмяТега AS ИмяТега FROM Справочник.ПравилаПреобразованияСущностей AS "
            "ПравилаПреобразованияСущностей WHERE ПравилаПреобразованияСущностей.ПротоколОбмена = %1")
            .arg(protocolId),
        QueryExecutor::QueryParams(5));
    if (!result.result)
        return false;
    // A protocol without entity rules is a normal case and counts as success. Field rules are
    // found through their entity rule, so there is nothing further to load.
    if (result.isEmpty())
        return true;
    // The room is counted on top of the rules already held, because rows are appended to them.
    migrationEntityRules.reserve(migrationEntityRules.size() + result.size());
    QSet<quint64> ruleIds;
    for (const QVariant &row : result.records) {
        // Both lambdas capture the current row by reference, so they are created anew for each row
        // and must not be kept beyond the loop body.
        auto text = [&](const char *name) { return result.getRecordValue(QString::fromUtf8(name), row).toString(); };
        auto flag = [&](const char *name) { return result.getRecordValue(QString::fromUtf8(name), row).toBool(); };
        EntityRulePointer rule(new MigrationEntityRule);
        rule->uuid = text("УУИД");
        rule->name = text("Наименование");
        rule->notAddToXsd = flag("НеДобавлятьВXsd");
        rule->transitionKeyGroup = text("ГруппаКлючейПерехода");
        rule->isExportRule = flag("ПравилоВыгрузки");
        rule->matchByUuid = flag("СопоставлятьПоУУИД");
        rule->replaceExistingObjects = flag("ЗамещатьСуществующиеОбъекты");
        rule->doNotCreateIfNotFound = flag("НеСоздаватьНовыйОбъектЕслиОнНеНайден");
        rule->exportByReference = flag("ВыгружатьПоСсылке");
        rule->dbEntityUuid = text("СущностьБД");
        rule->externalEntityUuid = text("СущностьВнешняя");
        rule->exchangeProtocolUuid = text("ПротоколОбмена");
        rule->exportQuery = text("ЗапросНаВыгрузку");
        rule->beforeImportObjectScript = text("ПередЗагрузкойОбъекта");
        rule->afterExportObjectScript = text("ПослеВыгрузкиОбъекта");
        rule->beforeExportObjectScript = text("ПередВыгрузкойОбъекта");
        rule->afterImportObjectScript = text("ПослеЗагрузкиОбъекта");
        rule->tagName = text("ИмяТега");
        migrationEntityRules.append(rule);
        // The record id is gathered here because field rules point to their owner by id. The uuid
        // stored in the rule would not match that column.
        ruleIds.insert(result.getRecordValue(QStringLiteral("Код"), row).toULongLong());
    }
    loadFieldExchangeRules(ruleIds);
    return true;
}

// Loads the field rules owned by the given entity rules and appends them to one flat list. Their
// order in that list says nothing about nesting: the owner and the parent of each are given by
// uuid.
bool ExchangeProtocolV2::loadFieldExchangeRules(const QSet<quint64> &entityRuleIds)
{
    // An empty set would produce the condition IN (), which is not valid SQL, so the method leaves
    // before building the text.
    if (entityRuleIds.isEmpty())
        return true;
    // One query serves all the entity rules. The ids come from a QSet, so their order inside IN is
    // not fixed, which makes no difference to the rows found.
    const QueryExecutor::QueryResult result = runQuery(
        QStringLiteral(
            "SELECT ПравилаПреобразованияПолей.Код AS Код, ПравилаПреобразованияПолей.УУИД AS УУИД, "
            "ПравилаПреобразованияПолей.Наименование AS Наименование, ПравилаПреобразованияПолей.ПризнакГруппы AS "
            "ПризнакГруппы, ПравилаПреобразованияПолей.ИдентификаторРодительскойЗаписи.УУИД AS "
            "ИдентификаторРодительскойЗаписи, ПравилаПреобразованияПолей.ЗапросНаВыгрузку AS ЗапросНаВыгрузку, "
            "ПравилаПреобразованияПолей.ОсуществлятьПоиск AS ОсуществлятьПоиск, ПравилаПреобразованияПолей.ПолеБД.УУИД "
            "AS ПолеБД, ПравилаПреобразованияПолей.ПолеВнешнейСущности.УУИД AS ПолеВнешнейСущности, "
            "ПравилаПреобразованияПолей.ПравилоПреобразования.УУИД AS ПравилоПреобразования, "
            "ПравилаПреобразованияПолей.ПравилоПреобразованияРодительское.УУИД AS ПравилоПреобразованияРодительское, "
            "ПравилаПреобразованияПолей.ПриЗагрузкеПоля AS ПриЗагрузкеПоля, ПравилаПреобразованияПолей.ПриВыгрузкеПоля "
            "AS ПриВыгрузкеПоля, ПравилаПреобразованияПолей.ИмяТега AS ИмяТега, ПравилаПреобразованияПолей.ИмяПоляСвязи "
            "AS ИмяПоляСвязи FROM Справочник.ПравилаПреобразованияПолей AS ПравилаПреобразованияПолей WHERE "
            "ПравилаПреобразованияПолей.ПравилоПреобразованияРодительское IN (%1)")
            .arg(joinIds(entityRuleIds, QStringLiteral(" , "))),
        QueryExecutor::QueryParams(5));
    if (!result.result || result.isEmpty())
        return false;
    migrationFieldRules.reserve(migrationFieldRules.size() + result.size());
    for (const QVariant &row : result.records) {
        auto text = [&](const char *name) { return result.getRecordValue(QString::fromUtf8(name), row).toString(); };
        FieldRulePointer rule(new MigrationFieldRule);
        rule->uuid = text("УУИД");
        rule->name = text("Наименование");
        rule->isGroup = result.getRecordValue(QStringLiteral("ПризнакГруппы"), row).toBool();
        // Names another field rule, the group this one lies in. It stays a uuid until
        // updateMigrationFieldRules links the written records.
        rule->parentUuid = text("ИдентификаторРодительскойЗаписи");
        rule->exportQuery = text("ЗапросНаВыгрузку");
        rule->performSearch = result.getRecordValue(QStringLiteral("ОсуществлятьПоиск"), row).toBool();
        rule->dbFieldUuid = text("ПолеБД");
        rule->externalFieldUuid = text("ПолеВнешнейСущности");
        // Both of the next two uuids name entity rules, but in different roles:
        // parentConversionRuleUuid is the rule that owns this field rule, the one the query
        // filters by, while conversionRuleUuid is an entity rule that the field refers to.
        rule->conversionRuleUuid = text("ПравилоПреобразования");
        rule->parentConversionRuleUuid = text("ПравилоПреобразованияРодительское");
        rule->onImportField = text("ПриЗагрузкеПоля");
        rule->onExportField = text("ПриВыгрузкеПоля");
        rule->tagName = text("ИмяТега");
        rule->linkFieldName = text("ИмяПоляСвязи");
        migrationFieldRules.append(rule);
    }
    return true;
}
