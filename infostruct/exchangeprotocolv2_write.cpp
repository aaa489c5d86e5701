/*
 * Writes a protocol and its rules into the dictionaries of the current database, turning each uuid
 * reference into a local record id. writeToDatabase is the entry point: it writes the structures,
 * then calls the three update methods, and stops at the first failure. Each step registers the ids
 * it obtains in objectsHash, and the next one looks them up there, so the order protocol, entity
 * rules, field rules is required. The update methods report failures through exitStatus, whose
 * text writeToDatabase passes on. When it opened the transaction itself, it also rolls back and
 * restores both registries.
 */
#include "exchangeprotocolv2.h"

#include "dbutils.h"
#include "infostructcommon.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"

using namespace zvinfostruct;

namespace {

using Values = QList<QPair<QString, QVariant>>;

// These serve as the first-level keys of objectsHash. The protocol key must stay equal to the
// literal used in loadProtocol, otherwise loaded and written protocols would be registered apart.
const QString protocolsKey = QStringLiteral("ПротоколыОбмена");
const QString entityRulesKey = QStringLiteral("ПравилаПреобразованияСущностей");
const QString fieldRulesKey = QStringLiteral("ПравилаПреобразованияПолей");

// Looks in the registry of InformationStructureV2, not in objectsHash of this class. The
// dictionary argument selects structures, entities or fields, so those have to be registered
// before a protocol or rule refers to them.
quint64 structureId(const QString &dictionary, const QString &uuid)
{
    return registryId(InformationStructureV2::objectsHash, dictionary, uuid);
}

} // namespace

// Writes the protocol record, then removes its old parameters, package rows and rules, and inserts
// the parameters and package rows again. The rules are not put back here: that is left to the two
// methods that follow. So the rules must already be in memory when this runs; a protocol loaded
// without them and then written ends up with none.
bool ExchangeProtocolV2::updateExchangeProtocolInfo()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.ПротоколыОбмена"));
    if (!unit)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>Протоколы обмена</b>"));
    const ExchangeProtocolInfo &p = protocolInfo;
    // A structure that is already held is kept. Otherwise it is fetched now, ahead of the lookups
    // by structureId in the record below.
    if (!p.dbInformationStructureUuid.isEmpty() && !dbInformationStructure)
        dbInformationStructure = InformationStructureV2::get(p.dbInformationStructureUuid, false);
    if (!p.externalInformationStructureUuid.isEmpty() && !externalInformationStructure)
        externalInformationStructure = InformationStructureV2::get(p.externalInformationStructureUuid, false);
    quint64 id = 0;
    // The record is sought by uuid, since the id of the source database means nothing here. A
    // match is updated and otherwise a record is inserted; in both cases id is needed for
    // everything that follows. The uuid is passed as a bound value, not pasted into the condition.
    const WriteOutcome outcome = writeRecord(
        unit, {QStringLiteral("ПротоколыОбмена.УУИД = :protocolUuid")},
        {QueryBindValue(QStringLiteral("protocolUuid"), p.uuid)}, QStringList(),
        Values{{QStringLiteral("Наименование"), p.name},
               {QStringLiteral("ИнформационнаяСтруктураБД"),
                linkValue(structureId(informationStructuresAlias, p.dbInformationStructureUuid))},
               {QStringLiteral("ИнформационнаяСтруктураВнешняя"),
                linkValue(structureId(informationStructuresAlias, p.externalInformationStructureUuid))},
               {QStringLiteral("Аббревиатура"), p.abbreviation},
               {QStringLiteral("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки"), p.addConversionRulesToExportFile},
               {QStringLiteral("ПреобразовыватьТекстовыеПоляВBase64"), p.convertTextFieldsToBase64},
               {QStringLiteral("РасчетХэшКода"), p.calculateHashCode},
               {QStringLiteral("ПризнакГруппы"), p.isGroup},
               {QStringLiteral("XsdСхема"), p.xsdSchema},
               {QStringLiteral("Комментарий"), p.comment},
               {QStringLiteral("ПередВыгрузкой"), p.beforeExportScript},
               {QStringLiteral("ПередЗагрузкой"), p.beforeImportScript},
               {QStringLiteral("ПослеВыгрузки"), p.afterExportScript},
               {QStringLiteral("ПослеЗагрузки"), p.afterImportScript},
               {QStringLiteral("СкриптФормированияИмениФайла"), p.fileNameScript},
               {QStringLiteral("ШаблонИмениФайла"), p.fileNameTemplate},
               {QStringLiteral("УУИД"), p.uuid}},
        true, id);
    if (outcome == WriteOutcome::UpdateFailed)
        return exitStatus(false, QStringLiteral("Ошибка обновления записи в справочнике <b>Протоколы обмена</b>."));
    if (outcome == WriteOutcome::InsertFailed)
        return exitStatus(false, QStringLiteral("Ошибка добавления записи в справочник <b>Протоколы обмена</b>."));
    // Placed after both failure checks, so that only the id of a written record is registered.
    // updateMigrationEntityRules finds the protocol through this entry.
    objectsHash[protocolsKey][uuidKey(p.uuid)] = idValue(id);

    const QString idText = QString::number(id);
    // Parameters are replaced as a whole instead of being compared one by one. A parameter dropped
    // from the protocol thus disappears from the table, and the inserts below cannot double those
    // that remain.
    if (!runStatement(QStringLiteral("DELETE FROM Справочник.ПротоколыОбмена.ПараметрыПротоколов WHERE Ссылка IN (%1)")
                          .arg(idText))
             .result)
        return exitStatus(false, QStringLiteral("Ошибка очистки параметров протокола обмена ."));
    if (!runStatement(QStringLiteral("DELETE FROM Справочник.ПротоколыОбмена.ПараметрыPackageinfo WHERE Ссылка IN (%1)")
                          .arg(idText))
             .result)
        return exitStatus(false, QStringLiteral("Ошибка очистки служебной информации протокола обмена ."));
    // The ids of the old entity rules have to be read before the rules are deleted, because field
    // rules are tied to an entity rule and not directly to the protocol.
    const QueryExecutor::QueryResult rules = runQuery(
        QStringLiteral("SELECT Правила.Код FROM Справочник.ПравилаПреобразованияСущностей AS Правила WHERE "
                       "Правила.ПротоколОбмена IN (%1)")
            .arg(idText),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}));
    if (!rules.result)
        return exitStatus(false,
                          QStringLiteral("Ошибка получения списка правил преобразования сущностей протокола обмена."));
    QStringList ruleIds;
    for (const QVariant &row : rules.records)
        ruleIds.append(QString::number(rules.getRecordValue(QStringLiteral("Код"), row).toULongLong()));
    // With no old rules the list would be empty and IN () is not valid SQL, so both field rule
    // statements are skipped. For rules 7 and 9 the list reads "7, 9".
    if (!ruleIds.isEmpty()) {
        const QString list = ruleIds.join(QStringLiteral(", "));
        // Field rules point to each other through the parent column and to entity rules through
        // ПравилоПреобразования. Clearing these links first means the deletes do not meet rows
        // that still refer to one another. The owner column is left as it is, since the next
        // statement selects by it.
        if (!runStatement(QStringLiteral("UPDATE Справочник.ПравилаПреобразованияПолей SET ИдентификаторРодительскойЗаписи "
                                         "= NULL, ПравилоПреобразования = NULL WHERE ПравилоПреобразованияРодительское IN (%1)")
                              .arg(list))
                 .result)
            return exitStatus(false, QStringLiteral("Ошибка очистки правил преобразования полей."));
        // Field rules go before the entity rules that own them. In the reverse order they would be
        // left pointing at deleted owners, or the database would refuse the delete if it enforces
        // the link.
        if (!runStatement(QStringLiteral("DELETE FROM Справочник.ПравилаПреобразованияПолей WHERE "
                                         "ПравилоПреобразованияРодительское IN (%1)")
                              .arg(list))
                 .result)
            return exitStatus(false, QStringLiteral("Ошибка удаления правил преобразования полей."));
    }
    if (!runStatement(QStringLiteral("DELETE FROM Справочник.ПравилаПреобразованияСущностей WHERE ПротоколОбмена IN (%1)")
                          .arg(idText))
             .result)
        return exitStatus(false, QStringLiteral("Ошибка удаления правил преобразования полей."));

    ObjectDataUnit *parameters = contentUnit(QStringLiteral("ПараметрыПротоколов"));
    if (!parameters)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>ПараметрыПротоколов</b>"));
    for (const ProtocolParameter &parameter : p.protocolParameters) {
        // Код = 0 matches no stored record, as id 0 means "no record" in this code, so the unit
        // drops the row of the previous parameter. The first setObjectFieldValue after it differs
        // from the others in its last argument, true; the rest fill the same row 0, so keep that
        // call first.
        parameters->refresh({QStringLiteral("ПараметрыПротоколов.Код = 0")}, QStringList(), QStringList(),
                            QStringList(), true);
        parameters->setObjectFieldValue(QStringLiteral("Наименование"), parameter.name, 0, true);
        // Types are resolved by getBaseType and not through either registry.
        parameters->setObjectFieldValue(QStringLiteral("Тип"),
                                        linkValue(InformationStructureV2::getBaseType(parameter.typeUuid)), 0, false);
        parameters->setObjectFieldValue(QStringLiteral("Обязательный"), parameter.required, 0, false);
        parameters->setObjectFieldValue(QStringLiteral("Список"), parameter.isList, 0, false);
        parameters->setObjectFieldValue(QStringLiteral("ОбъединятьЗначения"), parameter.mergeValues, 0, false);
        parameters->setObjectFieldValue(QStringLiteral("ПриВыгрузке"), parameter.onExport, 0, false);
        parameters->setObjectFieldValue(QStringLiteral("ПриЗагрузке"), parameter.onImport, 0, false);
        // Ties the row to the protocol by the id just obtained, which may differ from the id in
        // the source database.
        parameters->setObjectFieldValue(QStringLiteral("Ссылка"), idValue(id), 0, false);
        // The record id is new after each write because the old rows were deleted; the uuid is
        // what stays the same for a parameter.
        parameters->setObjectFieldValue(QStringLiteral("УУИД"), parameter.uuid, 0, false);
        quint64 rowId = 0;
        if (objectDataHelper->insertObjectWithUUID(parameters->getDataPurpose(), rowId,
                                                   parameters->getObjectFieldsWithValues(0), false)
                .result
            != QStringLiteral("SUCCESS"))
            return exitStatus(false, QStringLiteral("Ошибка добавления записи в параметры протокола обмена."));
    }
    ObjectDataUnit *package = contentUnit(QStringLiteral("ПараметрыPackageinfo"));
    if (!package)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>ПараметрыPackageinfo</b>"));
    // Goes through the same cycle as the parameters: empty the unit, fill row 0, insert. The order
    // is stored from serialNumber as given, not derived from the position in the list.
    for (const PackageInfoParameter &parameter : p.packageInfoParameters) {
        package->refresh({QStringLiteral("ПараметрыPackageinfo.Код = 0")}, QStringList(), QStringList(), QStringList(),
                         true);
        package->setObjectFieldValue(QStringLiteral("Наименование"), parameter.name, 0, true);
        package->setObjectFieldValue(QStringLiteral("Тип"), linkValue(InformationStructureV2::getBaseType(parameter.typeUuid)),
                                     0, false);
        package->setObjectFieldValue(QStringLiteral("ПорядковыйНомер"), QVariant::fromValue(parameter.serialNumber), 0,
                                     false);
        package->setObjectFieldValue(QStringLiteral("ЗначениеПоУмолчанию"), parameter.defaultValue, 0, false);
        package->setObjectFieldValue(QStringLiteral("Ссылка"), idValue(id), 0, false);
        package->setObjectFieldValue(QStringLiteral("УУИД"), parameter.uuid, 0, false);
        quint64 rowId = 0;
        if (objectDataHelper->insertObjectWithUUID(package->getDataPurpose(), rowId,
                                                   package->getObjectFieldsWithValues(0), false)
                .result
            != QStringLiteral("SUCCESS"))
            return exitStatus(false, QStringLiteral("Ошибка добавления записи в служебную информацию протокола обмена."));
    }
    return true;
}

// Must follow updateExchangeProtocolInfo, which registers the protocol id looked up here, and the
// writing of the structures, which supplies the entity ids. An empty list is a success. The first
// rule that fails ends the method, and rules written before it are undone only by a rollback.
bool ExchangeProtocolV2::updateMigrationEntityRules()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.ПравилаПреобразованияСущностей"));
    if (!unit)
        return exitStatus(false,
                          QStringLiteral("Ошибка получения модуля справочника <b>Правила Преобразования Сущностей</b>"));
    const QString entitiesKey = QStringLiteral("СущностиИнформационнойСтруктуры");
    // qAsConst keeps the range-for from detaching the implicitly shared vector, which would copy
    // it. Null pointers in the list are skipped, not treated as errors.
    for (const EntityRulePointer &rule : qAsConst(migrationEntityRules)) {
        if (!rule)
            continue;
        quint64 id = 0;
        // The search is by uuid alone. The old rules of this protocol are already deleted, so a
        // match means that the rule sits elsewhere, for example under another protocol; it is then
        // updated and attached to the protocol named by exchangeProtocolUuid.
        const WriteOutcome outcome = writeRecord(
            unit, {QStringLiteral("ПравилаПреобразованияСущностей.УУИД = :ruleUuid")},
            {QueryBindValue(QStringLiteral("ruleUuid"), rule->uuid)}, QStringList(),
            Values{{QStringLiteral("Наименование"), rule->name},
                   {QStringLiteral("НеДобавлятьВXsd"), rule->notAddToXsd},
                   {QStringLiteral("ГруппаКлючейПерехода"), rule->transitionKeyGroup},
                   {QStringLiteral("ПравилоВыгрузки"), rule->isExportRule},
                   {QStringLiteral("СопоставлятьПоУУИД"), rule->matchByUuid},
                   {QStringLiteral("ЗамещатьСуществующиеОбъекты"), rule->replaceExistingObjects},
                   {QStringLiteral("НеСоздаватьНовыйОбъектЕслиОнНеНайден"), rule->doNotCreateIfNotFound},
                   {QStringLiteral("ВыгружатьПоСсылке"), rule->exportByReference},
                   {QStringLiteral("СущностьБД"), linkValue(structureId(entitiesKey, rule->dbEntityUuid))},
                   {QStringLiteral("СущностьВнешняя"), linkValue(structureId(entitiesKey, rule->externalEntityUuid))},
                   {QStringLiteral("ПротоколОбмена"),
                    linkValue(registryId(objectsHash, protocolsKey, rule->exchangeProtocolUuid))},
                   {QStringLiteral("ЗапросНаВыгрузку"), rule->exportQuery},
                   {QStringLiteral("ПередЗагрузкойОбъекта"), rule->beforeImportObjectScript},
                   {QStringLiteral("ПослеВыгрузкиОбъекта"), rule->afterExportObjectScript},
                   {QStringLiteral("ПередВыгрузкойОбъекта"), rule->beforeExportObjectScript},
                   {QStringLiteral("ПослеЗагрузкиОбъекта"), rule->afterImportObjectScript},
                   {QStringLiteral("ИмяТега"), rule->tagName},
                   {QStringLiteral("УУИД"), rule->uuid}},
            true, id);
        if (outcome == WriteOutcome::UpdateFailed)
            return exitStatus(
                false, QStringLiteral("Ошибка обновления записи в справочнике <b>Правила Преобразования Сущностей</b>."));
        if (outcome == WriteOutcome::InsertFailed)
            return exitStatus(
                false, QStringLiteral("Ошибка добавления записи в справочник <b>Правила Преобразования Сущностей</b>."));
        // The whole list is registered before any field rule is written, because a field rule may
        // refer to an entity rule other than its owner.
        objectsHash[entityRulesKey][uuidKey(rule->uuid)] = idValue(id);
    }
    return true;
}

// Works in two passes over the same list: the first writes the records and registers their ids,
// the second sets the parent links. Take rule A with parent B, listed as A, B: the first pass
// stores A as 31 and B as 32, and the second then finds 32 for B and writes it into A.
bool ExchangeProtocolV2::updateMigrationFieldRules()
{
    ObjectDataUnit *unit = contentUnit(QStringLiteral("Справочник.ПравилаПреобразованияПолей"));
    if (!unit)
        return exitStatus(false, QStringLiteral("Ошибка получения модуля справочника <b>Правила Преобразования Полей</b>"));
    const QString fieldsKey = QStringLiteral("ПоляСущностейИс");
    for (const FieldRulePointer &rule : qAsConst(migrationFieldRules)) {
        if (!rule)
            continue;
        quint64 id = 0;
        // Fields are resolved in the structure registry, while both conversion rule links are
        // resolved in objectsHash under the entity rule key, filled by updateMigrationEntityRules.
        // The parent field rule is deliberately absent from this list of values, as its id may not
        // be known yet.
        const WriteOutcome outcome = writeRecord(
            unit, {QStringLiteral("ПравилаПреобразованияПолей.УУИД = :ruleUuid")},
            {QueryBindValue(QStringLiteral("ruleUuid"), rule->uuid)}, QStringList(),
            Values{{QStringLiteral("Наименование"), rule->name},
                   {QStringLiteral("ПризнакГруппы"), rule->isGroup},
                   {QStringLiteral("ОсуществлятьПоиск"), rule->performSearch},
                   {QStringLiteral("ЗапросНаВыгрузку"), rule->exportQuery},
                   {QStringLiteral("ПолеБД"), linkValue(structureId(fieldsKey, rule->dbFieldUuid))},
                   {QStringLiteral("ПолеВнешнейСущности"), linkValue(structureId(fieldsKey, rule->externalFieldUuid))},
                   {QStringLiteral("ПравилоПреобразования"),
                    linkValue(registryId(objectsHash, entityRulesKey, rule->conversionRuleUuid))},
                   {QStringLiteral("ПравилоПреобразованияРодительское"),
                    linkValue(registryId(objectsHash, entityRulesKey, rule->parentConversionRuleUuid))},
                   {QStringLiteral("ПриВыгрузкеПоля"), rule->onExportField},
                   {QStringLiteral("ПриЗагрузкеПоля"), rule->onImportField},
                   {QStringLiteral("ИмяТега"), rule->tagName},
                   {QStringLiteral("ИмяПоляСвязи"), rule->linkFieldName},
                   {QStringLiteral("УУИД"), rule->uuid}},
            true, id);
        if (outcome == WriteOutcome::UpdateFailed)
            return exitStatus(false,
                              QStringLiteral("Ошибка обновления записи в справочнике <b>Правила Преобразования Полей</b>."));
        if (outcome == WriteOutcome::InsertFailed)
            return exitStatus(false,
                              QStringLiteral("Ошибка добавления записи в справочник <b>Правила Преобразования Полей</b>."));
        // The second pass reads the parent ids from these entries, so registration has to be
        // finished for the whole list before it starts.
        objectsHash[fieldRulesKey][uuidKey(rule->uuid)] = idValue(id);
    }
    // A rule may name a parent that comes later in the list.
    for (const FieldRulePointer &rule : qAsConst(migrationFieldRules)) {
        if (!rule)
            continue;
        // Reloads the stored record, so that row 0 of the unit holds its current values before one
        // of them is changed and the row is passed to updateObject.
        unit->refresh({QStringLiteral("ПравилаПреобразованияПолей.УУИД = :ruleUuid")},
                      {QueryBindValue(QStringLiteral("ruleUuid"), rule->uuid)}, QStringList(), QStringList(),
                      QStringList(), true);
        // A record that cannot be found again, or one with id 0, is passed over without failing
        // the write.
        if (unit->getDataItemsCount() == 0)
            continue;
        const quint64 id = unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
        if (id == 0)
            continue;
        // Set for rules without a parent too, so a link left in a record that was updated and not
        // inserted is overwritten as well.
        unit->setObjectFieldValue(QStringLiteral("ИдентификаторРодительскойЗаписи"),
                                  linkValue(registryId(objectsHash, fieldRulesKey, rule->parentUuid)), 0, false);
        if (objectDataHelper->updateObject(unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0), false).result
            != QStringLiteral("SUCCESS"))
            return exitStatus(false,
                              QStringLiteral("Ошибка обновления записи в справочнике <b>Правила Преобразования Полей</b>."));
    }
    return true;
}

// The structures come first because the protocol and its rules look up structure, entity and field
// ids that are registered while those are written.
bool ExchangeProtocolV2::writeToDatabase(const QList<QSharedPointer<InformationStructureV2>> &structures,
                                         ExchangeProtocolV2 &protocol, QString *errorText)
{
    const QString connection = DBUtils::defaultConnectionName;
    // False when the caller already holds a transaction and also when dbUtils is null. In both
    // cases this method does not commit, roll back or restore the registries.
    const bool ownTransaction = dbUtils && !dbUtils->isHaveTransaction(connection);
    if (ownTransaction && !dbUtils->startTransaction(connection)) {
        if (errorText)
            *errorText = QStringLiteral("Не удалось начать транзакцию");
        return false;
    }
    // Both copies are taken before the first write. QHash is implicitly shared, so copying is
    // cheap until one of the registries is changed.
    const auto structureRegistry = InformationStructureV2::objectsHash;
    const auto protocolRegistry = objectsHash;
    QString failure;
    bool ok = true;
    for (const QSharedPointer<InformationStructureV2> &structure : structures) {
        if (!structure)
            continue;
        // The || stops at the first step that fails, so the later steps neither run on missing ids
        // nor replace the error text read on the next line. Null structures were skipped above.
        if (!structure->updateInformationStructure() || !structure->updateEntityes() || !structure->updateFields()) {
            failure = structure->getLastErrorText();
            ok = false;
            break;
        }
    }
    // The && chain fixes the order of the three steps and stops at the first failure. After a
    // failed structure the protocol is not touched, and the structure's text remains the one
    // reported.
    if (ok && !(protocol.updateExchangeProtocolInfo() && protocol.updateMigrationEntityRules()
                && protocol.updateMigrationFieldRules())) {
        failure = protocol.getLastErrorText();
        ok = false;
    }
    // A failed commit is handled like a failed write: it goes on into the branch below, with its
    // own text. In a joined transaction nothing is committed here and ok only says that the writes
    // succeeded.
    if (ok && ownTransaction && !dbUtils->commitTransaction(connection)) {
        failure = QStringLiteral("Не удалось завершить транзакцию");
        ok = false;
    }
    if (!ok) {
        // Asked again because a failed commit may already have ended the transaction, leaving
        // nothing to roll back.
        if (ownTransaction && dbUtils->isHaveTransaction(connection))
            dbUtils->rollbackTransaction(connection);
        // The ids of the records rolled back name nothing any more.
        if (ownTransaction) {
            // Suppose a new protocol was inserted as 57 and registered. After the rollback a later
            // lookup would still return 57 and link rules to a record that does not exist.
            // Restoring the whole copy removes such entries and also brings back ids that were
            // overwritten during the attempt.
            InformationStructureV2::objectsHash = structureRegistry;
            objectsHash = protocolRegistry;
        }
        // The text is written only on failure; after a success errorText keeps whatever the caller
        // had in it, so the return value is what to test.
        if (errorText)
            *errorText = failure;
    }
    return ok;
}
