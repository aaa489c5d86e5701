// The import side of the metadata exchange: objects of a "FileExchange"
// document written into the metabase in one transaction, links turned from
// uuids into this database's ids, and the deletion of absent objects.
#include "exchangedata1.h"
#include "exchangedata1_p.h"
#include "base64text.h"

#include "datahelper.h"
#include "dbutils.h"
#include "importlock.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QMultiMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

using exchangedata1::runNative;

// "schema.table" with each part quoted; empty when a part is not a plain
// identifier (the name comes from the document).
QString quotedTable(const QString &name)
{
    // The name is split at its dots and each part is checked separately, so one bad part rejects
    // the whole name. "s_meta.t_table" comes back as "s_meta"."t_table" with both parts in double
    // quotes. A caller must test for the empty result before putting the name into a statement.
    const QStringList parts = name.split(QLatin1Char('.'));
    QStringList quoted;
    for (const QString &part : parts) {
        if (!zvdb::isPlainIdentifier(part))
            return QString();
        quoted.append(QStringLiteral("\"%1\"").arg(part));
    }
    return quoted.join(QLatin1Char('.'));
}

// Unlike quotedTable, this accepts any name: an inner double quote is doubled, as SQL requires in
// a quoted identifier, so a"b becomes "a""b". The copy is needed because replace() changes the
// string it is called on.
QString quotedColumn(const QString &name)
{
    return QStringLiteral("\"%1\"").arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
}

} // namespace

// Common failure exit once the transaction is open. It rolls back, appends the message to whatever
// errors already holds and returns false, so a caller can write "return importFailed(...)". emitIt
// decides whether the message is also sent through refreshInfoUpload.
bool ExchangeData1::importFailed(QString &errors, const QString &message, bool emitIt)
{
    if (dbUtils)
        dbUtils->rollbackTransaction();
    // The request for a confirmation is good for one import only. Without this reset, a failed
    // import would leave it set for the next one.
    questionBeforeDownloadCommit = false;
    errors += message;
    if (emitIt)
        emit refreshInfoUpload(message);
    return false;
}

// Looks up the database id of the object with this uuid, using the table that the named rule
// writes to. The result 0 stands for every kind of miss: an unknown rule, no data unit, an
// unusable table name, a failed query or no such row. The import loop reads 0 as "not here yet"
// and puts the link off to its second pass.
qulonglong ExchangeData1::GetObjectIdOnUuid(const RulesExchange *rules, const QString &ruleName,
                                            const QString &uuid)
{
    const auto rule = rules->rules.constFind(ruleName);
    if (rule == rules->rules.constEnd())
        return 0;
    if (!rules->type.contains(QLatin1String("meta"))) {
        // A record of a project table: through its content data unit (the
        // table named by the receiver's last part, as the writer finds it).
        const QString alias = rule->receiver.split(QLatin1Char('.')).last();
        ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(alias, true) : nullptr;
        if (!unit)
            return 0;
        // The filter leaves only records with this uuid, and the id is then read from the first of
        // them. The field is addressed through the same alias that was used to find the unit.
        unit->refresh({QStringLiteral("%1.УУИД = :uuid").arg(alias)}, {QueryBindValue(QStringLiteral("uuid"), uuid)},
                      QStringList(), QStringList(), QStringList(), true);
        return unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
    }
    const QString table = quotedTable(rule->receiver);
    if (table.isEmpty())
        return 0;
    // The table name cannot be a bound parameter, so it is quoted into the text, while the uuid is
    // bound.
    const QueryExecutor::QueryResult found =
        runNative(QStringLiteral("NATIVE SELECT id FROM %1 WHERE uuid = :uuid").arg(table),
                  QueryExecutor::QueryParams(1, 1), QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), uuid)});
    if (!found.result || found.records.isEmpty())
        return 0;
    return found.getRecordValue(0, found.records.first()).toULongLong();
}

QString ExchangeData1::metaImportRefused()
{
    return QStringLiteral("Импорт метаданных доступен только администратору.");
}

// Runs a whole import. Type, rights, schema and rules are checked before a transaction exists;
// then come the optional deletion, a first pass that writes each object, a second pass that fills
// in links to objects met later, the confirmation and the commit. errors is only appended to. With
// stopOnError false the method can return true and still leave messages there, since object and
// link failures are then noted and passed over.
bool ExchangeData1::DownloadXMLOnRulesExchange(const QDomDocument &document, const RulesExchange *rules,
                                               QString &errors, const QString &packageName, bool deleteBeforeImport,
                                               bool stopOnError, const QVariantMap &options)
{
    // DownloadObjectMeta adds a line here for its inserts and updates, and the confirmation shows
    // the list and its size, so lines from an earlier run must go first.
    changeMessages.clear();
    // A substring test, so both "meta" and "allmeta" count as metadata. The null check on rules
    // comes first because the later code reads rules without testing it again.
    const bool meta = rules && rules->type.contains(QLatin1String("meta"));
    if (!rules || (!meta && !rules->type.contains(QLatin1String("data")))) {
        questionBeforeDownloadCommit = false;
        const QString message = QStringLiteral("Не указан тип обмена. Загрузка отменена!");
        errors += message;
        emit refreshInfoUpload(message);
        return false;
    }
    // Exit for the checks made before startTransaction. It does the same as importFailed but
    // without a rollback, because there is nothing to roll back yet.
    auto refuse = [&](const QString &message) {
        questionBeforeDownloadCommit = false;
        errors += message;
        emit refreshInfoUpload(message);
        return false;
    };
    if (meta && !SecurityHelper::currentUserIsAdministrator())
        return refuse(metaImportRefused());
    const QString uuidField = meta ? QStringLiteral("uuid") : QStringLiteral("УУИД");
    // Filled for metadata only. DownloadObjectMeta takes its list of writable columns from it,
    // which is why an empty schema stops the import.
    ObjectHelper::MetaBaseSchema schema;
    if (meta)
        getMetaSchema(QStringLiteral("s_meta"), schema, QString());
    if (meta && schema.tables.isEmpty())
        return refuse(QStringLiteral("Ошибка получения мета схемы. Загрузка отменена!"));
    if (meta) {
        // A metadata rule writes the metabase table it is named after and
        // nothing else (never a content table).
        QSet<QString> metabaseTables;
        for (const ObjectHelper::MetaBaseTable &table : schema.tables)
            metabaseTables.insert(table.name);
        // Both names are checked: a rule named "t_table" passes only if s_meta has that table and
        // the receiver is exactly "s_meta.t_table". DownloadObjectMeta depends on this, as it
        // picks columns by rule.name but writes to rule.receiver.
        for (auto it = rules->rules.constBegin(); it != rules->rules.constEnd(); ++it) {
            if (!metabaseTables.contains(it->name) || it->receiver != QStringLiteral("s_meta.") + it->name)
                return refuse(addMessageUser(it->receiver, QStringLiteral("Правило метаданных \"%1\" пишет не в "
                                                                          "таблицу метабазы. Загрузка отменена!")
                                                               .arg(it.key())));
        }
    }
    const QDomElement root = document.documentElement();
    // From here to the commit, every exit has to end the transaction, through importFailed,
    // through deleteObjects' own failure path or by a direct rollback.
    if (!dbUtils || !dbUtils->startTransaction()) {
        questionBeforeDownloadCommit = false;
        errors += QStringLiteral("Ошибка выполнения запроса: BEGIN");
        return false;
    }
    // Another import running meanwhile is waited for: the rows it writes are
    // found by their uuids, not added a second time.
    if (!importlock::lockImports())
        return importFailed(errors, QStringLiteral("Ошибка выполнения запроса: %1").arg(importlock::lockStatement()),
                            true);
    // The metabase's foreign keys are deferrable: rows that refer to each
    // other (a table and its link field) are checked once, at commit.
    runNative(QStringLiteral("NATIVE SET CONSTRAINTS ALL DEFERRED"), QueryExecutor::QueryParams());
    // The deletion shares the transaction with the import, so if a later object fails, the deleted
    // rows come back with the rollback. DeleteAllObjects has already rolled back and reported when
    // it returns false; only the confirmation flag is left to clear.
    if (rules->type == QLatin1String("allmeta") && deleteBeforeImport) {
        if (!DeleteAllObjects(rules, errors)) {
            questionBeforeDownloadCommit = false;
            return false;
        }
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Загрузка данных"), root.childNodes().count());

    // Maps the uuid of each object written so far to its id here, across all rules. Links are
    // looked up in it first, which saves a query, and the second pass uses nothing else.
    QHash<QString, qulonglong> loaded;
    QList<DeferredLinks> deferred;
    for (QDomElement data = root.firstChildElement(QStringLiteral("data")); !data.isNull();
         data = data.nextSiblingElement(QStringLiteral("data"))) {
        const QString ruleName = data.attribute(QStringLiteral("name"));
        const auto found = rules->rules.constFind(ruleName);
        if (found == rules->rules.constEnd())
            return importFailed(errors,
                                addMessageUser(ruleName, QStringLiteral("Не нашли правила для загрузки. Загрузка "
                                                                        "отменена!")),
                                false);
        // A copy, because the loop below records value types in its properties while the caller's
        // rules are const. The same copy goes into DeferredLinks, so the second pass sees those
        // types too.
        RuleExchange rule = found.value();
        if (!rule.syncByUID)
            return importFailed(errors,
                                addMessageUser(rule.receiver, QStringLiteral("Синхронизация по полям поиска в данной "
                                                                             "загрузке еще не реализована. Загрузка "
                                                                             "отменена!")),
                                false);
        // values holds what can be written at once, keyed by column; links holds column and uuid
        // for targets that were not found. A column is not put in both.
        QVariantMap values;
        QMap<QString, QString> links;
        for (QDomElement property = data.firstChildElement(QStringLiteral("property")); !property.isNull();
             property = property.nextSiblingElement(QStringLiteral("property"))) {
            const QDomElement valueElement = property.firstChildElement(QStringLiteral("value"));
            // A property without a value element leaves its column out of the statement, so an
            // existing row keeps what it has. That differs from the null mark below, which clears
            // the column.
            if (valueElement.isNull())
                continue;
            const QString key = property.attribute(QStringLiteral("name"));
            // The writer's mark of a NULL: the column is set NULL (a link
            // removed in the source is removed here too).
            if (valueElement.attribute(QStringLiteral("null")) == QLatin1String("1")) {
                values.insert(key, QVariant());
                continue;
            }
            const QString ruleSync = property.attribute(QStringLiteral("ruleSync"));
            const QString text = valueElement.text();
            QVariant value;
            const QString receiverType = rule.properties.value(key).receiverType;
            // Empty text has two meanings. For the receiver types "text" and "t_text" it is stored
            // as an empty string; for any other type value stays an unset QVariant.
            if (!text.isEmpty() || receiverType == QLatin1String("text") || receiverType == QLatin1String("t_text")) {
                QString decoded = text;
                // A value that is not whole Base64 would be stored as another
                // text: the import stops, nothing of it kept.
                if (valueElement.attribute(QStringLiteral("base64")) == QLatin1String("1")
                    && !Base64Text::decodeUtf8(text, &decoded))
                    return importFailed(errors,
                                        QStringLiteral("Объект <%1>: значение свойства <%2> не читается как Base64. "
                                                       "Загрузка отменена!\n")
                                            .arg(rule.receiver, key),
                                        true);
                value = decoded;
            }
            rule.properties[key].valueType = property.attribute(QStringLiteral("type"));
            // A complex field of a record takes the component of the linked
            // table: its type alias here (the sender's type id is its own).
            if (!meta && !ruleSync.isEmpty() && rule.properties.value(key).receiverType == QLatin1String("complex"))
                rule.properties[key].valueType = getAliasTypeOnNameObject(ruleSync);
            // For a link, the element's text is the uuid of the target. It is swapped for an id in
            // this order: objects already written in this run, then a lookup in the database, then
            // the second pass.
            if (!text.isEmpty() && !ruleSync.isEmpty()) {
                if (loaded.contains(text)) {
                    values.insert(key, loaded.value(text));
                    continue;
                }
                // A metadata link names the rule it expects itself; a
                // record's link must name the table its field refers to
                // (any table of a complex field's components).
                if (!meta && rule.properties.value(key).receiverType != QLatin1String("complex")) {
                    const QString expected = getTypeAliasOnNameField(ruleName, key);
                    if (ruleSync != expected) {
                        values.insert(key, QVariant());
                        const QString message = addMessageUser(
                            ruleName, QStringLiteral("Рассогласование типа поля \"%1\": \"%2\" => \"%3\"(%4)")
                                          .arg(key, ruleSync, expected, value.toString()));
                        if (stopOnError)
                            return importFailed(errors, message, false);
                        errors += message;
                        continue;
                    }
                }
                const qulonglong id = GetObjectIdOnUuid(rules, ruleSync, text);
                // With no id found, the column stays out of values, so the first pass does not
                // touch it. The target may simply come later in the document.
                if (id)
                    values.insert(key, id);
                else
                    links.insert(key, text);
            } else {
                values.insert(key, value);
            }
        }
        // The uuid is the only key by which an object is matched to a row, so its absence ends the
        // import whatever stopOnError says.
        if (!values.contains(uuidField)) {
            const QString message = QStringLiteral("Объект <%1>: Не найдено свойство <%2>. Загрузка отменена!\n")
                                        .arg(rule.receiver, uuidField);
            return importFailed(errors, message, true);
        }
        const QString uuid = values.value(uuidField).toString();
        // This also catches a uuid property marked null="1": the key is then present in values,
        // but its QVariant converts to an empty string.
        if (uuid.isEmpty()) {
            const QString message = QStringLiteral("Объект <%1>: свойство <%2> не заполнено. Загрузка отменена!\n")
                                        .arg(rule.receiver, uuidField);
            return importFailed(errors, message, true);
        }
        // Remembered before the object is written. The second pass finds the row again by uuid and
        // so needs no id here.
        if (!links.isEmpty())
            deferred.append(DeferredLinks{rule, uuid, links});
        // The caller's package name replaces the one in the document, but only for objects that
        // carry the property. Others do not gain a package_name column this way.
        if (!packageName.isEmpty() && values.contains(QStringLiteral("package_name")))
            values.insert(QStringLiteral("package_name"), packageName);
        // Both writers return the id of the row, or 0 on failure. The false argument marks the
        // first pass, in which the row may still have to be added.
        const qulonglong id = meta ? DownloadObjectMeta(values, rule, uuidField, schema, false, options)
                                   : DownloadObjectData(values, rule, uuidField, false);
        // Only a successful write enters the uuid in loaded, so links to a failed object are not
        // resolved from it. A new object that links to itself is not in loaded yet either, and
        // gets that link in the second pass.
        if (id) {
            loaded.insert(uuid, id);
        } else {
            // The name is for the message only; when both properties are present, name_full wins.
            QString name;
            if (values.contains(QStringLiteral("Наименование")))
                name = values.value(QStringLiteral("Наименование")).toString();
            if (values.contains(QStringLiteral("name_full")))
                name = values.value(QStringLiteral("name_full")).toString();
            const QString message = addMessageUser(
                rule.receiver, QStringLiteral("Ошибка при работе c объектом <%1>(uuid:%2)").arg(name, uuid));
            if (stopOnError)
                return importFailed(errors, message, false);
            errors += message;
        }
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
    }
    // Second pass, possible only now that every object of the document has had its turn. If A
    // links to B and B comes later, A was first written without that column; once B has received,
    // say, id 57, A is updated here with 57. values holds just the uuid and the links found, so
    // other columns keep what the first pass wrote.
    for (const DeferredLinks &record : deferred) {
        QVariantMap values{{uuidField, record.uuid}};
        const QString objectName = QStringLiteral("%1:%2").arg(record.rule.receiver, record.uuid);
        const QString fields = QStringList(record.links.keys()).join(QLatin1Char(','));
        bool complete = true;
        // The database is not asked again: it was searched in the first pass, so a target still
        // missing can only have been added by this run and would be in loaded.
        for (auto it = record.links.constBegin(); it != record.links.constEnd(); ++it) {
            if (loaded.contains(it.value())) {
                values.insert(it.key(), loaded.value(it.value()));
                continue;
            }
            const QString message =
                addMessageUser(objectName, QStringLiteral("Не найдена ссылка по полю(-ям) %1.").arg(fields));
            if (stopOnError)
                return importFailed(errors, message, false);
            errors += message;
            complete = false;
        }
        Q_UNUSED(complete)
        if (!(meta ? DownloadObjectMeta(values, record.rule, uuidField, schema, true, options)
                   : DownloadObjectData(values, record.rule, uuidField, true))) {
            const QString message =
                addMessageUser(objectName, QStringLiteral("Ошибка при заполнении объекта по полю(-ям) %1").arg(fields));
            if (stopOnError)
                return importFailed(errors, message, false);
            errors += message;
        }
    }
    bool commit = true;
    // The question comes after all the writing, because only then is the list of changes complete;
    // the transaction stays open while the user decides. With no systemUtils there is nobody to
    // ask and the import goes on to the commit.
    if (questionBeforeDownloadCommit) {
        questionBeforeDownloadCommit = false;
        commit = !systemUtils ||
                 systemUtils->showQuestionMessage(
                     QStringLiteral("В базе данных будет произведено <b>%1</b> изменений").arg(changeMessages.size()),
                     QStringLiteral("Внести изменения в БД?"), changeMessages.join(QLatin1Char('\n')),
                     QStringLiteral("Загрузка данных"), QStringList(), 0, 4, true) != 0;
    }
    // A refusal is not an error: the changes are rolled back and false is returned with no message
    // added. A caller can therefore get false with errors still empty.
    if (!commit) {
        dbUtils->rollbackTransaction();
        return false;
    }
    // The deferred foreign keys are checked here: a dangling reference makes
    // the commit fail, and nothing of the import stays.
    const QueryExecutor::QueryResult checked =
        runNative(QStringLiteral("NATIVE SET CONSTRAINTS ALL IMMEDIATE"), QueryExecutor::QueryParams());
    // Checking the constraints in a statement of its own separates a broken reference from other
    // commit failures: the message names SET CONSTRAINTS here and COMMIT below.
    if (!checked.result) {
        return importFailed(errors,
                            QStringLiteral("Ошибка выполнения запроса: %1")
                                .arg(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE")),
                            true);
    }
    if (!dbUtils->commitTransaction())
        return importFailed(errors, QStringLiteral("Ошибка выполнения запроса: %1").arg(QStringLiteral("COMMIT")),
                            true);
    return true;
}

// Writes one metadata object: the row is looked up by uuid, then added, updated or, when the rule
// does not overwrite, left alone. Returns the row's id, or 0 on failure. It neither opens nor ends
// a transaction; the caller decides what a 0 means for the whole import.
qulonglong ExchangeData1::DownloadObjectMeta(const QVariantMap &values, const RuleExchange &rule,
                                             const QString &uuidField, const ObjectHelper::MetaBaseSchema &schema,
                                             bool secondPass, const QVariantMap &options)
{
    // Logging is on unless the caller's options turn it off explicitly.
    const bool writeLog = options.value(QStringLiteral("needWriteToSystemLog"), true).toBool();
    const QString table = quotedTable(rule.receiver);
    if (table.isEmpty())
        return 0;
    const QueryExecutor::QueryResult existing = runNative(
        QStringLiteral("NATIVE SELECT uuid, id FROM %1 WHERE uuid = :%2").arg(table, uuidField),
        QueryExecutor::QueryParams(1, 2),
        QueryBindValueList{QueryBindValue(uuidField, values.value(uuidField))});
    // A failed query must not be taken for "no such row", or the code below would try to add an
    // object that may exist already.
    if (!existing.result)
        return 0;
    const qulonglong existingId =
        existing.records.isEmpty() ? 0 : existing.getRecordValue(1, existing.records.first()).toULongLong();
    // The second pass only completes rows. If the first pass failed to add the object, there is
    // nothing to complete, and adding it now would create a row holding little more than a uuid
    // and links.
    if (secondPass && !existingId)
        return 0;
    // Turns the rule name into the purpose used for the log entry. "t_table" loses its prefix and
    // becomes "dict_table", "t_type" becomes "common_type", and "t_table_field" just becomes
    // "table_field".
    QString purpose = rule.name;
    if (purpose.startsWith(QLatin1String("t_")))
        purpose = purpose.mid(2);
    if (purpose == QLatin1String("table"))
        purpose = QStringLiteral("dict_table");
    else if (purpose == QLatin1String("type"))
        purpose = QStringLiteral("common_type");
    else if (purpose == QLatin1String("common_table_field"))
        purpose = QStringLiteral("table_field_common");

    // These lists grow together, so index n in each of them belongs to parameter p<n>. INSERT uses
    // columns and parameters, UPDATE uses assignments, and the search for the uuid's parameter
    // below relies on the shared index.
    QStringList assignments;
    QStringList columns;
    QStringList parameters;
    QueryBindValueList binds;
    for (const ObjectHelper::MetaBaseTable &schemaTable : schema.tables) {
        if (schemaTable.name != rule.name)
            continue;
        for (const ObjectHelper::MetaBaseField &field : schemaTable.fields) {
            // The loop runs over the catalogue's fields, not over the document's, so a property
            // with no matching column is left out without a message, and a column the document
            // does not mention is not written.
            if (!values.contains(field.name))
                continue;
            // Column names come from the catalogue; parameters are named p<n>
            // so that no name needs to be a plain identifier.
            const QString parameter = QStringLiteral("p%1").arg(binds.size());
            assignments.append(QStringLiteral("%1=:%2").arg(quotedColumn(field.name), parameter));
            columns.append(quotedColumn(field.name));
            parameters.append(QLatin1Char(':') + parameter);
            binds.append(QueryBindValue(parameter, values.value(field.name)));
        }
        break;
    }
    // title and name serve only the change list shown to the user; either may be empty.
    QString title;
    if (dataHelper)
        title = dataHelper->findDataUnitByTableName(rule.name).titleForOne;
    const QString name = values.contains(QStringLiteral("name_full")) ? values.value(QStringLiteral("name_full")).toString()
                         : values.contains(QStringLiteral("description"))
                             ? values.value(QStringLiteral("description")).toString()
                             : QString();
    // Called after the statement has succeeded, since an added object has no id before that. The
    // entry carries the statement together with its binds, so the p<n> names in it can be matched
    // to values. Without either helper no entry is written.
    auto writeSystemLog = [&](const QString &action, qulonglong id, const QString &statement) {
        if (!writeLog || !objectHelper || !objectDataHelper)
            return;
        const ObjectHelper::ObjectInfo info(purpose, id, 0);
        const QString typeAlias = objectHelper->fillObjectTypeAlias(info, true);
        const QString alias = objectHelper->fillObjectAlias(info, ObjectHelper::ObjectInfo(), true);
        const QString caption = objectHelper->fillObjectCaption(info, true);
        const QString tableName = objectHelper->fillObjectTableName(info, true);
        const QString fieldName = objectHelper->fillObjectFieldName(info, true);
        objectDataHelper->writeToSystemLog(action, QStringLiteral("Обмен метаданными.%1.%2").arg(typeAlias, alias),
                                           values.value(uuidField).toString(), QString(), QString(), caption, alias,
                                           tableName, fieldName, QString(), statement, binds);
    };
    if (!existingId) {
        // RETURNING hands back the id the database gave the new row. The caller needs it to turn
        // later links to this uuid into ids.
        const QString statement = QStringLiteral("NATIVE INSERT INTO %1 (%2) VALUES (%3) RETURNING id")
                                      .arg(table, columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(',')));
        changeMessages.append(QStringLiteral("Добавлено \"%1 (%2)\"").arg(title, name));
        const QueryExecutor::QueryResult inserted = runNative(statement, QueryExecutor::QueryParams(1, 1), binds);
        if (!inserted.result || inserted.records.isEmpty())
            return 0;
        const qulonglong id = inserted.getRecordValue(0, inserted.records.first()).toULongLong();
        writeSystemLog(QStringLiteral("Добавление"), id, statement);
        return id;
    }
    // The row stays as it is, yet its id is returned, so the caller counts this as success and can
    // still resolve links to the object.
    if (!rule.overwrite)
        return existingId;
    // Finds the number of the parameter that already carries the uuid, so that WHERE can use it a
    // second time. With uuid as p0 and name_full as p1, the statement sets
    // "uuid"=:p0,"name_full"=:p1 where "uuid" = :p0. If the uuid is not among the columns, the row
    // cannot be addressed and nothing is run.
    const int uuidParameter = [&]() {
        for (int i = 0; i < binds.size(); ++i) {
            if (columns.at(i) == quotedColumn(uuidField))
                return i;
        }
        return -1;
    }();
    if (uuidParameter < 0)
        return 0;
    const QString statement = QStringLiteral("NATIVE UPDATE %1 SET %2 WHERE %3 = :p%4")
                                  .arg(table, assignments.join(QLatin1Char(',')), quotedColumn(uuidField))
                                  .arg(uuidParameter);
    changeMessages.append(QStringLiteral("Обновлено \"%1 (%2)\"").arg(title, name));
    if (!runNative(statement, QueryExecutor::QueryParams(0), binds).result)
        return 0;
    writeSystemLog(QStringLiteral("Изменение"), existingId, statement);
    return existingId;
}

// ---- deletion ---------------------------------------------------------------------

bool ExchangeData1::DeleteAllObjects(const RulesExchange *rules, QString &errors)
{
    // The null pointer means that no uuid is kept; it also switches on the wider clean-up steps in
    // deleteObjects.
    return deleteObjects(nullptr, rules, errors);
}

bool ExchangeData1::DeleteNotFoundObjects(const QVariantMap &keptUuids, const RulesExchange *rules, QString &errors)
{
    // The keys of keptUuids are the uuids to keep; the map's values are not read.
    return deleteObjects(&keptUuids, rules, errors);
}

// Deletes the rows of the rules' tables whose uuid is not kept. It first collects the ids, then
// removes tables bound to their own fields as a group, then the rest in reverse rule order. It
// expects an open transaction: on failure it rolls back itself, on success it leaves the commit to
// the caller. An empty map is not the same as null: it keeps no uuid either, but skips the steps
// guarded by !keptUuids.
bool ExchangeData1::deleteObjects(const QVariantMap *keptUuids, const RulesExchange *rules, QString &errors)
{
    auto fail = [&](const QString &statement) {
        if (dbUtils)
            dbUtils->rollbackTransaction();
        const QString message = QStringLiteral("Ошибка выполнения запроса: %1").arg(statement);
        errors += message;
        emit refreshInfoUpload(message);
        return false;
    };
    // A QMap is walked in ascending key order, so the tables are listed by their rule's order. The
    // final loop goes through that list backwards.
    QMap<int, QString> order;
    for (auto it = rules->rules.constBegin(); it != rules->rules.constEnd(); ++it)
        order.insert(it->order, it->name);
    QList<QPair<QString, QStringList>> deletion;
    for (const QString &name : qAsConst(order)) {
        const QString table = quotedTable(name);
        const QString statement = QStringLiteral("NATIVE SELECT uuid, id FROM s_meta.%1").arg(table);
        if (table.isEmpty())
            return fail(statement);
        const QueryExecutor::QueryResult rows = runNative(statement, QueryExecutor::QueryParams(1, 2));
        if (!rows.result)
            return fail(statement);
        // Ids pass through toULongLong before they become text, so the IN lists joined from them
        // below contain digits and commas only.
        QStringList ids;
        for (const QVariant &row : rows.records) {
            if (!keptUuids || !keptUuids->contains(rows.getRecordValue(0, row).toString()))
                ids.append(QString::number(rows.getRecordValue(1, row).toULongLong()));
        }
        // A table with nothing to delete is left out, as an empty IN () is not valid SQL.
        if (!ids.isEmpty())
            deletion.append(qMakePair(name, ids));
    }
    // These three tables refer to one another, so their ids are kept apart. The group deletion
    // below takes ids out of these lists, and the final loop reads them instead of the entries in
    // deletion.
    QStringList tableIds;
    QStringList fieldIds;
    QStringList typeIds;
    for (const auto &entry : qAsConst(deletion)) {
        if (entry.first == QLatin1String("t_table"))
            tableIds = entry.second;
        else if (entry.first == QLatin1String("t_table_field"))
            fieldIds = entry.second;
        else if (entry.first == QLatin1String("t_type"))
            typeIds = entry.second;
    }
    auto idsOf = [](const QueryExecutor::QueryResult &rows) {
        QStringList ids;
        for (const QVariant &row : rows.records)
            ids.append(QString::number(rows.getRecordValue(0, row).toULongLong()));
        return ids;
    };
    // A table can point to a field through link_field_id while that field points to its table
    // through table_id, so neither can simply go first. Tables whose link field is due for
    // deletion are therefore handled here together with their fields and types.
    if (!fieldIds.isEmpty()) {
        QStringList linkedTables;
        QString statement = QStringLiteral("NATIVE SELECT distinct id as table_id FROM %1.t_table WHERE "
                                           "%1.t_table.link_field_id IS NOT NULL AND %1.t_table.link_field_id in (%2)")
                                .arg(QStringLiteral("s_meta"), fieldIds.join(QLatin1Char(',')));
        QueryExecutor::QueryResult rows = runNative(statement, QueryExecutor::QueryParams(1, 1));
        if (!rows.result)
            return fail(statement);
        for (const QString &id : idsOf(rows)) {
            // removeAll does two jobs: a result above 0 shows that the table itself is due for
            // deletion, and its id leaves tableIds so that the final loop does not delete it
            // again. A table that is to be kept but links to such a field is not added.
            if (tableIds.removeAll(id) > 0)
                linkedTables.append(id);
        }
        if (!linkedTables.isEmpty()) {
            const QString tables = linkedTables.join(QLatin1Char(','));
            QStringList linkedFields;
            statement = QStringLiteral("NATIVE SELECT distinct id as field_id FROM %1.t_table_field WHERE "
                                       "%1.t_table_field.table_id in (%2)")
                            .arg(QStringLiteral("s_meta"), tables);
            rows = runNative(statement, QueryExecutor::QueryParams(1, 1));
            if (!rows.result)
                return fail(statement);
            // All fields of these tables go with them, whether or not they were listed in
            // fieldIds.
            for (const QString &id : idsOf(rows)) {
                linkedFields.append(id);
                fieldIds.removeAll(id);
            }
            // Only when everything is deleted: fields with a default value option join the group
            // as well. A field may be in both results, hence the contains test before it is added.
            if (!keptUuids) {
                statement = QStringLiteral("NATIVE SELECT distinct id as field_id FROM %1.t_table_field WHERE "
                                           "%1.t_table_field.default_value_option_id IS NOT NULL")
                                .arg(QStringLiteral("s_meta"));
                rows = runNative(statement, QueryExecutor::QueryParams(1, 1));
                if (!rows.result)
                    return fail(statement);
                for (const QString &id : idsOf(rows)) {
                    if (!linkedFields.contains(id))
                        linkedFields.append(id);
                    fieldIds.removeAll(id);
                }
            }
            if (!linkedFields.isEmpty()) {
                const QString fields = linkedFields.join(QLatin1Char(','));
                // Filter rows refer to fields through three columns, so they are removed before
                // the fields they mention.
                if (!keptUuids) {
                    statement = QStringLiteral("NATIVE DELETE FROM %1.t_table_field_filter WHERE table_field_id "
                                               "in(%2) OR value_table_field_id in(%2) OR expression_table_field_id "
                                               "in (%2)")
                                    .arg(QStringLiteral("s_meta"), fields);
                    if (!runNative(statement, QueryExecutor::QueryParams()).result)
                        return fail(statement);
                }
                statement = QStringLiteral("NATIVE DELETE FROM %1.t_table_field WHERE id in(%2)")
                                .arg(QStringLiteral("s_meta"), fields);
                if (!runNative(statement, QueryExecutor::QueryParams()).result)
                    return fail(statement);
            }
            // Types that refer to these tables through table_id have to go before the tables do,
            // whether or not they were listed in typeIds.
            statement = QStringLiteral("NATIVE SELECT distinct id as type_id FROM %1.t_type WHERE "
                                       "%1.t_type.table_id in (%2)")
                            .arg(QStringLiteral("s_meta"), tables);
            rows = runNative(statement, QueryExecutor::QueryParams(1, 1));
            if (!rows.result)
                return fail(statement);
            const QStringList linkedTypes = idsOf(rows);
            for (const QString &id : linkedTypes)
                typeIds.removeAll(id);
            if (!linkedTypes.isEmpty()) {
                statement = QStringLiteral("NATIVE DELETE FROM %1.t_type WHERE id in(%2)")
                                .arg(QStringLiteral("s_meta"), linkedTypes.join(QLatin1Char(',')));
                if (!runNative(statement, QueryExecutor::QueryParams()).result)
                    return fail(statement);
            }
            // Last step of the group, once the fields and types that refer to these tables are
            // gone.
            statement = QStringLiteral("NATIVE DELETE FROM %1.t_table WHERE id in(%2)")
                            .arg(QStringLiteral("s_meta"), tables);
            if (!runNative(statement, QueryExecutor::QueryParams()).result)
                return fail(statement);
        }
    }
    // Goes from the last rule to the first: with entries 0, 1 and 2, the rows of entry 2 are
    // deleted first. For the three special tables only the ids left over from the group deletion
    // are used.
    for (int i = deletion.size() - 1; i >= 0; --i) {
        const QString &name = deletion.at(i).first;
        const QStringList ids = name == QLatin1String("t_table")         ? tableIds
                                : name == QLatin1String("t_table_field") ? fieldIds
                                : name == QLatin1String("t_type")        ? typeIds
                                                                         : deletion.at(i).second;
        // The group deletion may have emptied a list that had ids when it was collected.
        if (ids.isEmpty())
            continue;
        const QString statement = QStringLiteral("NATIVE DELETE FROM s_meta.%1 WHERE id IN (%2)")
                                      .arg(quotedTable(name), ids.join(QLatin1Char(',')));
        if (!runNative(statement, QueryExecutor::QueryParams()).result)
            return fail(statement);
    }
    return true;
}
