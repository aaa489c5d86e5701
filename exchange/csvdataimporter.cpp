#include "csvdataimporter.h"

#include "csvmodel.h"
#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "recorddefaults.h"
#include "systemutils.h"
#include "userssecret.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMultiHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString success = QStringLiteral("SUCCESS");
const QString positionsTable = QStringLiteral("ПозицииКлассификаторов");

// The characters of a row's cells.
qint64 charsOf(const QStringList &cells)
{
    qint64 chars = 0;
    for (const QString &cell : cells)
        chars += cell.size();
    return chars;
}

QueryExecutor::QueryResult runSelect(const QString &text, const QStringList &columns,
                                     const QueryBindValueList &binds = QueryBindValueList())
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, columns), false, binds, QueryBindValueList(),
                                    true, false, DBUtils::defaultConnectionName);
}

QueryExecutor::QueryResult runStatement(const QString &text, const QueryBindValueList &binds = QueryBindValueList())
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(text, false, binds, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

quint64 firstValue(const QueryExecutor::QueryResult &result, const QString &column)
{
    if (!result.result || result.isEmpty())
        return 0;
    return result.getRecordValue(column, result.records.first()).toULongLong();
}

// Aliases enter query texts only when they are plain names.
bool plainName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\w]+$"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name).hasMatch();
}

// A cell that the field's type cannot read: a number field's "3,5" (a
// decimal comma), "12abc", "1 234.50" or "nan", a date that is no date. The typed
// value of such a cell was 0 or an empty date, stored (or searched for)
// without a word; the row is refused, naming the value and the field.
bool readsAsItsType(const FieldInfo &info, const QString &text, const QVariant &typed)
{
    const QString &editType = info.fieldType.editType;
    const QString value = text.trimmed();
    bool ok = true;
    if (editType == QLatin1String("rub") || editType == QLatin1String("float")) {
        // "nan" and "inf" read as doubles, but as no price or amount: NaN
        // was stored and every sum over it became NaN.
        const double number = value.toDouble(&ok);
        ok = ok && std::isfinite(number);
    } else if (editType == QLatin1String("integer"))
        value.toLongLong(&ok);
    else if (typed.type() == QVariant::Date)
        ok = typed.toDate().isValid();
    else if (typed.type() == QVariant::Time)
        ok = typed.toTime().isValid();
    else if (typed.type() == QVariant::DateTime)
        ok = typed.toDateTime().isValid();
    return ok;
}

QString unreadableCell(const QString &text, const QString &field, int row)
{
    return QStringLiteral("Значение <b>%1</b> поля <b>%2</b> (строка %3 файла) не читается как значение этого поля.")
        .arg(text.toHtmlEscaped(), field)
        .arg(row + 2);
}


} // namespace

// ---- link cache ----------------------------------------------------------------------------

bool CsvLinkCache::lookup(const QString &key, quint64 &id)
{
    auto it = entries.find(key);
    if (it == entries.end())
        return false;
    ++it->hits;
    id = it->id;
    return true;
}

void CsvLinkCache::insert(const QString &key, quint64 id)
{
    auto it = entries.find(key);
    if (it != entries.end()) {
        it->id = id;
        return;
    }
    if (!entries.isEmpty() && entries.size() >= capacity) {
        auto evicted = entries.begin();
        for (auto candidate = entries.begin(); candidate != entries.end(); ++candidate) {
            if (candidate->hits < evicted->hits ||
                (candidate->hits == evicted->hits && candidate->order > evicted->order))
                evicted = candidate;
        }
        entries.erase(evicted);
    }
    entries.insert(key, Entry{0, id, ++inserted});
}

void CsvLinkCache::clear()
{
    entries.clear();
}

// ---- importer ---------------------------------------------------------------------------

CsvDataImporter::CsvDataImporter() = default;

CsvDataImporter::~CsvDataImporter()
{
    qDeleteAll(structures);
}

bool CsvDataImporter::fail(const QString &text)
{
    error = true;
    lastErrorText = text;
    return false;
}

QString CsvDataImporter::trimmed(QString value) const
{
    if (trimValuesBegin) {
        int i = 0;
        while (i < value.size() && value.at(i).isSpace())
            ++i;
        value.remove(0, i);
    }
    if (trimValuesEnd) {
        int n = value.size();
        while (n > 0 && value.at(n - 1).isSpace())
            --n;
        value.truncate(n);
    }
    return value;
}

quint64 CsvDataImporter::getConvertationSettingsId(quint64 regulationId)
{
    const QueryExecutor::QueryResult result = runSelect(
        QStringLiteral("SELECT ПравилаКонвертацииРегламента.ПротоколОбмена AS ПротоколОбмена FROM "
                       "Справочник.ПравилаКонвертацииРегламента AS ПравилаКонвертацииРегламента WHERE "
                       "ПравилаКонвертацииРегламента.Ссылка = :id ORDER BY ПравилаКонвертацииРегламента.Код"),
        {QStringLiteral("ПротоколОбмена")},
        {QueryBindValue(QStringLiteral("id"), QVariant::fromValue<qulonglong>(regulationId))});
    if (!result.result) {
        fail(QStringLiteral("Ошибка получения табличной части <b>Правила Конвертации Регламента</b>."));
        return 0;
    }
    return firstValue(result, QStringLiteral("ПротоколОбмена"));
}

// Two ids of the protocol's record (unchanged when there is no record).
bool CsvDataImporter::readProtocolIds(quint64 protocolId, const QString &first, const QString &second,
                                      quint64 &firstId, quint64 &secondId)
{
    const QueryExecutor::QueryResult result =
        runSelect(QStringLiteral("SELECT ПротоколыОбмена.%1 AS Первое, ПротоколыОбмена.%2 AS Второе FROM "
                                 "Справочник.ПротоколыОбмена AS ПротоколыОбмена WHERE ПротоколыОбмена.Код = :id")
                      .arg(first, second),
                  {QStringLiteral("Первое"), QStringLiteral("Второе")},
                  {QueryBindValue(QStringLiteral("id"), QVariant::fromValue<qulonglong>(protocolId))});
    if (!result.result)
        return fail(QStringLiteral("Ошибка получения табличной части <b>Протоколы Обмена</b>."));
    if (!result.isEmpty()) {
        firstId = firstValue(result, QStringLiteral("Первое"));
        secondId = firstValue(result, QStringLiteral("Второе"));
    }
    return true;
}

void CsvDataImporter::getTargetInformation(quint64 protocolId, quint64 &externalStructureId, quint64 &mainRule)
{
    readProtocolIds(protocolId, QStringLiteral("ИнформационнаяСтруктураВнешняя"),
                    QStringLiteral("ОсновноеПравилоКонвертации"), externalStructureId, mainRule);
}

void CsvDataImporter::getExchangeProtocolInformation(quint64 protocolId, quint64 &dbStructureId,
                                                     quint64 &externalStructureId)
{
    readProtocolIds(protocolId, QStringLiteral("ИнформационнаяСтруктураБД"),
                    QStringLiteral("ИнформационнаяСтруктураВнешняя"), dbStructureId, externalStructureId);
}

InformationStructureHelper *CsvDataImporter::createStructure(quint64 id, bool showProgress)
{
    auto *structure = new InformationStructureHelper(0);
    structures.append(structure);
    structure->enableLoadExchangeRules();
    structure->setShowWaitDialog(showProgress);
    structure->setInformationStructureId(id);
    if (structure->getError()) {
        fail(structure->getLastErrorText());
        return nullptr;
    }
    return structure;
}

void CsvDataImporter::runImport(quint64 protocolId, quint64 structureId, quint64 ruleId, const QString &fileName)
{
    if (makeInTransaction && dbUtils)
        dbUtils->startTransaction(DBUtils::defaultConnectionName);
    const bool ok = importData(protocolId, structureId, ruleId, fileName);
    if (!makeInTransaction || !dbUtils)
        return;
    if (ok) {
        if (!dbUtils->commitTransaction(DBUtils::defaultConnectionName)) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            fail(QStringLiteral("Ошибка фиксации транзакции."));
        }
    } else {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
    }
}

void CsvDataImporter::import(quint64 regulationId, const QString &fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        fail(QStringLiteral("Файл с данными не найден."));
        return;
    }
    if (regulationId == 0) {
        fail(QStringLiteral("Регламент обмена не выбран."));
        return;
    }
    const quint64 protocolId = error ? 0 : getConvertationSettingsId(regulationId);
    if (protocolId != 0 && !error) {
        importByProtocol(protocolId, fileName);
        return;
    }
    if (lastErrorText.isEmpty())
        lastErrorText = QStringLiteral("Ошибка получения записи настройки конвертации.");
    error = true;
}

void CsvDataImporter::importByProtocol(quint64 protocolId, QString fileName)
{
    if (error)
        return;
    quint64 structureId = 0;
    quint64 mainRule = 0;
    getTargetInformation(protocolId, structureId, mainRule);
    if (error)
        return;
    if (structureId == 0) {
        fail(QStringLiteral("Ошибка получения информационной структуры приемника."));
        return;
    }
    if (mainRule == 0) {
        fail(QStringLiteral("Ошибка получения основной сущности."));
        return;
    }
    // Read whole: the record import looks linked entities up by alias, which
    // the on-demand (interactive) reading does not load. It shows no reading
    // progress, as the on-demand reading would not.
    receiverStructure = createStructure(structureId, false);
    if (!receiverStructure)
        return;
    sourceStructure = receiverStructure;
    // The protocol's entity rule whose database entity is the protocol's
    // main entity (as the CSV export by protocol chooses it).
    const QueryExecutor::QueryResult rule = runSelect(
        QStringLiteral("SELECT Правила.Код AS Код FROM Справочник.ПравилаПреобразованияСущностей AS Правила WHERE "
                       "Правила.ПротоколОбмена = :protocolId AND Правила.СущностьБД = :entity"),
        {QStringLiteral("Код")},
        {QueryBindValue(QStringLiteral("protocolId"), QVariant::fromValue<qulonglong>(protocolId)),
         QueryBindValue(QStringLiteral("entity"), QVariant::fromValue<qulonglong>(mainRule))});
    runImport(protocolId, structureId, firstValue(rule, QStringLiteral("Код")), fileName);
}

void CsvDataImporter::importEntityByProtocol(quint64 protocolId, const QString &entityAlias, const QString &fileName)
{
    if (error)
        return;
    quint64 dbStructureId = 0;
    quint64 externalStructureId = 0;
    getExchangeProtocolInformation(protocolId, dbStructureId, externalStructureId);
    if (error)
        return;
    if (externalStructureId == 0) {
        fail(QStringLiteral("Ошибка получения информационной структуры приемника."));
        return;
    }
    // Read whole, each showing its reading progress in the wait dialog.
    receiverStructure = createStructure(externalStructureId, true);
    if (!receiverStructure)
        return;
    if (dbStructureId == externalStructureId) {
        sourceStructure = receiverStructure;
    } else {
        sourceStructure = createStructure(dbStructureId, true);
        if (!sourceStructure)
            return;
    }
    const QueryExecutor::QueryResult rule = runSelect(
        QStringLiteral("SELECT СущностиИнформационнойСтруктуры.Код AS Код, ПравилаПреобразованияСущностей.Код AS "
                       "КодППС FROM Справочник.ПравилаПреобразованияСущностей AS ПравилаПреобразованияСущностей "
                       "INNER JOIN  Справочник.СущностиИнформационнойСтруктуры AS СущностиИнформационнойСтруктуры ON "
                       "ПравилаПреобразованияСущностей.СущностьВнешняя = СущностиИнформационнойСтруктуры.Код WHERE "
                       "ПравилаПреобразованияСущностей.ПротоколОбмена = :protocolId AND "
                       "СущностиИнформационнойСтруктуры.Псевдоним = :alias"),
        {QStringLiteral("Код"), QStringLiteral("КодППС")},
        {QueryBindValue(QStringLiteral("alias"), entityAlias),
         QueryBindValue(QStringLiteral("protocolId"), QVariant::fromValue<qulonglong>(protocolId))});
    runImport(protocolId, externalStructureId, firstValue(rule, QStringLiteral("КодППС")), fileName);
}

QHash<QString, QPair<quint64, bool>> CsvDataImporter::loadUnsiHash()
{
    QHash<QString, QPair<quint64, bool>> hash;
    const QueryExecutor::QueryResult result = runSelect(
        QStringLiteral("SELECT Каталог.ПсевдонимПредставления AS ПсевдонимПредставления, "
                       "Каталог.ПсевдонимТаблицыДанных AS ПсевдонимТаблицыДанных, Каталог.Код AS Код FROM "
                       "Справочник.КаталогКлассификаторов AS Каталог WHERE (Каталог.ПризнакГруппы = false OR "
                       "Каталог.ПризнакГруппы IS NULL)"),
        {QStringLiteral("ПсевдонимПредставления"), QStringLiteral("ПсевдонимТаблицыДанных"), QStringLiteral("Код")});
    if (!result.result)
        return hash;
    for (const QVariant &record : result.records)
        hash.insert(result.getRecordValue(QStringLiteral("ПсевдонимПредставления"), record).toString(),
                    qMakePair(result.getRecordValue(QStringLiteral("Код"), record).toULongLong(),
                              result.getRecordValue(QStringLiteral("ПсевдонимТаблицыДанных"), record).toString() ==
                                  positionsTable));
    return hash;
}

void CsvDataImporter::loadFieldInfosForEntity(const QString &entityAlias)
{
    if (entityFieldInfos.contains(entityAlias) || !objectDataHelper)
        return;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(entityAlias, true);
    if (!unit || unit->isEmpty())
        return;
    unit->refresh(false);
    QHash<QString, FieldInfo> fields;
    for (const FieldInfo &field : unit->getObjectFields(false))
        fields.insert(field.fieldMetaAlias, field);
    entityFieldInfos.insert(entityAlias, fields);
}

bool CsvDataImporter::getFieldInfo(const QString &entityAlias, const QString &fieldName, FieldInfo &info) const
{
    const auto entity = entityFieldInfos.constFind(entityAlias);
    if (entity == entityFieldInfos.cend() || !entity->contains(fieldName))
        return false;
    info = entity->value(fieldName);
    return true;
}

bool CsvDataImporter::isEntityLinkType(const InformationStructureHelper::FieldPointer &field, QString &linkTableAlias)
{
    if (!field || field->isGroup || !receiverStructure)
        return false;
    const ObjectHelper::TypeCache type = receiverStructure->getFieldTypeCache(field);
    if (type.tableAlias.isEmpty())
        return false;
    linkTableAlias = type.tableAlias;
    return true;
}

bool CsvDataImporter::takesText(const FieldInfo &info)
{
    QString castType;
    return FieldInfo::convertFieldValueFromDb(QStringLiteral("x"), info, castType).type() == QVariant::String;
}

QVariant CsvDataImporter::cellValue(const FieldInfo &info, const QString &text, bool isText)
{
    // A cell holds the value itself, not a database literal: a text field
    // takes the text as written (a "::" or an apostrophe in it is part of
    // the value, never a cast or a quote to drop), only trimmed; the other
    // types are read from their database form.
    if (isText)
        return QVariant(text.trimmed());
    QString castType;
    return FieldInfo::convertFieldValueFromDb(text, info, castType);
}

QVariant CsvDataImporter::convertFieldValueToDbValue(const FieldInfo &info, const QString &text) const
{
    return cellValue(info, text, takesText(info));
}

QString CsvDataImporter::linkTableOf(const InformationStructureHelper::FieldPointer &field,
                                     const QString &receivingAlias)
{
    QString table;
    if (!isEntityLinkType(field, table))
        return QString();
    const QString other = receiverStructure->getEntityFieldLinkTableAlias(QString(), receivingAlias, field->alias);
    return other.isEmpty() ? table : other;
}

QString CsvDataImporter::linkSearchOf(const InformationStructureHelper::FieldPointer &field,
                                      const QString &receivingAlias, quint64 protocolId, QString &linkTable,
                                      QString &searchField)
{
    linkTable = linkTableOf(field, receivingAlias);
    searchField.clear();
    InformationStructureHelper::EntityPointer linkEntity = receiverStructure->getEntity(linkTable);
    if (!linkEntity)
        return QStringLiteral("Ошибка получения сущности <b>%1</b>для ссылочного поля").arg(linkTable);
    const InformationStructureHelper::FieldPointer search = receiverStructure->getFindField(linkEntity, protocolId);
    if (!search)
        return QStringLiteral("Ошибка получения поля поиска сущности <b>%1</b>.").arg(linkTable);
    searchField = search->alias;
    return QString();
}

quint64 CsvDataImporter::resolveLink(const InformationStructureHelper::FieldPointer &field,
                                     const QString &receivingAlias, quint64 protocolId, const QString &value)
{
    QString linkTable;
    QString searchField;
    const QString failure = linkSearchOf(field, receivingAlias, protocolId, linkTable, searchField);
    if (!failure.isEmpty()) {
        fail(failure);
        return 0;
    }
    return getLinkValueId(linkTable, searchField, value, QString(), linkTable == receivingAlias);
}

quint64 CsvDataImporter::getLinkValueId(const QString &linkTable, const QString &searchField, const QString &value,
                                        const QString &extraCondition, bool create)
{
    const QString key = linkTable + QLatin1Char(':') + searchField + QLatin1Char(':') + value;
    quint64 id = 0;
    if (linkCache.lookup(key, id))
        return id;
    if (flushPendingInserts && !flushPendingInserts())
        return 0;
    const QPair<quint64, bool> classifier = unsiHash.value(linkTable, qMakePair(quint64(0), false));
    const bool classifierMode = classifier.first != 0 && classifier.second;
    FieldInfo info;
    loadFieldInfosForEntity(linkTable);
    getFieldInfo(linkTable, searchField, info);
    const QVariant converted = convertFieldValueToDbValue(info, value);
    if (!plainName(linkTable) || !plainName(searchField)) {
        fail(QStringLiteral("Ошибка получения записи справочника %1 по значению <b>%2</b> поля <b>%3</b>.")
                 .arg(linkTable, value, searchField));
        return 0;
    }
    QString text = QStringLiteral("SELECT %1.Код AS Код FROM Справочник.%1 AS %1 WHERE %1.%2 = :value ")
                       .arg(linkTable, searchField);
    if (classifierMode)
        text += QStringLiteral(" AND %1.Классификатор = %2").arg(linkTable).arg(classifier.first);
    if (!extraCondition.isEmpty())
        text += QStringLiteral(" AND (%1)").arg(extraCondition);
    const QueryExecutor::QueryResult result =
        runSelect(text, {QStringLiteral("Код")}, {QueryBindValue(QStringLiteral("value"), converted)});
    if (!result.result) {
        fail(QStringLiteral("Ошибка выполнения запроса получения записи справочника %1 по значению <b>%2</b> поля "
                            "<b>%3</b>.\n%4\n%5")
                 .arg(linkTable, value, searchField, result.errorStr, result.errorDetailStr));
        return 0;
    }
    if (!result.isEmpty()) {
        id = firstValue(result, QStringLiteral("Код"));
        linkCache.insert(key, id);
        return id;
    }
    if (!create) {
        fail(QStringLiteral("Ошибка получения записи справочника %1 по значению <b>%2</b> поля <b>%3</b>.")
                 .arg(linkTable, value, searchField));
        return 0;
    }
    // The linked record does not exist yet in the dictionary being imported:
    // it is made with its search field (and classifier) set.
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(linkTable, true)
                                            : nullptr;
    quint64 newId = 0;
    if (unit && !unit->isEmpty()) {
        QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, searchField, converted);
        if (classifierMode)
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Классификатор"),
                                                QVariant::fromValue<qulonglong>(classifier.first));
        if (objectDataHelper->insertObjectWithUUID(unit->getDataPurpose(), newId, fields, false).result != success)
            newId = 0;
    }
    if (newId == 0) {
        fail(QStringLiteral("Ошибка вставки записи по ссылке справочника %1 со значением <b>%2</b> поля <b>%3</b>.")
                 .arg(linkTable, value, searchField));
        return 0;
    }
    // The new record is one of the imported dictionary's: later rows may
    // find it by their search fields.
    if (searchIndex && !searchIndex->readBack(newId)) {
        fail(searchIndex->getErrorText());
        return 0;
    }
    return newId;
}

// The index when every search field compares as the index does: a text in
// a text or varchar column of a deterministic collation, or a link (a whole
// number); else none (the rows ask the database one by one).
//
// The values a row writes into its record are the values stored
// (storedAsWritten) when the table has no rule and no trigger but the
// platform's history and change notices (which write elsewhere), and the
// data unit writes every search field; a record is read back otherwise.
CsvSearchIndex *CsvDataImporter::makeSearchIndex(const QString &alias, const QString &purpose,
                                                 const QList<InformationStructureHelper::FieldPointer> &searchFields,
                                                 quint64 classifier, bool &storedAsWritten)
{
    storedAsWritten = false;
    if (!queryExecutor)
        return nullptr;
    const QList<FieldInfo> queryFields = dataHelper ? dataHelper->findDataUnit(purpose).queryFields : QList<FieldInfo>();
    bool allWritten = true;
    QString schema;
    QString table;
    QList<CsvSearchIndex::Field> fields;
    for (const auto &search : searchFields) {
        FieldInfo info;
        if (!search || !plainName(search->alias) || !getFieldInfo(alias, search->alias, info) ||
            info.fieldName.isEmpty() || info.tableName.isEmpty() || info.calcField ||
            FieldInfo::isComplexType(info.fieldType.editType))
            return nullptr;
        QString linkTable;
        const bool link = isEntityLinkType(search, linkTable);
        if (!link && !takesText(info))
            return nullptr;
        const QueryExecutor::QueryResult column = queryExecutor->execQuery(
            QStringLiteral("NATIVE SELECT format_type(CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END, "
                           "NULL) AS base_type, coalesce(c.collisdeterministic, true) AS deterministic FROM "
                           "pg_attribute a JOIN pg_class r ON r.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
                           "r.relnamespace JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_collation c ON c.oid = "
                           "a.attcollation WHERE n.nspname = :schema AND r.relname = :table AND a.attname = :column "
                           "AND a.attnum > 0 AND NOT a.attisdropped"),
            QueryExecutor::QueryParams(1, 2), true,
            {QueryBindValue(QStringLiteral("schema"),
                            info.tableSchema.isEmpty() ? QStringLiteral("s_content") : info.tableSchema),
             QueryBindValue(QStringLiteral("table"), info.tableName),
             QueryBindValue(QStringLiteral("column"), info.fieldName)},
            QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        if (!column.result || column.isEmpty())
            return nullptr;
        const QString type = column.getRecordValue(0, column.records.first()).toString();
        const bool deterministic = column.getRecordValue(1, column.records.first()).toBool();
        static const QStringList numbers{QStringLiteral("bigint"), QStringLiteral("integer"),
                                         QStringLiteral("smallint")};
        static const QStringList texts{QStringLiteral("text"), QStringLiteral("character varying")};
        if (link ? !numbers.contains(type) : !(texts.contains(type) && deterministic))
            return nullptr;
        fields << CsvSearchIndex::Field{search->alias, link};
        schema = info.tableSchema.isEmpty() ? QStringLiteral("s_content") : info.tableSchema;
        table = info.tableName;
        allWritten = allWritten && std::any_of(queryFields.cbegin(), queryFields.cend(), [&](const FieldInfo &f) {
                         return f.fieldName == info.fieldName;
                     });
    }
    const QueryExecutor::QueryResult others = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT (SELECT count(*) FROM pg_trigger g JOIN pg_proc p ON p.oid = g.tgfoid WHERE "
                       "g.tgrelid = r.oid AND NOT g.tgisinternal AND p.proname NOT IN ('tf_write_history', "
                       "'tf_version_changed')) + (SELECT count(*) FROM pg_rewrite w WHERE w.ev_class = r.oid) AS "
                       "others FROM pg_class r JOIN pg_namespace n ON n.oid = r.relnamespace WHERE n.nspname = "
                       ":schema AND r.relname = :table"),
        QueryExecutor::QueryParams(1, 1), true,
        {QueryBindValue(QStringLiteral("schema"), schema), QueryBindValue(QStringLiteral("table"), table)},
        QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    storedAsWritten = allWritten && others.result && !others.isEmpty() &&
                      others.getRecordValue(0, others.records.first()).toLongLong() == 0;
    return new CsvSearchIndex(alias, fields, classifier);
}

// The search values a row's record was written with, as the data unit binds
// them: false when a search field was not written by the row or its value
// may be stored otherwise (trailing blanks, which a varchar of a length
// cuts).
bool CsvDataImporter::writtenSearchParts(const QList<InformationStructureHelper::FieldPointer> &searchFields,
                                         const QVector<bool> &links, const QList<FieldInfo> &fields,
                                         const QSet<QString> &written, QStringList &parts)
{
    parts.clear();
    for (int s = 0; s < searchFields.size(); ++s) {
        const auto &search = searchFields.at(s);
        if (!written.contains(search->alias))
            return false;
        const auto field = std::find_if(fields.cbegin(), fields.cend(),
                                        [&](const FieldInfo &f) { return f.fieldMetaAlias == search->alias; });
        if (field == fields.cend() || field->calcField || field->fieldName.isEmpty())
            return false;
        const QVariant bound = FieldInfo::convertFieldValueForBind(field->currentValue, *field, QString());
        if (bound.isNull()) {
            parts << QStringLiteral("N");
        } else if (links.value(s)) {
            bool ok = false;
            const qulonglong id = bound.toULongLong(&ok);
            if (!ok || id == 0)
                return false;
            parts << CsvSearchIndex::Condition::id(id).value;
        } else {
            if (bound.type() != QVariant::String)
                return false;
            const QString text = bound.toString();
            if (!text.isEmpty() && text.at(text.size() - 1).isSpace())
                return false;
            parts << CsvSearchIndex::Condition::text(text).value;
        }
    }
    return true;
}

// A row's condition on a search field as the query per row builds it: an
// empty value of a string field finds NULL or '', of another field NULL; a
// value is compared as the field's database form (a link's id is added by
// the caller).
CsvSearchIndex::Condition CsvDataImporter::textSearchCondition(const FieldInfo &info, const QString &value) const
{
    if (value.isEmpty())
        return {info.fieldType.editType == QLatin1String("string") || info.fieldType.editType.isEmpty()
                    ? CsvSearchIndex::Condition::Blank
                    : CsvSearchIndex::Condition::Null,
                QString()};
    const QVariant converted = convertFieldValueToDbValue(info, trimmed(value));
    if (converted.isNull())
        return {CsvSearchIndex::Condition::Never, QString()};
    return CsvSearchIndex::Condition::text(converted.toString());
}

// A row that sets the record's id or uuid is inserted on its own (the
// insert of several records writes them under other conditions).
bool CsvDataImporter::setsRecordKey(const QList<FieldInfo> &fields)
{
    for (const FieldInfo &field : fields) {
        if ((field.fieldName == QLatin1String("id") || field.fieldMetaAlias == QStringLiteral("Код")) &&
            field.currentValue.toULongLong() != 0)
            return true;
        if ((field.fieldName == QLatin1String("uuid") || field.fieldMetaAlias == QStringLiteral("УУИД")) &&
            !field.currentValue.toString().isEmpty())
            return true;
    }
    return false;
}

bool CsvDataImporter::importData(quint64 protocolId, quint64, quint64 ruleId, const QString &fileName)
{
    countInsertesItems = countUpdatedItems = countSkippedItems = 0;
    usedSearchIndex = false;
    searchIndexPeak = 0;
    heldPeak = 0;
    // The file is read twice, a record at a time: once to check it whole
    // before anything is written (the records, their encoding, their
    // values), once to import it; the rows of one search batch are all it
    // holds at a time (the whole file read into a model took 27 times its
    // size: 1.1 GB for 40 MB).
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Ошибка открытия файла %1.").arg(fileName));
    QStringList columns;
    QHash<QString, int> columnIndex;
    int rowCount = 0;
    {
        csv::RecordReader reader(&file, separator, textSeparator, encoding);
        const bool headed = reader.next(&columns);
        if (!reader.errorString().isEmpty())
            return fail(reader.errorString());
        if (!headed)
            return fail(QStringLiteral("Файл пуст: в нем нет строки заголовка с именами полей."));
        // The header is indexed once. A column named twice leaves unknown
        // which value is meant: refused before a record is read.
        for (int c = 0; c < columns.size(); ++c) {
            const QString &name = columns.at(c);
            if (name.isEmpty())
                continue;
            const auto known = columnIndex.constFind(name);
            if (known != columnIndex.constEnd())
                return fail(QStringLiteral("Колонка <b>%1</b> указана в заголовке файла дважды (колонки %2 и %3).")
                                .arg(name)
                                .arg(known.value() + 1)
                                .arg(c + 1));
            columnIndex.insert(name, c);
        }
        // A record of more values than the header has columns lost some of
        // them to a separator taken for one (a text separator not given, or
        // wrong): nothing is written rather than shifted values. Empty
        // values after the last column (a separator at the end of the line)
        // lose nothing. A record of fewer values is refused the same way
        // (its missing fields were stored empty and the import told a
        // success); an empty value at its end ("a;") is a value.
        QStringList values;
        while (reader.next(&values)) {
            ++rowCount;
            int used = values.size();
            while (used > columns.size() && values.at(used - 1).isEmpty())
                --used;
            if (used > columns.size())
                return fail(QStringLiteral("В записи %1 файла значений больше (%2), чем колонок в заголовке (%3): "
                                           "проверьте разделитель и ограничитель текста.")
                                .arg(rowCount)
                                .arg(used)
                                .arg(columns.size()));
            if (used < columns.size())
                return fail(QStringLiteral("В записи %1 файла значений меньше (%2), чем колонок в заголовке (%3): "
                                           "проверьте разделитель и ограничитель текста.")
                                .arg(rowCount)
                                .arg(used)
                                .arg(columns.size()));
        }
        if (!reader.errorString().isEmpty())
            return fail(reader.errorString());
    }
    if (!file.seek(0))
        return fail(QStringLiteral("Ошибка чтения файла %1.").arg(fileName));
    // The rows from the one the import stands on to the end of its search
    // batch; earlier ones are dropped as the import moves on.
    csv::RecordReader rowReader(&file, separator, textSeparator, encoding);
    {
        QStringList header;
        rowReader.next(&header);
    }
    QList<QStringList> window;
    int windowFirst = 0;
    // The characters of the rows read ahead (those waiting to be written
    // are among them: a batch starts with the writes of the one before).
    qint64 windowChars = 0;
    const auto forgetBefore = [&](int row) {
        QStringList skipped;
        while (windowFirst < row) {
            if (!window.isEmpty())
                windowChars -= charsOf(window.takeFirst());
            else if (!rowReader.next(&skipped))
                break;
            ++windowFirst;
        }
    };
    const auto rowValues = [&](int row) -> QStringList {
        while (windowFirst + window.size() <= row) {
            QStringList values;
            if (!rowReader.next(&values))
                return QStringList();
            windowChars += charsOf(values);
            heldPeak = qMax(heldPeak, windowChars);
            window << values;
        }
        return window.at(row - windowFirst);
    };
    const auto valueOf = [&](const QString &column, int row) {
        const int at = columnIndex.value(column, -1);
        return at < 0 ? QString() : rowValues(row).value(at);
    };
    linkCache = CsvLinkCache(1000);
    unsiHash = loadUnsiHash();
    // New records of consecutive rows wait to be inserted together;
    // whatever failure comes first in row order is the one reported.
    struct PendingInserts
    {
        QList<QList<FieldInfo>> rows;
        QList<QStringList> parts;
        // What each row asks of the search fields (its links resolved) and
        // the fields it writes: the rows are asked again before the insert.
        QList<QList<CsvSearchIndex::Condition>> conditions;
        QList<QSet<QString>> written;
        QSet<QString> keys;
        int binds = 0;
    } pending;
    // A row not found that finds a record when asked again just before its
    // insert (another session committed it since the index read): the
    // record is updated with the row's fields (or the row skipped), as a
    // row found at once; the row's fields are those made for the insert.
    std::function<bool(quint64, const QList<FieldInfo> &, const QSet<QString> &, const QStringList *)> writeFound;
    // The ids written, for the archiving of a classifier's other records.
    QStringList codes;
    bool keepCodes = true;
    CsvSearchIndex *pendingIndex = nullptr;
    QString pendingPurpose;
    QString pendingAlias;
    // The updates of consecutive found rows wait too, to go to the
    // connection's thread together (never beside waiting inserts: the
    // writes keep the order of the rows); the first refused one fails the
    // import as its own update did, nothing after it is written.
    ObjectDataHelper::UpdateSeries *queuedUpdates = nullptr;
    auto sendUpdates = [&]() {
        if (!queuedUpdates || queuedUpdates->queued() == 0)
            return true;
        int written = 0;
        const bool ok = queuedUpdates->send(written).result == success;
        countUpdatedItems += written;
        if (!ok)
            fail(QStringLiteral("Ошибка обновления данных в <b>%1</b>.").arg(pendingAlias));
        return ok;
    };
    auto flush = [&]() {
        if (!sendUpdates())
            return false;
        if (pending.rows.isEmpty())
            return true;
        // The rows are asked again, together, just before their insert: a
        // record committed by another session since the index read it is
        // found (the index read a dictionary once, a batch's candidates
        // once, and the row inserted a second record).
        if (!pendingIndex->refetch(pending.conditions)) {
            pending = PendingInserts();
            fail(pendingIndex->getErrorText());
            return false;
        }
        PendingInserts waiting;
        waiting.rows.swap(pending.rows);
        waiting.parts.swap(pending.parts);
        waiting.conditions.swap(pending.conditions);
        waiting.written.swap(pending.written);
        pending = PendingInserts();
        QVector<quint64> foundIds(waiting.rows.size(), 0);
        QList<QList<FieldInfo>> inserted;
        QList<QStringList> insertedParts;
        for (int i = 0; i < waiting.rows.size(); ++i) {
            foundIds[i] = pendingIndex->find(waiting.conditions.at(i));
            if (foundIds.at(i) == 0) {
                inserted << waiting.rows.at(i);
                insertedParts << waiting.parts.at(i);
            }
        }
        QList<quint64> ids;
        const bool ok = inserted.isEmpty() ||
                        (objectDataHelper &&
                         objectDataHelper->insertObjects(pendingPurpose, ids, inserted, false).result == success &&
                         ids.size() == inserted.size());
        if (!ok) {
            fail(QStringLiteral("Ошибка записи данных в <b>%1</b>.").arg(pendingAlias));
            return false;
        }
        for (int i = 0; i < ids.size(); ++i) {
            pendingIndex->assign(ids.at(i), insertedParts.at(i));
            if (keepCodes)
                codes << QString::number(ids.at(i));
        }
        countInsertesItems += ids.size();
        // The rows' keys differ (a row that could find a waiting one's
        // record had it inserted first): the records found are others'.
        for (int i = 0; i < waiting.rows.size(); ++i)
            if (foundIds.at(i) != 0
                && !(writeFound && writeFound(foundIds.at(i), waiting.rows.at(i), waiting.written.at(i), &waiting.parts.at(i))))
                return false;
        return true;
    };
    struct FlushReset
    {
        std::function<bool()> &function;
        ~FlushReset() { function = nullptr; }
    } flushReset{flushPendingInserts};
    auto failed = [&](const QString &text) {
        unsiHash.clear();
        if (!flush())
            return false;
        return fail(text);
    };
    if (!receiverStructure || !sourceStructure)
        return failed(QStringLiteral("Ошибка получения правила преобразования (Код %1) протокола обмена (Код %2).")
                          .arg(ruleId)
                          .arg(protocolId));

    const InformationStructureHelper::EntityRulePointer rule = receiverStructure->getMigrationEntityRule(ruleId);
    if (!rule)
        return failed(QStringLiteral("Ошибка получения правила преобразования (Код %1) протокола обмена (Код %2).")
                          .arg(ruleId)
                          .arg(protocolId));
    InformationStructureHelper::EntityPointer receiving = receiverStructure->getEntity(rule->externalEntityId);
    if (!receiving)
        return failed(QStringLiteral("Ошибка получения объекта приемника (%1) сущности из информационной стуктуры.")
                          .arg(rule->externalEntityId));
    if (!sourceStructure->getEntity(rule->dbEntityId))
        return failed(QStringLiteral("Ошибка получения объекта источника (%1) сущности из информационной стуктуры.")
                          .arg(rule->dbEntityId));
    const QString alias = receiving->alias;
    const QList<InformationStructureHelper::FieldPointer> noFields;
    const auto fieldRules = receiverStructure->getMigrationFieldRulesByParentRuleId(rule->id);
    if (fieldRules.isEmpty())
        return failed(QStringLiteral("Не указано ни одного правила преобразования полей для правила преобразования "
                                     "сущности: <b>%1</b>.")
                          .arg(rule->name));
    QList<InformationStructureHelper::FieldPointer> entityFields =
        receiverStructure->getEntityFields(receiving, 0, InformationStructureHelper::Attribute);

    QMultiHash<QString, QString> columnMap;
    for (const auto &fieldRule : fieldRules) {
        const auto source = sourceStructure->getEntityField(fieldRule->dbFieldId);
        if (!source)
            return failed(QStringLiteral("Не нейдено поле источник(Код %1) сущности (<b>%2</b>) информационной "
                                         "структуры.")
                              .arg(fieldRule->dbFieldId)
                              .arg(alias));
        const auto target = receiverStructure->getEntityField(fieldRule->externalFieldId);
        if (!target)
            return failed(QStringLiteral("Не нейдено поле приемник(Код %1) сущности (<b>%2</b>) информационной "
                                         "структуры.")
                              .arg(fieldRule->externalFieldId)
                              .arg(alias));
        if (source->alias.isEmpty())
            return failed(QStringLiteral("Не указан псевдоним поля источника(Код %1) сущности (<b>%2</b>) "
                                         "информационной структуры.")
                              .arg(fieldRule->dbFieldId)
                              .arg(alias));
        if (target->alias.isEmpty())
            return failed(QStringLiteral("Не указан псевдоним поля приемника(Код %1) сущности (<b>%2</b>) "
                                         "информационной структуры.")
                              .arg(fieldRule->externalFieldId)
                              .arg(alias));
        columnMap.insert(source->alias, target->alias);
    }
    for (const QString &column : columns)
        if (!columnMap.contains(column))
            return failed(QStringLiteral("Не найдено поле сущности <b>%1</b>").arg(column));
    // A header alone imports nothing: that is no success.
    if (rowCount == 0)
        return failed(QStringLiteral("В файле нет ни одной записи после строки заголовка: импортировать нечего."));

    loadFieldInfosForEntity(alias);
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(alias, true) : nullptr;
    if (!unit || unit->isEmpty() || !plainName(alias))
        return failed(QStringLiteral("Ошибка получения модуля данных <b>%1</b>.").arg(alias));
    const QString purpose = unit->getDataPurpose();
    const QList<InformationStructureHelper::FieldPointer> searchFields =
        receiverStructure->getFindFields(receiving, protocolId);
    const QPair<quint64, bool> classifier = unsiHash.value(alias, qMakePair(quint64(0), false));
    const bool classifierMode = classifier.first != 0 && classifier.second;
    keepCodes = classifierMode && archiveOldItems;

    if (clearBeforeLoad) {
        const QString kind = classifierMode ? QStringLiteral("классификатора") : QStringLiteral("справочника");
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(
                QStringLiteral("Очистка записей %1 <b>%2</b>...").arg(kind, alias), 1);
        QString text = QStringLiteral("DELETE FROM Справочник.%1").arg(alias);
        if (classifierMode)
            text += QStringLiteral(" WHERE Классификатор = %1").arg(classifier.first);
        if (!runStatement(text).result)
            return failed(QStringLiteral("Ошибка очистки %1 <b>%2</b>.").arg(kind, alias));
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Импорт данных..."), rowCount);

    // The defaults of new records, made once (a per-record default such as
    // a generated uuid made again for each new record).
    const RecordDefaults recordDefaults(unit);
    const QList<FieldInfo> &defaults = recordDefaults.fields();
    // A record the import updates gets the import's time as its version,
    // so a form holding an older copy sees that it changed under it instead
    // of saving that copy over the import.
    int versionIndex = -1;
    for (int d = 0; d < defaults.size() && versionIndex < 0; ++d)
        if (defaults.at(d).fieldName == QLatin1String("version_stamp"))
            versionIndex = d;
    const QDateTime importTime = QDateTime::currentDateTime();
    writeFound = [&](quint64 id, const QList<FieldInfo> &insertFields, const QSet<QString> &written,
                     const QStringList *parts) {
        if (!rule->replaceExistingObjects) {
            ++countSkippedItems;
            return true;
        }
        QList<FieldInfo> fields;
        for (const FieldInfo &field : insertFields)
            if (written.contains(field.fieldMetaAlias))
                fields << field;
        if (versionIndex >= 0 && !written.contains(defaults.at(versionIndex).fieldMetaAlias)) {
            fields << defaults.at(versionIndex);
            fields.last().currentValue = importTime;
        }
        if (objectDataHelper->updateObject(purpose, id, fields, false).result != success)
            return fail(QStringLiteral("Ошибка обновления данных в <b>%1</b>.").arg(alias));
        ++countUpdatedItems;
        if (parts)
            searchIndex->assign(id, *parts);
        else if (!searchIndex->readBack(id))
            return fail(searchIndex->getErrorText());
        if (keepCodes)
            codes << QString::number(id);
        return true;
    };
    struct WriteFoundReset
    {
        std::function<bool(quint64, const QList<FieldInfo> &, const QSet<QString> &, const QStringList *)> &function;
        ~WriteFoundReset() { function = nullptr; }
    } writeFoundReset{writeFound};
    // The rows find their records in an index of the dictionary kept by
    // the search values (one query per batch of rows) where the index can
    // tell equality as the database does; else each row asks the database.
    bool storedAsWritten = false;
    QScopedPointer<CsvSearchIndex> index(searchEachRow || searchFields.isEmpty()
                                             ? nullptr
                                             : makeSearchIndex(alias, purpose, searchFields,
                                                               classifierMode ? classifier.first : 0,
                                                               storedAsWritten));
    searchIndex = index.data();
    struct IndexReset
    {
        CsvSearchIndex *&pointer;
        int &peak;
        ~IndexReset()
        {
            if (pointer)
                peak = pointer->largestHeld();
            pointer = nullptr;
        }
    } indexReset{searchIndex, searchIndexPeak};
    usedSearchIndex = !index.isNull();
    // Deferred inserts need the records' search values as written, and one
    // transaction (without it the rows before a failure stay, one by one).
    const bool deferInserts = index && storedAsWritten && makeInTransaction && dbUtils;
    pendingIndex = index.data();
    pendingPurpose = purpose;
    pendingAlias = alias;
    if (deferInserts)
        flushPendingInserts = flush;
    // A file of several batches reads a dictionary of up to 200,000 records
    // once; the index lets it go when the records written make it larger.
    // (It read one of up to four times the file's rows as well, and kept
    // every record the import wrote: what it held grew with the file.)
    if (index && rowCount > searchBatchRows && wholeDictionaryUpTo >= 0 &&
        !index->loadAllUpTo(wholeDictionaryUpTo))
        return failed(index->getErrorText());
    // What the rows need of the search fields and of the fields each column
    // writes, found once (each row asked the structure and the field list
    // again): the field rule, whether it is a link and where its linked
    // records are found, the field's information.
    struct Target
    {
        QString alias;                                  // the receiving field
        InformationStructureHelper::FieldPointer field; // null: unknown, the first row fails
        bool link = false;
        QString linkTable; // a link whose table and search field are known
        QString linkSearch;
        FieldInfo info;
        bool text = false; // a text field: takes the cell's text (takesText)
        int defaultIndex = -1; // the field among the defaults of new records
    };
    auto targetOf = [&](const QString &fieldAlias, const InformationStructureHelper::FieldPointer &field) {
        Target target;
        target.alias = fieldAlias;
        target.field = field;
        QString linkTable;
        target.link = field && isEntityLinkType(field, linkTable);
        // Unknown here, a link fails on the first row that names a record.
        if (target.link && !linkSearchOf(field, alias, protocolId, target.linkTable, target.linkSearch).isEmpty())
            target.linkTable.clear();
        getFieldInfo(alias, fieldAlias, target.info);
        for (int d = 0; d < defaults.size() && target.defaultIndex < 0; ++d) {
            if (defaults.at(d).fieldMetaAlias == fieldAlias)
                target.defaultIndex = d;
        }
        target.text = takesText(target.info);
        return target;
    };
    // The id of the record a link's value names (resolveLink, its table and
    // search field known).
    auto linkId = [&](const Target &target, const QString &value) {
        if (target.linkTable.isEmpty())
            return resolveLink(target.field, alias, protocolId, value);
        return getLinkValueId(target.linkTable, target.linkSearch, value, QString(), target.linkTable == alias);
    };
    QVector<Target> searchTargets;
    QVector<bool> searchLinks;
    for (const auto &search : searchFields) {
        searchTargets << targetOf(search->alias, search);
        searchLinks << searchTargets.last().link;
    }
    QVector<QVector<Target>> columnTargets(columns.size());
    for (int c = 0; c < columns.size(); ++c)
        for (const QString &receivingAlias : columnMap.values(columns.at(c)))
            columnTargets[c] << targetOf(receivingAlias, receiverStructure->findFieldByAlias(entityFields, receivingAlias));
    // The rows' updates as one series: the statement made once and, in the
    // import's transaction, prepared once and run with each row's values.
    ObjectDataHelper::UpdateSeries updates(purpose);
    // Queued updates need what deferred inserts need (a row's search values
    // known without reading its record back, one transaction).
    const bool queueUpdates = deferInserts && updates.queues();
    struct QueueReset
    {
        ObjectDataHelper::UpdateSeries *&pointer;
        ~QueueReset() { pointer = nullptr; }
    } queueReset{queuedUpdates};
    if (queueUpdates)
        queuedUpdates = &updates;
    // The events wait between rows for a while at most (each row's turn of
    // the event loop cost as much as the row's own work).
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The first row after the search batch read last.
    int batchEnd = 0;
    for (int row = 0; row < rowCount; ++row) {
        forgetBefore(row);
        if (systemUtils && !systemUtils->refreshWaitDialog(row, true) && stopOnCancel) {
            // Nothing waiting is written: the transaction takes the rest back.
            unsiHash.clear();
            return fail(cancelledText());
        }
        if (row == 0 || sinceEvents.elapsed() >= 20) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        bool found = false;
        quint64 foundId = 0;
        QList<CsvSearchIndex::Condition> conditions;
        if (index) {
            if (row == batchEnd) {
                if (!flush())
                    return false;
                // The batches before are stored: the index holds this one.
                // It ends at searchBatchRows rows, or after the row that
                // takes the rows read ahead past rowsHeldAtMost characters
                // is read (it starts the next batch; a row longer alone
                // makes a batch alone).
                index->startBatch(wholeDictionaryUpTo);
                QList<QList<CsvSearchIndex::Condition>> batch;
                for (int next = row; next < qMin(rowCount, row + searchBatchRows); ++next) {
                    if (next > row) {
                        rowValues(next);
                        if (windowChars > rowsHeldAtMost)
                            break;
                    }
                    batchEnd = next + 1;
                    QList<CsvSearchIndex::Condition> conditions;
                    for (const Target &search : qAsConst(searchTargets))
                        conditions << textSearchCondition(search.info, valueOf(search.alias, next));
                    batch << conditions;
                }
                if (!index->fetch(batch))
                    return failed(index->getErrorText());
            }
            for (const Target &search : qAsConst(searchTargets)) {
                const QString value = valueOf(search.alias, row);
                if (value.isEmpty() || !search.link) {
                    conditions << textSearchCondition(search.info, value);
                    continue;
                }
                const quint64 id = linkId(search, trimmed(value));
                if (error)
                    return failed(lastErrorText);
                conditions << CsvSearchIndex::Condition::id(id);
            }
            foundId = index->find(conditions);
            // A waiting record would have a larger id than any record
            // found; when only it matches, it is inserted first.
            if (foundId == 0 && !pending.keys.isEmpty()) {
                for (const QString &key : index->candidateKeys(conditions)) {
                    if (!pending.keys.contains(key))
                        continue;
                    if (!flush())
                        return false;
                    foundId = index->find(conditions);
                    break;
                }
            }
            found = foundId != 0;
            if (found && !rule->replaceExistingObjects) {
                ++countSkippedItems;
                continue;
            }
        } else if (!searchFields.isEmpty()) {
            QStringList conditions;
            QueryBindValueList binds;
            if (classifierMode)
                conditions << QStringLiteral("%1.Классификатор = %2").arg(alias).arg(classifier.first);
            int bindIndex = 0;
            for (const auto &search : searchFields) {
                if (!plainName(search->alias))
                    return failed(QStringLiteral("Ошибка получения поля сущности <b>%1</b>.").arg(search->alias));
                FieldInfo info;
                getFieldInfo(alias, search->alias, info);
                const QString value = valueOf(search->alias, row);
                if (value.isEmpty()) {
                    conditions << (info.fieldType.editType == QLatin1String("string") || info.fieldType.editType.isEmpty()
                                       ? QStringLiteral(" ( %1.%2 IS NULL or %1.%2 = '' ) ").arg(alias, search->alias)
                                       : QStringLiteral("%1.%2 IS NULL ").arg(alias, search->alias));
                    continue;
                }
                const QString text = trimmed(value);
                QString linkTable;
                if (isEntityLinkType(search, linkTable)) {
                    const quint64 id = resolveLink(search, alias, protocolId, text);
                    if (error)
                        return failed(lastErrorText);
                    conditions << QStringLiteral("%1.%2 = %3").arg(alias, search->alias).arg(id);
                } else {
                    const QString bind = QStringLiteral("search%1").arg(bindIndex++);
                    conditions << QStringLiteral("%1.%2 = :%3").arg(alias, search->alias, bind);
                    const QVariant typed = convertFieldValueToDbValue(info, text);
                    if (!takesText(info) && !readsAsItsType(info, text, typed))
                        return failed(unreadableCell(text, search->alias, row));
                    binds << QueryBindValue(bind, typed);
                }
            }
            // One query finds the first matching record (the data unit's
            // refresh would count and then load it: two round trips a row).
            const QueryExecutor::QueryResult match =
                runSelect(QStringLiteral("SELECT %1.Код AS Код FROM Справочник.%1 AS %1 WHERE %2 ORDER BY %1.Код "
                                         "LIMIT 1")
                              .arg(alias, conditions.join(QStringLiteral(" AND "))),
                          {QStringLiteral("Код")}, binds);
            if (!match.result)
                return failed(QStringLiteral("Ошибка получения модуля данных <b>%1</b>.").arg(alias));
            found = !match.isEmpty();
            foundId = firstValue(match, QStringLiteral("Код"));
            if (found && !rule->replaceExistingObjects) {
                ++countSkippedItems;
                continue;
            }
        }
        if (!found && rule->doNotCreateIfNotFound) {
            ++countSkippedItems;
            continue;
        }
        QList<FieldInfo> fields = found ? QList<FieldInfo>() : recordDefaults.forRecord();
        QSet<QString> written;
        auto setField = [&](const Target &target, const QVariant &value) {
            // A user's password digest and salt never come with an import: a
            // stored user keeps his, a new one has none.
            if (zvdata::isUsersSecret(alias, target.alias))
                return;
            written.insert(target.alias);
            for (FieldInfo &f : fields)
                if (f.fieldMetaAlias == target.alias) {
                    f.currentValue = value;
                    return;
                }
            if (target.defaultIndex >= 0) {
                fields << defaults.at(target.defaultIndex);
                fields.last().currentValue = value;
            }
        };
        const QStringList rowCells = rowValues(row);
        for (int c = 0; c < columns.size(); ++c) {
            const QString value = trimmed(rowCells.value(c));
            for (const Target &target : qAsConst(columnTargets.at(c))) {
                if (!target.field)
                    return failed(QStringLiteral("Ошибка получения поля сущности <b>%1</b>.").arg(target.alias));
                QVariant typed;
                if (target.link) {
                    if (!value.isEmpty()) {
                        const quint64 id = linkId(target, value);
                        if (error)
                            return failed(lastErrorText);
                        typed = QVariant::fromValue<qulonglong>(id);
                    }
                } else if (!value.isEmpty()) {
                    typed = cellValue(target.info, value, target.text);
                    if (!target.text && !readsAsItsType(target.info, value, typed))
                        return failed(unreadableCell(value, target.alias, row));
                }
                setField(target, typed);
            }
        }
        if (found && versionIndex >= 0 && !written.contains(defaults.at(versionIndex).fieldMetaAlias)) {
            fields << defaults.at(versionIndex);
            fields.last().currentValue = importTime;
        }
        quint64 id = 0;
        QStringList parts;
        const bool partsKnown =
            index && storedAsWritten && writtenSearchParts(searchFields, searchLinks, fields, written, parts);
        if (!found && deferInserts && partsKnown && !setsRecordKey(fields) &&
            pending.binds + fields.size() <= maxDeferredBinds) {
            if (!sendUpdates())
                return false;
            pending.rows << fields;
            pending.parts << parts;
            pending.conditions << conditions;
            pending.written << written;
            pending.keys.insert(CsvSearchIndex::keyOf(parts));
            pending.binds += fields.size();
            continue;
        }
        // Writes keep the order of the rows.
        if (found && queueUpdates && partsKnown) {
            if (!pending.rows.isEmpty() && !flush())
                return false;
            updates.queue(foundId, fields, false);
            index->assign(foundId, parts);
            if (keepCodes)
                codes << QString::number(foundId);
            if (updates.queued() >= queuedUpdatesAtMost && !flush())
                return false;
            continue;
        }
        if (!flush())
            return false;
        if (found) {
            id = foundId;
            if (objectDataHelper->updateObject(purpose, id, fields, false).result != success)
                return failed(QStringLiteral("Ошибка обновления данных в <b>%1</b>.").arg(alias));
            ++countUpdatedItems;
        } else {
            // Asked again just before the insert (see flush).
            if (index) {
                if (!index->refetch({conditions}))
                    return failed(index->getErrorText());
                if (const quint64 other = index->find(conditions)) {
                    if (!writeFound(other, fields, written, partsKnown ? &parts : nullptr))
                        return false;
                    continue;
                }
            }
            if (objectDataHelper->insertObjectWithUUID(purpose, id, fields, false).result != success)
                return failed(QStringLiteral("Ошибка записи данных в <b>%1</b>.").arg(alias));
            ++countInsertesItems;
        }
        if (index) {
            if (partsKnown)
                index->assign(id, parts);
            else if (!index->readBack(id))
                return failed(index->getErrorText());
        }
        if (keepCodes)
            codes << QString::number(id);
    }
    if (!flush())
        return false;

    if (classifier.first != 0) {
        QString countText;
        if (classifierMode) {
            if (archiveOldItems) {
                if (systemUtils)
                    systemUtils->setupWaitDialogProgress(
                        QStringLiteral("Перенос устаревших записей классификатора в архих..."), 1);
                QString text = QStringLiteral("UPDATE Справочник.%1 SET ПризнакАрхивнойЗаписи = true, "
                                              "ДатаПрекращенияДействия = :dateend ")
                                   .arg(alias);
                text += codes.isEmpty()
                            ? QStringLiteral(" WHERE Классификатор = %1").arg(classifier.first)
                            : QStringLiteral(" WHERE Классификатор = %1 AND NOT Код IN ( %2 ) ")
                                  .arg(classifier.first)
                                  .arg(codes.join(QStringLiteral(" , ")));
                if (!runStatement(text, {QueryBindValue(QStringLiteral("dateend"), QDate::currentDate())}).result)
                    return failed(QStringLiteral("Ошибка перевода устаревших записей в архив."));
            }
            countText = QStringLiteral("SELECT count(*) AS Кол FROM Справочник.ПозицииКлассификаторов AS ПК WHERE "
                                       "ПК.Классификатор = %1 ")
                            .arg(classifier.first);
        } else {
            countText = QStringLiteral("SELECT count(*) AS Кол FROM Справочник.%1 AS ПК").arg(alias);
        }
        const QueryExecutor::QueryResult count = runSelect(countText, {QStringLiteral("Кол")});
        if (!count.result || count.isEmpty())
            return failed(QStringLiteral("Ошибка подсчета записей классификатора."));
        if (!runStatement(QStringLiteral("UPDATE Справочник.КаталогКлассификаторов SET КоличествоЗаписей = %1 WHERE "
                                         "Код = %2")
                              .arg(firstValue(count, QStringLiteral("Кол")))
                              .arg(classifier.first))
                 .result)
            return failed(QStringLiteral("Ошибка обновления количества записей классификатора."));
    }
    linkCache.clear();
    unsiHash.clear();
    return true;
}
