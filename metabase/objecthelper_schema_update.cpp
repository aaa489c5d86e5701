// Update scripts: the comparison of the target schema with the schema the
// content database realises, phase by phase (domains, tables with their
// columns, unique constraints, predefined rows and indexes, trigger
// functions, stored procedures), with change descriptions and a change log.
#include "objecthelper.h"
#include "objecthelper_p.h"

#include "log.h"
#include "objecthelper_schema_fts.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Schema = ObjectHelper::MetaBaseSchema;
using Change = ObjectHelper::MetaBaseChange;
using LogEntry = ObjectHelper::MetaBaseLogEntry;
using Statements = ObjectHelper::MetaBaseStatements;
using Info = ObjectHelper::ObjectInfo;
using Type = ObjectHelper::MetaBaseType;
using Table = ObjectHelper::MetaBaseTable;
using Field = ObjectHelper::MetaBaseField;
using DefaultRow = ObjectHelper::MetaBaseDefaultField;
using Index = ObjectHelper::MetaBaseTableIndex;
using Trigger = ObjectHelper::MetaBaseTrigger;
using Procedure = ObjectHelper::MetaBaseStoredProcedure;

// Schema in which the statements built here address domains and trigger functions. Tables and
// stored procedures carry their own schema in their descriptions.
const QString contentSchema = QStringLiteral("s_content");
// Kinds of a log entry. A column, predefined row or index added to a kept table is logged as an
// alteration, because the table itself existed before; one taken away is logged as a removal.
const QString addition = QStringLiteral("Добавление");
const QString alteration = QStringLiteral("Изменение");
const QString removal = QStringLiteral("Удаление");

QString yesNo(bool value)
{
    return value ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// A name written unquoted into a statement as the server keeps it, but for
// its length: capitals of the Latin alphabet folded (the server folds no
// other letter of a name); a text compared with a kept name is cut to the
// server's length by its cast to name.
QString foldedName(QString name)
{
    // The parameter is a copy, so the caller's string keeps its capitals. For example "MyTable"
    // becomes "mytable", while a Cyrillic capital stays as it is.
    for (QChar &c : name) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return name;
}

// Takes the first element with the key out of the working copy; true when
// there was one.
template<typename T, typename Key>
bool takeFirst(QList<T> &list, Key key, T *taken = nullptr)
{
    // The update phases share this pattern: each target object takes its counterpart out of a copy
    // of the content list, and what is left in the copy afterwards no longer exists in the target
    // and is treated as removed. A path that must keep an object therefore has to take it out too,
    // even when it makes no statement for it.
    for (int i = 0; i < list.size(); ++i) {
        if (key(list.at(i))) {
            if (taken)
                *taken = list.at(i);
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

// One comparison of the target schema with the content schema. Each difference becomes a numbered,
// described change with a log entry, and its statements go to the drop, add or comment list under
// that number. Because drops run before additions, a drop must name things as the database holds
// them now (old schema, old name), while an added statement must use whatever names the statements
// queued before it have already established.
class UpdateRun
{
public:
    // The schemas and the six lists are held by reference and the helper is not owned, so the
    // object must not outlive the call that made it. The lists are appended to or prepended to,
    // and what they already hold stays.
    UpdateRun(ObjectHelper *helper, const Schema &target, const Schema &content, const QString &fts,
              QList<Change> &changesList, QList<LogEntry> &changesLog, QList<Change> &unrealChanges,
              QList<Change> &deleteChanges, QList<Change> &addChanges, QList<Change> &commentChanges)
        : helper(helper), target(target), content(content), fts(fts), changesList(changesList),
          changesLog(changesLog), unrealChanges(unrealChanges), deleteChanges(deleteChanges),
          addChanges(addChanges), commentChanges(commentChanges)
    {
    }

    // The order of the phases fixes the order of the statements. Additions run in phase order, so
    // domains exist before the columns that use them. Drops are prepended and run in the reverse
    // order: procedures, triggers with their functions, then tables and last the domains.
    void run()
    {
        // What a failed read left out of a schema would be taken for deleted
        // (its columns, tables and their values dropped) or for new: the
        // assembly's message stands for the update.
        const QString notReadWhole = ObjectHelperPrivate::schemaNotReadWholeMessage();
        // The message is recognised by its exact text among the entries the caller passes in. When
        // it is there, no list is touched and the update stays empty.
        if (std::any_of(unrealChanges.constBegin(), unrealChanges.constEnd(),
                        [&notReadWhole](const Change &change) { return change.text == notReadWhole; }))
            return;
        updateDomains();
        updateTables();
        updateTriggers();
        updateProcedures();
        // Column and unique constraint drops come before the other drops. A kept table's link
        // column holds a foreign key to its target, and a plain DROP TABLE of that target would
        // fail while the key exists.
        deleteChanges = columnDrops + deleteChanges;
        addChanges += domainDropsLast;
    }

private:
    // ---- recording --------------------------------------------------------------

    DBSerial message(const QString &text)
    {
        // Messages and changes draw on one counter, so a number occurs in one of the two lists
        // only. If the first finding is a message and the second a change, the message has 1 and
        // the change 2.
        unrealChanges.append(Change(text, ++counter));
        return counter;
    }

    // Records a change in both the list and the log under one new number and returns it. The
    // caller passes that number on to the statements that carry out the change, which is what ties
    // them together.
    DBSerial change(const QString &description, LogEntry entry)
    {
        ++counter;
        changesList.append(Change(description, counter));
        // The entry is built before its number is known; it is filled in here on the by-value
        // copy.
        entry.id = counter;
        changesLog.append(entry);
        return counter;
    }

    // Appends a statement to run after the drops. Empty text is skipped, so callers can pass an
    // owner statement without checking whether there is one.
    void add(const QString &text, DBSerial id)
    {
        if (!text.isEmpty())
            addChanges.append(Change(text, id));
    }
    void comment(const QString &text, DBSerial id) { commentChanges.append(Change(text, id)); }
    // Prepending reverses the order: what is recorded last runs first. Callers therefore record
    // the thing depended upon first and its dependents after it, for instance the sequence, then
    // the table, then the table's triggers.
    void drop(const QString &text, DBSerial id) { deleteChanges.prepend(Change(text, id)); }
    // Works like drop(), but on a list of its own that run() puts in front of the other drops.
    void dropColumnLevel(const QString &text, DBSerial id) { columnDrops.prepend(Change(text, id)); }

    // Only assembles the values; the entry has no number until change() gives it one. The field
    // arguments stay empty for a change that concerns the whole object.
    static LogEntry entry(const QString &kind, const QString &operation, const QString &entity,
                          const QString &entityAlias, const QString &entityName, const Info &entityInfo,
                          const QString &oldValue, const QString &newValue, const QString &fieldAlias = QString(),
                          const QString &fieldName = QString(), const Info &fieldInfo = Info())
    {
        return LogEntry(kind, operation, entity, entityAlias, entityName, entityInfo, fieldAlias, fieldName,
                        fieldInfo, oldValue, newValue, QVariant());
    }

    // ---- domains ------------------------------------------------------------------

    void updateDomains()
    {
        const QString entity = QStringLiteral("Тип данных");
        QList<Type> current = content.types;
        for (const Type &type : target.types) {
            // Matching by uuid lets a renamed type be seen as the same type, so it is renamed in
            // place instead of being dropped and made anew.
            auto sameKey = [&type](const Type &other) { return other.uuid == type.uuid; };
            const QString head = QStringLiteral("\"%1 (%2)\"").arg(type.alias, type.name);
            QString failure;
            if (type.alias.isEmpty())
                failure = QStringLiteral("У типа %1 не заполнен псевдоним типа");
            else if (type.name.isEmpty())
                failure = QStringLiteral("У типа %1 не заполнено наименование типа");
            else if (type.dbType.isEmpty())
                failure = QStringLiteral("У типа %1 не заполнено наименование типа в БД");
            else if (type.comment.isEmpty())
                failure = QStringLiteral("У типа %1 не заполнено описание типа");
            // Only the first gap found is reported. A type with neither alias nor comment gives
            // the message about the alias, and the one about the comment appears once the alias is
            // filled in.
            if (!failure.isEmpty()) {
                message(failure.arg(head));
                // The metadata still holds the domain: it is left alone.
                takeFirst(current, sameKey);
                continue;
            }

            Type old;
            if (!takeFirst(current, sameKey, &old)) {
                const DBSerial id = change(
                    QStringLiteral("Добавлен тип %1 комментарий \"%2\" тип БД \"%3\"").arg(head, type.comment, type.dbType),
                    entry(addition, QStringLiteral("Добавлен тип"), entity, type.alias, type.name, type.objectInfo,
                          QString(), type.comment));
                // The owner and the comment can only be set on a domain that exists, so creation
                // is queued first. The owner statement may be empty and is then left out by add().
                add(Statements::createDomain(type), id);
                add(Statements::domainOwner(type), id);
                comment(Statements::commentDomain(type), id);
                continue;
            }
            if (old.name != type.name) {
                const DBSerial id = change(
                    QStringLiteral("Изменено имя у типа %1 с \"%2\" на \"%3\"").arg(head, old.name, type.name),
                    entry(alteration, QStringLiteral("Изменено имя у типа"), entity, type.alias, type.name,
                          type.objectInfo, old.name, type.name));
                // Columns refer to the domain itself and not to its name, so they follow the
                // renaming without statements of their own. Later statements of this update can
                // use the new name.
                add(QStringLiteral("ALTER DOMAIN %1.%2 RENAME TO %3;").arg(contentSchema, old.name, type.name), id);
            }
            // A changed base type yields a message and no statement: PostgreSQL's ALTER DOMAIN has
            // no form that replaces the underlying type.
            if (old.dbType != type.dbType)
                message(QStringLiteral("Изменен тип БД у типа %1 с \"%2\" на \"%3\"").arg(head, old.dbType, type.dbType));
            if (old.comment != type.comment) {
                const DBSerial id = change(
                    QStringLiteral("Изменен комментарий у типа %1 с \"%2\" на \"%3\"").arg(head, old.comment, type.comment),
                    entry(alteration, QStringLiteral("Изменен комментарий у типа"), entity, type.alias, type.name,
                          type.objectInfo, old.comment, type.comment));
                comment(Statements::commentDomain(type), id);
            }
        }
        // What is left in the copy has no counterpart in the target by uuid.
        for (const Type &type : qAsConst(current)) {
            const DBSerial id = change(QStringLiteral("Удалён тип \"%1 (%2)\" комментарий \"%3\" тип БД \"%4\"")
                                           .arg(type.alias, type.name, type.comment, type.dbType),
                                       entry(removal, QStringLiteral("Удалён тип"), entity, type.alias, type.name,
                                             type.objectInfo, type.comment, QString()));
            // A column may still be of the domain until this update retypes
            // it: the domain goes after every other statement, unless a type
            // of this update takes its name (then it goes first, before the
            // new one is made).
            bool nameTaken = false;
            // The name can be taken by a type with another uuid. If a domain t_code is removed
            // while a new type is also called t_code, creating the new one would fail with the old
            // one still in place.
            for (const Type &kept : target.types)
                nameTaken = nameTaken || kept.name == type.name;
            if (nameTaken)
                drop(Statements::dropDomain(type), id);
            else
                domainDropsLast.append(Change(Statements::dropDomain(type), id));
        }
    }

    // ---- tables ---------------------------------------------------------------------

    QString tableFailure(const Table &table) const
    {
        // Returns a message template whose %1 the caller fills with the table's heading, or an
        // empty string when the description is complete enough to be compared.
        if (table.alias.isEmpty())
            return QStringLiteral("У таблицы %1 не заполнен псевдоним таблицы");
        if (table.name.isEmpty())
            return QStringLiteral("У таблицы %1 не заполнено наименование таблицы");
        if (table.comment.isEmpty())
            return QStringLiteral("У таблицы %1 не заполнено описание таблицы");
        if (table.schema.isEmpty())
            return QStringLiteral("У таблицы %1 не заполнена схема таблицы");
        // A table marked as performing a commit needs at least one child table, so a count of 0
        // stops its update here.
        if (table.tablePurpose.contains(QLatin1String("performscommit")) && table.childTableCount < 1)
            return QStringLiteral("У таблицы %1 установлен признак \"Выполняет фиксацию данных\" и не задано ни "
                                  "одного регистра фиксации");
        return QString();
    }

    void updateTables()
    {
        const QString entity = QStringLiteral("Таблица");
        QList<Table> current = content.tables;
        for (const Table &table : target.tables) {
            // An untouchable table of the content schema is never a match. A target table that is
            // generated now but was untouchable before therefore goes down the path of a new
            // table.
            auto sameKey = [&table](const Table &other) { return other.uuid == table.uuid && !other.untouchable; };
            const QString head = QStringLiteral("\"%1 (%2)\"").arg(table.alias, table.name);
            const QString failure = tableFailure(table);
            if (!failure.isEmpty()) {
                message(failure.arg(head));
                // The table is still in the metadata: its rows must not be
                // dropped because its description is incomplete.
                takeFirst(current, sameKey);
                continue;
            }
            // This test comes after the completeness check, so an untouchable table with a gap in
            // its description is still reported.
            if (table.untouchable) {
                // Generated scripts never drop an untouchable table, also
                // not the generated table it was before.
                takeFirst(current, sameKey);
                continue;
            }

            Table old;
            // No counterpart: the whole table is made by the same helper that a full rebuild uses,
            // here with the number of this change instead of 0.
            if (!takeFirst(current, sameKey, &old)) {
                const DBSerial id = change(QStringLiteral("Добавлена таблица %1 комментарий \"%2\"").arg(head, table.comment),
                                           entry(addition, QStringLiteral("Добавлена таблица"), entity, table.alias,
                                                 table.name, table.objectInfo, QString(), table.comment));
                Statements::appendTableCreation(*helper, table, fts, id, addChanges, commentChanges);
                checkViewField(table);
                continue;
            }
            updateKeptTable(table, old, head);
        }
        // Tables the target no longer has. Untouchable ones are passed over, since the matching
        // above leaves them in the copy.
        for (const Table &table : qAsConst(current)) {
            if (table.untouchable)
                continue;
            const DBSerial id = change(QStringLiteral("Удалена таблица \"%1 (%2)\" комментарий \"%3\"")
                                           .arg(table.alias, table.name, table.comment),
                                       entry(removal, QStringLiteral("Удалена таблица"), entity, table.alias,
                                             table.name, table.objectInfo, table.comment, QString()));
            // Recorded in reverse of the running order. The database first loses the version and
            // history triggers, then the table, then the sequence; the sequence cannot go while
            // the table's id default still refers to it.
            drop(QStringLiteral("DROP SEQUENCE %1.%2_id_seq;").arg(table.schema, table.name), id);
            drop(QStringLiteral("DROP TABLE %1.%2;").arg(table.schema, table.name), id);
            if (table.writeHistory)
                drop(QStringLiteral("DROP TRIGGER IF EXISTS trg_%2_write_history ON %1.%2;").arg(table.schema, table.name), id);
            if (table.writeVersion)
                drop(QStringLiteral("DROP TRIGGER IF EXISTS trg_%2_version_changed ON %1.%2;").arg(table.schema, table.name), id);
        }
    }

    // Reports a dictionary or function table without a view column. It only adds a message: the
    // statements already queued for the table remain.
    void checkViewField(const Table &table)
    {
        const QString purpose = helper->getObjectPurpose(table.tableTypeAlias);
        if (purpose != QLatin1String("dict_table") && purpose != QLatin1String("function_table"))
            return;
        // A table used for writing the history needs no view column and is exempt.
        if (helper->checkTableIsForWriteHistory(table.alias, table.name) || !Statements::viewColumn(table).isEmpty())
            return;
        message(QStringLiteral("У таблицы \"%1 (%2)\" не выбрано поле представления").arg(table.alias, table.name));
    }

    // Brings an existing table to its target. The move to another schema is queued first and the
    // renaming second, so that statements queued after them can use the target schema and name
    // throughout. Drops still need the old pair, as they run before both.
    void updateKeptTable(const Table &table, const Table &old, const QString &head)
    {
        const QString entity = QStringLiteral("Таблица");
        // The heading shows the target alias and name, while the old and new values show what
        // differs. The returned number goes to the statements of that one change.
        auto tableChange = [&](const QString &operation, const QString &oldValue, const QString &newValue) {
            return change(QStringLiteral("%1 у таблицы %2 с \"%3\" на \"%4\"").arg(operation, head, oldValue, newValue),
                          entry(alteration, operation + QStringLiteral(" у таблицы"), entity, table.alias, table.name,
                                table.objectInfo, oldValue, newValue));
        };
        // The table is addressed in its old schema until the last of the three statements moves
        // it. Moving t_x from s_a to s_b gives: sequence s_a.t_x_id_seq to s_b, default of s_a.t_x
        // to s_b.t_x_id_seq, then table s_a.t_x to s_b. The name stays the old one throughout,
        // because the renaming comes later.
        if (old.schema != table.schema) {
            const DBSerial id = tableChange(QStringLiteral("Изменена схема"), old.schema, table.schema);
            add(QStringLiteral("ALTER SEQUENCE %1.%2_id_seq SET SCHEMA %3;").arg(old.schema, old.name, table.schema), id);
            add(QStringLiteral("ALTER TABLE %1.%2 ALTER COLUMN id SET DEFAULT nextval('%3.%2_id_seq'::regclass);")
                    .arg(old.schema, old.name, table.schema),
                id);
            add(QStringLiteral("ALTER TABLE %1.%2 SET SCHEMA %3;").arg(old.schema, old.name, table.schema), id);
        }
        // By now the table is in the target schema, so the statements combine the new schema with
        // the old name. Continuing the move of t_x, now to the name t_y: s_b.t_x_id_seq becomes
        // t_y_id_seq, the default follows, and only then is s_b.t_x renamed.
        if (old.name != table.name) {
            const DBSerial id = tableChange(QStringLiteral("Изменено имя"), old.name, table.name);
            add(QStringLiteral("ALTER SEQUENCE %1.%2_id_seq RENAME TO %3_id_seq;").arg(table.schema, old.name, table.name), id);
            add(QStringLiteral("ALTER TABLE %1.%2 ALTER COLUMN id SET DEFAULT nextval('%1.%3_id_seq'::regclass);")
                    .arg(table.schema, old.name, table.name),
                id);
            add(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3;").arg(table.schema, old.name, table.name), id);
            // The indexes of its link and view columns and its history and
            // version triggers are named after the table and follow it, as
            // a fresh creation names them: a later drop finds them by the
            // table's name, and so does the switch of the version trigger
            // around a serial number made anew in this update.
            for (const Field &field : old.fields) {
                // Takes the function that builds the index name, so one lambda serves link and
                // view indexes. Only the table part of the name changes here; the column is still
                // under its old name, and updateColumns() queues that step later.
                const auto renameIndex = [&](QString (*indexName)(const QString &, const QString &)) {
                    add(QStringLiteral("ALTER INDEX IF EXISTS %1.%2 RENAME TO %3;")
                            .arg(table.schema, indexName(old.name, field.name), indexName(table.name, field.name)),
                        id);
                };
                // Only link columns have this index.
                if (field.typeTableId != 0)
                    renameIndex(&Statements::linkIndexName);
                if (Statements::viewIndexed(*helper, old, field))
                    renameIndex(&Statements::viewIndexName);
            }
            // A trigger made under a name of the table before an earlier
            // rename is left as it is.
            const auto renameTrigger = [&](const QString &kind) {
                // ALTER TRIGGER has no IF EXISTS form, so the block looks the trigger up first.
                // The table is sought under its new name, as its renaming is queued just before.
                // The name compared is folded and cast to name because the catalogue holds it that
                // way; the unquoted names in the ALTER are folded by the server itself.
                add(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = '%1.%3'::regclass "
                                   "AND tgname = 'trg_%5_%4'::name) THEN ALTER TRIGGER trg_%2_%4 ON %1.%3 RENAME TO "
                                   "trg_%3_%4; END IF; END $$;")
                        .arg(table.schema, old.name, table.name, kind, foldedName(old.name)),
                    id);
            };
            // Renaming is needed only where the trigger stays. If the flag is switched off, the
            // trigger is dropped under its old name before this runs; if it is switched on, the
            // trigger is made under the new name.
            if (old.writeHistory && table.writeHistory)
                renameTrigger(QStringLiteral("write_history"));
            if (old.writeVersion && table.writeVersion)
                renameTrigger(QStringLiteral("version_changed"));
        }
        if (old.comment != table.comment) {
            const DBSerial id = tableChange(QStringLiteral("Изменен комментарий"), old.comment, table.comment);
            comment(Statements::commentTable(table), id);
        }
        // The flags differ, so exactly one of the two branches below runs. The creation names the
        // target table because it runs after the move and the renaming; the drop names the old one
        // because it runs before them.
        if (old.writeHistory != table.writeHistory) {
            const DBSerial id = tableChange(QStringLiteral("Изменен способ ведения исторической таблицы"),
                                            yesNo(old.writeHistory), yesNo(table.writeHistory));
            if (table.writeHistory)
                add(Statements::historyTrigger(table.schema, table.name), id);
            if (old.writeHistory)
                drop(QStringLiteral("DROP TRIGGER IF EXISTS trg_%2_write_history ON %1.%2;").arg(old.schema, old.name), id);
        }
        // Follows the history trigger's scheme. Queuing it ahead of updateColumns() matters:
        // refilling a recreated serial number switches the version trigger off by name, and the
        // trigger must exist by then.
        if (old.writeVersion != table.writeVersion) {
            const DBSerial id = tableChange(QStringLiteral("Изменено ведение версионирования записей"),
                                            yesNo(old.writeVersion), yesNo(table.writeVersion));
            if (table.writeVersion)
                add(Statements::versionTrigger(table.schema, table.name), id);
            if (old.writeVersion)
                drop(QStringLiteral("DROP TRIGGER IF EXISTS trg_%2_version_changed ON %1.%2;").arg(old.schema, old.name), id);
        }
        // Columns come first because they fill recreatedColumns, which the unique constraints and
        // the indexes then read. The predefined rows, constraints and indexes also need the new
        // columns to exist when their statements run.
        updateColumns(table, old);
        updateUniqueConstraints(table, old);
        updateDefaultRows(table, old);
        checkViewField(table);
        updateIndexes(table, old);
    }

    // ---- columns --------------------------------------------------------------------

    static QString linkPart(const Field &field)
    {
        // Empty for a column that is not a link, so the text can be appended to any type
        // description.
        return field.typeTableName.isEmpty() ? QString()
                                             : QStringLiteral(", ссылка на таблицу \"%1\"").arg(field.typeTableName);
    }

    bool isSerialNumberColumn(const Table &table, const Field &field) const
    {
        // Purpose of the table, name and alias must all agree. The name is compared as the
        // metadata spells it, with a capital N; the refill statement can write it in lower case
        // because the server folds unquoted names.
        return helper->getObjectPurpose(table.tableTypeAlias) == QLatin1String("part_table")
               && field.name == QLatin1String("serialNumber") && field.alias == QStringLiteral("ПорядковыйНомер");
    }

    static QString foreignKey(const Table &table, const Field &field)
    {
        // The key is named after its column alone, so column owner gives t_owner_fkey. The drops
        // in updateColumns() build the same name and must be changed together with it. An empty
        // delete action becomes NO ACTION.
        return QStringLiteral("ALTER TABLE %1.%2 ADD CONSTRAINT t_%3_fkey FOREIGN KEY (%3) REFERENCES %4.%5 (%6) "
                              "MATCH SIMPLE ON UPDATE CASCADE ON DELETE %7;")
            .arg(table.schema, table.name, field.name, field.typeTableSchema, field.typeTableName,
                 field.typeTableIdField,
                 field.deleteAction.isEmpty() ? QStringLiteral("NO ACTION") : field.deleteAction);
    }

    static QString serialNumberRefill(const Table &table)
    {
        // Numbers the lines of each parent record from 1 in the order of their ids. Lines with ids
        // 3, 7 and 9 under the same link get 1, 2 and 3, and the next link starts at 1 again.
        // Lines whose link is null keep an empty number, as a comparison with null finds no row.
        return QStringLiteral("DO $$ \nDECLARE \ns_line record; \nBEGIN \n  FOR s_line IN \n    SELECT DISTINCT "
                              "%2.link AS link \n    FROM %1.%2 AS %2 \n  LOOP \n    UPDATE %1.%2 dest \n    SET "
                              "serialnumber = sorted_src.serialNumber \n    FROM ( \n       SELECT id, row_number() "
                              "over() as serialNumber \n       FROM (SELECT * FROM %1.%2 AS %2 WHERE %2.link = "
                              "s_line.link ORDER BY %2.id) as src1 \n    ) as sorted_src \n    WHERE dest.id = "
                              "sorted_src.id; \n  END LOOP; \nEND$$; \n")
            .arg(table.schema, table.name);
    }

    // The statements of a column added to an existing table; around the
    // refill of a recreated serial number the version trigger is switched
    // off, so that the refill does not announce every row.
    void addColumnStatements(const Table &table, const Field &field, DBSerial id, bool recreated)
    {
        // A link column is always of the domain t_link. Its foreign key and its index are queued
        // after it, since both need the column.
        if (field.typeTableId != 0) {
            add(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4.t_link;").arg(table.schema, table.name, field.name,
                                                                                 contentSchema),
                id);
            add(foreignKey(table, field), id);
            add(Statements::linkIndex(table.schema, table.name, field.name), id);
        } else {
            // A column of another type takes its domain from the field. For version_stamp the
            // default also gives the rows already in the table a time; without it they would stay
            // null.
            add(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4.%5%6;")
                    .arg(table.schema, table.name, field.name, contentSchema, field.typeName,
                         field.name == QLatin1String("version_stamp") ? QStringLiteral(" DEFAULT now()") : QString()),
                id);
            // The values of a new serial number column have to be worked out for the rows already
            // there.
            if (isSerialNumberColumn(table, field)) {
                // True only when the column replaces a dropped one and the target table has
                // versioning. The statement that makes or renames the trigger is queued ahead of
                // this one, so the target table's name is right in the trigger's name.
                const bool switchTrigger = recreated && table.writeVersion;
                // The switching statements carry number 0, which belongs to no change: the counter
                // is raised before it is first used. The refill between them keeps the number of
                // the column's change.
                if (switchTrigger)
                    add(QStringLiteral("ALTER TABLE %1.%2 DISABLE TRIGGER trg_%2_version_changed; \n")
                            .arg(table.schema, table.name),
                        0);
                add(serialNumberRefill(table), id);
                if (switchTrigger)
                    add(QStringLiteral("ALTER TABLE %1.%2 ENABLE TRIGGER trg_%2_version_changed; \n")
                            .arg(table.schema, table.name),
                        0);
            }
        }
        // A searched column needs both indexes, one for words and one for fragments.
        // updateColumns() makes and drops them as the same pair when the flag changes.
        if (field.forTextSearch) {
            add(Statements::ftsIndex(table.schema, table.name, field.name, fts), id);
            add(metabaseschema::trigramIndex(table.schema, table.name, field.name), id);
        }
        if (Statements::viewIndexed(*helper, table, field))
            add(Statements::viewIndex(table.schema, table.name, field.name), id);
        comment(Statements::commentColumn(table.schema, table.name, field.name, field.comment), id);
    }

    QString conversion(const Field &field, const Field &old) const
    {
        // Builds the USING expression for a change of type from the conversion rule of the new
        // type. It reads the column under its old name, since the renaming is queued after the
        // retyping.
        const DBSerial typeId = helper->getTypeIdByUuid(field.typeUuid);
        const QString rule = helper->getTypeCache(typeId).dataConversionRule;
        // Without a rule the values cannot be carried over: the column keeps its rows, but each
        // value becomes null.
        if (rule.isEmpty())
            return QStringLiteral("NULL");
        // The rule "*" means a plain cast of every value. A value the new type does not accept
        // makes the whole statement fail.
        if (rule == QLatin1String("*"))
            return QStringLiteral("%1::%2.%3").arg(old.name, contentSchema, field.typeName);
        // Any other rule is a regular expression that a value must match to be kept. With ^[0-9]+$
        // the text 12 is carried over and 12a becomes null. The cast after END applies to the
        // whole CASE, and the rule is escaped because it stands inside a quoted literal.
        return QStringLiteral("CASE WHEN %1::text ~ '%2' THEN %1::text ELSE NULL END::%3.%4")
            .arg(old.name, Statements::literal(rule), contentSchema, field.typeName);
    }

    void updateColumns(const Table &table, const Table &oldTable)
    {
        const QString entity = QStringLiteral("Поле таблицы");
        // The set describes one table at a time. Left over from the previous table, it would make
        // that table's column names force constraints and indexes of this one to be made anew.
        recreatedColumns.clear();
        QList<Field> current = oldTable.fields;
        for (const Field &field : table.fields) {
            // Matching by uuid keeps the values of a renamed column: it is renamed instead of
            // dropped and added.
            auto sameKey = [&field](const Field &other) { return other.uuid == field.uuid; };
            const QString fieldHead = QStringLiteral("\"%1 (%2)\"").arg(field.alias, field.name);
            const QString tableHead = QStringLiteral("\"%1 (%2)\"").arg(table.alias, table.name);
            QString failure;
            if (field.alias.isEmpty())
                failure = QStringLiteral("У поля %1 таблицы %2 не заполнен псевдоним поля");
            else if (field.name.isEmpty())
                failure = QStringLiteral("У поля %1 таблицы %2 не заполнено наименование поля");
            else if (field.comment.isEmpty())
                failure = QStringLiteral("У поля %1 таблицы %2 не заполнено описание поля");
            if (!failure.isEmpty()) {
                message(failure.arg(fieldHead, tableHead));
                // The column stays with its values until its description is whole.
                takeFirst(current, sameKey);
                continue;
            }

            Field old;
            // A column without a counterpart is added with its keys, indexes and comment in one
            // go.
            if (!takeFirst(current, sameKey, &old)) {
                const DBSerial id = change(
                    QStringLiteral("Добавлено поле %1 в таблицу %2 тип \"%3\"%4")
                        .arg(fieldHead, tableHead, field.typeName, linkPart(field)),
                    entry(alteration, QStringLiteral("Добавлено поле"), entity, table.alias, table.name,
                          table.objectInfo, QString(),
                          QStringLiteral("тип \"%1\"%2").arg(field.typeName, linkPart(field)), field.alias,
                          field.name, field.objectInfo));
                // False, because the column did not exist before: the version trigger stays on
                // while its serial numbers are filled.
                addColumnStatements(table, field, id, false);
                continue;
            }

            // Describes a change with the target names, whereas currentChange below uses the names
            // from the content schema.
            auto fieldChange = [&](const QString &operation, const QString &oldValue, const QString &newValue) {
                return change(QStringLiteral("%1 у поля %2 таблицы %3 с \"%4\" на \"%5\"")
                                  .arg(operation, fieldHead, tableHead, oldValue, newValue),
                              entry(alteration, operation + QStringLiteral(" у поля"), entity, table.alias,
                                    table.name, table.objectInfo, oldValue, newValue, field.alias, field.name,
                                    field.objectInfo));
            };
            // Type and delete-action changes are told with the current names.
            auto currentChange = [&](const QString &operation, const QString &oldValue, const QString &newValue) {
                return change(QStringLiteral("%1 у поля \"%2 (%3)\" таблицы \"%4 (%5)\" с \"%6\" на \"%7\"")
                                  .arg(operation, old.alias, old.name, oldTable.alias, oldTable.name, oldValue,
                                       newValue),
                              entry(alteration, operation + QStringLiteral(" у поля"), entity, oldTable.alias,
                                    oldTable.name, oldTable.objectInfo, oldValue, newValue, old.alias, old.name,
                                    old.objectInfo));
            };

            // A change of link target may leave the type the same, so both uuids are compared.
            if (old.typeUuid != field.typeUuid || old.typeTableUuid != field.typeTableUuid) {
                const DBSerial id = currentChange(QStringLiteral("Изменен тип"), old.typeName, field.typeName);
                // The new column is made wholly from its target description, including name,
                // comment, delete action and indexes, so the comparisons further down are skipped.
                // The drop runs ahead of the addition, so both columns can have the same name.
                if (old.typeTableUuid != field.typeTableUuid) {
                    // Another link target (or a link no more, or a link now):
                    // the values cannot be carried over.
                    dropColumnLevel(QStringLiteral("ALTER TABLE %1.%2 DROP COLUMN %3;")
                                        .arg(oldTable.schema, oldTable.name, old.name),
                                    id);
                    // Its unique constraints go with the column.
                    recreatedColumns.insert(old.name, id);
                    // Both names are kept because the old constraints and indexes mention the old
                    // name and the target ones the new name. With an unchanged name the second
                    // insert overwrites the first with the same number.
                    recreatedColumns.insert(field.name, id);
                    addColumnStatements(table, field, id, true);
                    continue;
                }
                // The link target is the same here, so the column is retyped in place. The table
                // goes by its target name and the column still by its old one. The arguments are
                // filled in a single pass, so a percent sign inside the conversion rule is not
                // taken for a placeholder.
                add(QStringLiteral("ALTER TABLE %1.%2 ALTER COLUMN %3 SET DATA TYPE %5.%6 USING %4;")
                        .arg(table.schema, table.name, old.name, conversion(field, old), contentSchema, field.typeName),
                    id);
            }
            // From this statement on the column goes by its target name, and the comment and index
            // statements below rely on that.
            if (old.name != field.name) {
                const DBSerial id = fieldChange(QStringLiteral("Изменено имя"), old.name, field.name);
                add(QStringLiteral("ALTER TABLE %1.%2 RENAME %3 TO %4;").arg(table.schema, table.name, old.name, field.name),
                    id);
                // The column's indexes are named after it and follow it.
                const auto renameIndex = [&](QString (*indexName)(const QString &, const QString &)) {
                    // The table part already has its new name. If table t_a became t_b and column
                    // c becomes d, the index went from the name for (t_a, c) to that for (t_b, c)
                    // in updateKeptTable(), and goes on to that for (t_b, d) here.
                    add(QStringLiteral("ALTER INDEX IF EXISTS %1.%2 RENAME TO %3;")
                            .arg(table.schema, indexName(table.name, old.name), indexName(table.name, field.name)),
                        id);
                };
                if (old.typeTableId != 0 && field.typeTableId != 0)
                    renameIndex(&Statements::linkIndexName);
                // Whether the index exists is judged by the old column. A view flag that changes
                // in the same update is dealt with further down, after this renaming.
                if (Statements::viewIndexed(*helper, table, old))
                    renameIndex(&Statements::viewIndexName);
                // The foreign key's name contains the column name. The old key is dropped under
                // the old names before anything moves, and the new one is added after the renaming
                // with the target's delete action.
                if (field.typeTableId != 0) {
                    drop(QStringLiteral("ALTER TABLE %1.%2 DROP CONSTRAINT t_%3_fkey;")
                             .arg(oldTable.schema, oldTable.name, old.name),
                         id);
                    add(foreignKey(table, field), id);
                }
            }
            if (old.comment != field.comment) {
                const DBSerial id = fieldChange(QStringLiteral("Изменен комментарий"), old.comment, field.comment);
                comment(Statements::commentColumn(table.schema, table.name, field.name, field.comment), id);
            }
            // A renamed link column has already had its key made anew with the new action.
            // Repeating it here would drop the old constraint twice and add the new one twice,
            // hence the test for an unchanged name.
            if (field.typeTableId != 0 && field.typeTableName == old.typeTableName && field.name == old.name
                && field.deleteAction != old.deleteAction) {
                const DBSerial id = currentChange(QStringLiteral("Изменено действие при удалении"), old.deleteAction,
                                                  field.deleteAction);
                drop(QStringLiteral("ALTER TABLE %1.%2 DROP CONSTRAINT t_%3_fkey;")
                         .arg(oldTable.schema, oldTable.name, old.name),
                     id);
                add(foreignKey(table, field), id);
            }
            // A switch of the flag is the only reason to touch these indexes: a kept column keeps
            // them under their old names, even after it or its table has been renamed.
            if (old.forTextSearch != field.forTextSearch) {
                const DBSerial id = fieldChange(QStringLiteral("Изменен признак поля для полнотекстового поиска"),
                                                yesNo(old.forTextSearch), yesNo(field.forTextSearch));
                if (old.forTextSearch) {
                    // These run after the table's move: its indexes are in
                    // the target schema then, under the names they were made
                    // with.
                    add(QStringLiteral("DROP INDEX IF EXISTS %1.fts_index_%2_%3;")
                            .arg(table.schema, oldTable.name, old.name),
                        id);
                    add(QStringLiteral("DROP INDEX IF EXISTS %1.trgm_index_%2_%3;")
                            .arg(table.schema, oldTable.name, old.name),
                        id);
                }
                // The flags differ, so this is the case in which the column becomes searchable;
                // both indexes are built on the target names.
                if (field.forTextSearch) {
                    add(Statements::ftsIndex(table.schema, table.name, field.name, fts), id);
                    add(metabaseschema::trigramIndex(table.schema, table.name, field.name), id);
                }
            }
            // The view column's index follows the column's flag.
            const bool viewIndexed = Statements::viewIndexed(*helper, table, old);
            // Old and new column are both judged within the target table, so the difference comes
            // from the column and not from the table.
            if (viewIndexed != Statements::viewIndexed(*helper, table, field)) {
                const DBSerial id = fieldChange(QStringLiteral("Изменен признак поля представления"),
                                                yesNo(old.viewField), yesNo(field.viewField));
                // The drop uses the column's new name, because a renaming in this update has
                // already moved the index to that name.
                if (viewIndexed)
                    add(QStringLiteral("DROP INDEX IF EXISTS %1.%2;")
                            .arg(table.schema, Statements::viewIndexName(table.name, field.name)),
                        id);
                else
                    add(Statements::viewIndex(table.schema, table.name, field.name), id);
            }
        }
        // Columns gone from the target. The statement uses the old table and column names, as it
        // runs before every renaming.
        for (const Field &old : qAsConst(current)) {
            const DBSerial id = change(QStringLiteral("Удалено поле \"%1 (%2)\" из таблицы \"%3 (%4)\" тип \"%5\"")
                                           .arg(old.alias, old.name, oldTable.alias, oldTable.name, old.typeName),
                                       entry(removal, QStringLiteral("Удалено поле"), entity, oldTable.alias,
                                             oldTable.name, oldTable.objectInfo,
                                             QStringLiteral("тип \"%1\"%2").arg(old.typeName, linkPart(old)),
                                             QString(), old.alias, old.name, old.objectInfo));
            // Indexes and constraints over the column go with it in the database. Later drops of
            // such indexes therefore use IF EXISTS, while the drops of its unique constraints are
            // placed ahead of this one.
            dropColumnLevel(QStringLiteral("ALTER TABLE %1.%2 DROP COLUMN %3;").arg(oldTable.schema, oldTable.name, old.name),
                            id);
        }
    }

    // ---- unique constraints -----------------------------------------------------------

    static QMap<QString, QString> uniqueAliases(const Table &table)
    {
        // Maps column names to aliases for the descriptions. Only columns marked unique are in it;
        // looking up another name gives an empty alias.
        QMap<QString, QString> aliases;
        for (const Field &field : table.fields) {
            if (field.uniqueField)
                aliases.insert(field.name, field.alias);
        }
        return aliases;
    }

    // Records one constraint made or dropped. The flag single chooses between the wording for one
    // column and the one for several; added decides the old and new value as well as the list the
    // statement goes to.
    void uniqueChange(const Table &table, const QStringList &aliases, const QStringList &columns, bool single,
                      bool added, const QString &statement)
    {
        const QString oldValue = yesNo(!added);
        const QString newValue = yesNo(added);
        const QString alias = aliases.join(QStringLiteral(", "));
        const QString names = columns.join(QStringLiteral(", "));
        const DBSerial id =
            single ? change(QStringLiteral("Изменен признак уникальности поля \"%1 (%2)\" таблицы \"%3 (%4)\" с \"%5\" на \"%6\"")
                                .arg(alias, names, table.alias, table.name, oldValue, newValue),
                            entry(alteration, QStringLiteral("Изменен признак уникальности поля"),
                                  QStringLiteral("Поле таблицы"), table.alias, table.name, table.objectInfo, oldValue,
                                  newValue, alias, names))
                   : change(QStringLiteral("Изменен признак уникальности полей \"%1 (%2)\" таблицы \"%3 (%4)\" с \"%5\" на \"%6\"")
                                .arg(alias, names, table.alias, table.name, oldValue, newValue),
                            entry(alteration, QStringLiteral("Изменен признак уникальности полей: %1").arg(alias),
                                  QStringLiteral("Поля таблицы"), table.alias, table.name, table.objectInfo, oldValue,
                                  newValue, alias, names));
        // A drop is prepended to the column-level list after updateColumns() has filled it for
        // this table, so it runs before the table's column drops. The other way round the
        // constraint would already be gone with its column and the statement would fail.
        if (added)
            add(statement, id);
        else
            dropColumnLevel(statement, id);
    }

    // Compares the unique constraints by group. Under the empty key are columns that are unique
    // each on its own; under any other key are the columns that are unique together. The members
    // are column names, so a renamed column counts as a difference: its constraint is dropped
    // under the old name and made under the new one.
    void updateUniqueConstraints(const Table &table, const Table &oldTable)
    {
        const QMap<QString, QStringList> groups = Statements::uniqueGroups(table.fields);
        // A working copy: groups and columns that stay are struck off, and what remains is dropped
        // at the end.
        QMap<QString, QStringList> oldGroups = Statements::uniqueGroups(oldTable.fields);
        const QMap<QString, QString> aliases = uniqueAliases(table);
        const QMap<QString, QString> oldAliases = uniqueAliases(oldTable);
        // A constraint over a column made anew went with the column's drop:
        // it is dropped first and made again, even where its group stayed.
        auto holdsRecreated = [this](const QStringList &members) {
            // A member may carry a suffix after "#". Only the part before it is the column name,
            // so code#1 is looked up as code.
            return std::any_of(members.cbegin(), members.cend(), [this](const QString &member) {
                return recreatedColumns.contains(member.section(QLatin1Char('#'), 0, 0));
            });
        };
        auto aliasesOf = [](const QMap<QString, QString> &map, const QStringList &columns) {
            QStringList result;
            for (const QString &column : columns)
                result.append(map.value(column));
            return result;
        };

        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            if (it.key().isEmpty()) {
                for (const QString &column : it.value()) {
                    // Looked up again for each column, because erasing the emptied entry makes the
                    // iterator unusable.
                    auto old = oldGroups.find(QString());
                    // A column made anew is not struck off. It stays among the old ones to be
                    // dropped below and is added again here, since its constraint would otherwise
                    // be lost with the old column.
                    if (old != oldGroups.end() && old.value().contains(column) && !recreatedColumns.contains(column)) {
                        old.value().removeOne(column);
                        if (old.value().isEmpty())
                            oldGroups.erase(old);
                        continue;
                    }
                    // Target schema and name are right here, because the statement runs after the
                    // table's move and renaming.
                    uniqueChange(table, aliasesOf(aliases, {column}), {column}, true, true,
                                 Statements::addUnique(table.schema, table.name, column, {column}));
                }
                continue;
            }
            const auto old = oldGroups.constFind(it.key());
            // The lists are compared whole, in their order. One column more or less means that the
            // constraints of the entire group are dropped and made again.
            if (old != oldGroups.constEnd() && old.value() == it.value() && !holdsRecreated(it.value())) {
                oldGroups.remove(it.key());
                continue;
            }
            // One group can give several constraints, each over one combination of its members.
            const QList<QStringList> combinations = helper->getUniqueFieldCombinations({it.value()});
            // This local counter hides the member of the same name. It serves uniqueNamePart()
            // alone and has no part in the numbers of the changes.
            int counter = 1;
            for (const QStringList &combination : combinations) {
                const QString part = Statements::uniqueNamePart(it.key(), combination, combinations.size(), counter);
                uniqueChange(table, aliasesOf(aliases, combination), combination, false, true,
                             Statements::addUnique(table.schema, table.name, part, combination));
            }
        }

        // What is left is dropped under the old schema and table name.
        for (auto it = oldGroups.constBegin(); it != oldGroups.constEnd(); ++it) {
            if (it.key().isEmpty()) {
                for (const QString &column : it.value())
                    uniqueChange(oldTable, aliasesOf(oldAliases, {column}), {column}, true, false,
                                 Statements::dropUnique(oldTable.schema, oldTable.name, column));
                continue;
            }
            const QList<QStringList> combinations = helper->getUniqueFieldCombinations({it.value()});
            // Starts at 1 as in the loop for additions, so that the names are built the same way
            // when dropping as they were when making the constraints.
            int counter = 1;
            for (const QStringList &combination : combinations) {
                const QString part = Statements::uniqueNamePart(it.key(), combination, combinations.size(), counter);
                uniqueChange(oldTable, aliasesOf(oldAliases, combination), combination, false, false,
                             Statements::dropUnique(oldTable.schema, oldTable.name, part));
            }
        }
    }

    // ---- predefined rows ---------------------------------------------------------------

    void updateDefaultRows(const Table &table, const Table &oldTable)
    {
        // A predefined row is written through the table's view column. Without one no row can be
        // inserted, so the comparison is left out as a whole.
        const QString view = Statements::viewColumn(table);
        if (view.isEmpty())
            return;
        const QString entity = QStringLiteral("Предзаполненная запись таблицы");
        QList<DefaultRow> current = oldTable.defaultFields;
        for (const DefaultRow &row : table.defaultFields) {
            // The uuid alone decides. A kept row whose text changed in the metadata gives neither
            // a change nor a statement, and the value in the table stays.
            if (takeFirst(current, [&row](const DefaultRow &other) { return other.uuid == row.uuid; }))
                continue;
            const DBSerial id = change(QStringLiteral("Добавлена предзаполненная запись \"%1 (%2)\" в таблицу \"%3 (%4)\"")
                                           .arg(row.comment, row.uuid, table.alias, table.name),
                                       entry(alteration, QStringLiteral("Добавлена предзаполненная запись"), entity,
                                             table.alias, table.name, table.objectInfo, QString(), row.uuid,
                                             row.comment, row.uuid, row.objectInfo));
            // A row not meant for insertion is still listed and logged as added, but nothing is
            // written to the table.
            if (row.forInsert)
                add(Statements::insertDefaultRow(table, view, row), id);
        }
        // A row gone from the metadata stays in the table: it may be referenced.
        for (const DefaultRow &row : qAsConst(current))
            change(QStringLiteral("Удалена предзаполненная запись \"%1 (%2)\" из таблицы \"%3 (%4)\"")
                       .arg(row.comment, row.uuid, table.alias, table.name),
                   entry(removal, QStringLiteral("Удалена предзаполненная запись"), entity, table.alias, table.name,
                         table.objectInfo, row.uuid, QString(), row.comment, row.uuid, row.objectInfo));
    }

    // ---- indexes -------------------------------------------------------------------------

    static QString columnList(const Index &index)
    {
        // Used for descriptions only; the comparison in updateIndexes() goes column by column.
        QStringList columns;
        for (const auto &field : index.fields)
            columns.append(field.columnName);
        return columns.join(QLatin1Char(','));
    }

    void dropIndex(const QString &schema, const QString &name, DBSerial id)
    {
        // An index can exist as an ascending and a descending one, told apart by the suffix. IF
        // EXISTS covers the variant that was not made, as well as an index already gone with a
        // dropped column.
        drop(QStringLiteral("DROP INDEX IF EXISTS %1.%2_asc;").arg(schema, name), id);
        drop(QStringLiteral("DROP INDEX IF EXISTS %1.%2_desc;").arg(schema, name), id);
    }

    // Must run after updateColumns() of the same table, as it reads recreatedColumns. A changed
    // index is dropped and made again, since its columns and access method cannot be altered in
    // place.
    void updateIndexes(const Table &table, const Table &oldTable)
    {
        const QString entity = QStringLiteral("Индекс таблицы");
        const QString tableHead = QStringLiteral("\"%1 (%2)\"").arg(table.alias, table.name);
        QList<Index> current = oldTable.indexes;
        for (const Index &index : table.indexes) {
            const QString indexHead = QStringLiteral("\"%1 (%2)\"").arg(index.description, index.name);
            auto indexEntry = [&](const QString &kind, const QString &operation, const QString &oldValue,
                                  const QString &newValue) {
                return entry(kind, operation, entity, table.alias, table.name, table.objectInfo, oldValue, newValue,
                             index.description, index.name, index.objectInfo);
            };
            Index old;
            // Indexes are matched by name, unlike the other objects. A renamed index is therefore
            // a new one plus a removed one.
            if (!takeFirst(current, [&index](const Index &other) { return other.name == index.name; }, &old)) {
                QString missing;
                for (const auto &field : index.fields) {
                    // The columns id and uuid are accepted without being in the field list. Any
                    // other entry must equal a column name of the target table exactly.
                    const bool known = field.columnName == QLatin1String("id")
                                       || field.columnName == QLatin1String("uuid")
                                       || std::any_of(table.fields.constBegin(), table.fields.constEnd(),
                                                      [&field](const Field &column) {
                                                          return column.name == field.columnName;
                                                      });
                    if (!known) {
                        missing = field.columnName;
                        break;
                    }
                }
                // The index is reported and not created: a statement over an unknown column would
                // fail and stop the update.
                if (!missing.isEmpty()) {
                    message(QStringLiteral("У индекса %1 таблицы %2 не найдено поле %3").arg(indexHead, tableHead, missing));
                    continue;
                }
                const DBSerial id = change(QStringLiteral("Добавлен индекс %1 в таблицу %2").arg(indexHead, tableHead),
                                           indexEntry(alteration, QStringLiteral("Добавлен индекс"), QString(), index.name));
                // The comment is queued among the additions, directly behind the index it belongs
                // to, and not in the comment list.
                add(Statements::createIndex(table.schema, table.name, index), id);
                add(Statements::commentIndex(table.schema, index), id);
                continue;
            }

            // An index over a column made anew went with the column's drop;
            // unchanged, it is made again after the new column, as part of
            // that column's change.
            DBSerial recreatedBy = 0;
            // Looks for a recreated column within the old index entries, which may be expressions.
            // The first one found settles it, and 0 means none, as numbers start at 1.
            for (const auto &field : old.fields) {
                for (auto it = recreatedColumns.constBegin(); it != recreatedColumns.constEnd() && !recreatedBy; ++it) {
                    // Matches the name only as a whole identifier: code is found in lower(code)
                    // but not in code2 or my_code. The dollar sign is excluded as well because it
                    // may be part of a name, and the Unicode option makes Cyrillic letters count
                    // as word characters. The name is escaped so that it is taken literally.
                    const QRegularExpression word(
                        QStringLiteral("(?<![\\w$])%1(?![\\w$])").arg(QRegularExpression::escape(it.key())),
                        QRegularExpression::UseUnicodePropertiesOption);
                    if (word.match(field.columnName).hasMatch())
                        recreatedBy = it.value();
                }
            }

            const bool sameMethod = old.accessMethod == index.accessMethod;
            const bool sameCount = old.fields.size() == index.fields.size();
            // Column by column: an expression may hold a comma, so equal
            // joined lists do not make equal columns.
            bool sameColumns = sameCount;
            // Runs only for equal counts, so the index i is valid in both lists. The order
            // matters: (a, b) and (b, a) are different indexes.
            for (int i = 0; sameColumns && i < index.fields.size(); ++i)
                sameColumns = old.fields.at(i).columnName == index.fields.at(i).columnName;
            if (!sameMethod || !sameColumns) {
                QString oldText;
                QString newText;
                // The description names only what differs: the columns, the access method, or
                // both.
                if (sameMethod) {
                    oldText = QStringLiteral("состав полей: %1").arg(columnList(old));
                    newText = QStringLiteral("состав полей: %1").arg(columnList(index));
                } else if (sameColumns) {
                    oldText = QStringLiteral("метод доступа: %1").arg(old.accessMethod);
                    newText = QStringLiteral("метод доступа: %1").arg(index.accessMethod);
                } else {
                    // The first letter is a Latin "c", as the log has always shown it.
                    oldText = QStringLiteral("cостав полей: %1; метод доступа: %2").arg(columnList(old), old.accessMethod);
                    newText = QStringLiteral("cостав полей: %1; метод доступа: %2").arg(columnList(index), index.accessMethod);
                }
                const DBSerial id = change(QStringLiteral("Изменен индекс %1 таблицы %2: \"%3\" на \"%4\"")
                                               .arg(indexHead, tableHead, oldText, newText),
                                           indexEntry(alteration, QStringLiteral("Изменен индекс"), oldText, newText));
                // Drops run before the table moves: the index is still in
                // the current schema then.
                dropIndex(oldTable.schema, index.name, id);
                // Queued after the column statements of this table, so the index can cover columns
                // that were added or renamed in the same update.
                add(Statements::createIndex(table.schema, table.name, index), id);
                add(Statements::commentIndex(table.schema, index), id);
            } else if (recreatedBy != 0) {
                // The index itself has not changed, so no entry of its own is made; the statements
                // run under the number of the column's change.
                add(Statements::createIndex(table.schema, table.name, index), recreatedBy);
                add(Statements::commentIndex(table.schema, index), recreatedBy);
            }
            // Checked separately, since the description can change with or without the index being
            // rebuilt.
            if (old.description != index.description) {
                const DBSerial id = change(QStringLiteral("Изменен комментарий индекса %1 таблицы %2 с \"%3\" на \"%4\"")
                                               .arg(indexHead, tableHead, old.description, index.description),
                                           indexEntry(alteration, QStringLiteral("Изменен комментарий индекса"),
                                                      old.description, index.description));
                add(Statements::commentIndex(table.schema, index), id);
            }
        }
        // Indexes whose name the target table no longer has; they are dropped in the schema the
        // table is in before the update.
        for (const Index &old : qAsConst(current)) {
            const DBSerial id = change(QStringLiteral("Удалён индекс \"%1 (%2)\" из таблицы %3")
                                           .arg(old.description, old.name, tableHead),
                                       entry(removal, QStringLiteral("Удалён индекс"), entity, table.alias, table.name,
                                             table.objectInfo, old.name, QString(), old.description, old.name,
                                             old.objectInfo));
            dropIndex(oldTable.schema, old.name, id);
        }
    }

    // ---- trigger functions -----------------------------------------------------------------

    static const Table *findTouchableTable(const Schema &schema, DBSerial tableId)
    {
        // Finds a table by object id, or nothing if it is absent or untouchable. The pointer leads
        // into the schema passed in and is valid as long as that list is unchanged.
        for (const Table &table : schema.tables) {
            if (table.objectInfo.objectId == tableId && !table.untouchable)
                return &table;
        }
        return nullptr;
    }

    // The content schema's counterpart of a table (same uuid, touchable).
    const Table *findCurrentTable(const Table &table) const
    {
        // Finds the table as the database has it before the update. The uuid is used because
        // schema and name may both have changed.
        for (const Table &current : content.tables) {
            if (current.uuid == table.uuid && !current.untouchable)
                return &current;
        }
        return nullptr;
    }

    // Attaches a trigger function to a table or detaches it. For a removal the caller passes the
    // trigger as the content schema knows it, because the drop runs before the function is
    // renamed.
    void callChange(const Trigger &trigger, const Table &table, bool added)
    {
        const QString entity = QStringLiteral("Триггер");
        const LogEntry log = entry(added ? addition : removal,
                                   added ? QStringLiteral("Добавлен вызов триггера на таблицу")
                                         : QStringLiteral("Удален вызов триггера у таблицы"),
                                   entity, trigger.alias, trigger.name, trigger.objectInfo, yesNo(!added),
                                   yesNo(added), table.alias, table.name, table.objectInfo);
        if (added) {
            // The placeholders are numbered out of order on purpose: the text names the table
            // first, while the trigger is passed first.
            const DBSerial id = change(QStringLiteral("На таблицу \"%3 (%4)\" добавлен вызов триггера \"%1 (%2)\"")
                                           .arg(trigger.alias, trigger.name, table.alias, table.name),
                                       log);
            add(Statements::triggerCall(trigger, table), id);
        } else {
            const DBSerial id = change(QStringLiteral("У таблицы \"%3 (%4)\" удален вызов триггера \"%1 (%2)\"")
                                           .arg(trigger.alias, trigger.name, table.alias, table.name),
                                       log);
            // Drops run before the tables move or are renamed: the trigger
            // is found on the table as the content schema names it. A
            // trigger keeps the name it was made with when its function or
            // its table is renamed later, so it is found by the function it
            // calls, not by a name made from today's names.
            const Table *current = findCurrentTable(table);
            // If the table has no counterpart in the content schema, the one passed in supplies
            // the name.
            const Table &named = current ? *current : table;
            drop(QStringLiteral("DO $$ DECLARE t record; BEGIN FOR t IN SELECT tgname FROM pg_trigger WHERE tgrelid = "
                                "to_regclass('%2.%3') AND tgfoid = to_regprocedure('%4.tf_%1()') AND NOT tgisinternal "
                                "LOOP EXECUTE format('DROP TRIGGER %I ON %2.%3', t.tgname); END LOOP; END $$;")
                     .arg(trigger.name, named.schema, named.name, contentSchema),
                 id);
        }
    }

    // Queues the function, its owner if there is one, and its comment. It serves both a new
    // trigger and one whose text changed.
    void addTriggerFunction(const Trigger &trigger, DBSerial id)
    {
        add(Statements::triggerFunction(trigger), id);
        add(Statements::triggerFunctionOwner(trigger), id);
        comment(Statements::commentTriggerFunction(trigger), id);
    }

    void updateTriggers()
    {
        const QString entity = QStringLiteral("Триггер");
        QList<Trigger> current = content.triggers;
        for (const Trigger &trigger : target.triggers) {
            // The uuid keeps the link to a trigger whose name has changed.
            auto sameKey = [&trigger](const Trigger &other) { return other.uuid == trigger.uuid; };
            const QString head = QStringLiteral("\"%1 (%2)\"").arg(trigger.alias, trigger.name);
            QString failure;
            if (trigger.alias.isEmpty())
                failure = QStringLiteral("У триггера %1 не заполнен псевдоним триггера");
            else if (trigger.name.isEmpty())
                failure = QStringLiteral("У триггера %1 не заполнено наименование триггера");
            else if (trigger.comment.isEmpty())
                failure = QStringLiteral("У триггера %1 не заполнено описание триггера");
            if (!failure.isEmpty()) {
                message(failure.arg(head));
                // The function and its calls stay in the database as they are until the
                // description is complete.
                takeFirst(current, sameKey);
                continue;
            }

            Trigger old;
            if (!takeFirst(current, sameKey, &old)) {
                const DBSerial id = change(QStringLiteral("Добавлен триггер %1 комментарий \"%2\"").arg(head, trigger.comment),
                                           entry(addition, QStringLiteral("Добавлен триггер"), entity, trigger.alias,
                                                 trigger.name, trigger.objectInfo, QString(), trigger.comment));
                // The function comes before the calls, since a trigger can only be created for a
                // function that exists.
                addTriggerFunction(trigger, id);
                for (DBSerial tableId : trigger.tableIds) {
                    // Tables that are untouchable or not in the target get no call and no message.
                    if (const Table *table = findTouchableTable(target, tableId))
                        callChange(trigger, *table, true);
                }
                continue;
            }
            // Takes the values for the log apart from those for the description, so that a change
            // of the script can show its full text in one and only its length in the other.
            auto triggerChange = [&](const QString &operation, const QString &oldValue, const QString &newValue,
                                     const QString &oldText, const QString &newText) {
                return change(QStringLiteral("%1 у триггера %2 с \"%3\" на \"%4\"").arg(operation, head, oldText, newText),
                              entry(alteration, operation + QStringLiteral(" у триггера"), entity, trigger.alias,
                                    trigger.name, trigger.objectInfo, oldValue, newValue));
            };
            // The function is renamed first; the block after it then looks for the function under
            // its new name. A trigger Old that becomes New turns trg_t_x_old on table t_x into
            // trg_t_x_new. Triggers that do not follow this pattern keep their names.
            if (old.name != trigger.name) {
                const DBSerial id = triggerChange(QStringLiteral("Изменено имя"), old.name, trigger.name, old.name,
                                                  trigger.name);
                add(QStringLiteral("ALTER FUNCTION %1.tf_%2() RENAME TO tf_%3;").arg(contentSchema, old.name, trigger.name),
                    id);
                // Its triggers take the new name too: one left with the old
                // name made a new function of that name fail its call on the
                // same table ("already exists"), and with it every update.
                // Each is found and named as the server keeps a trigger's
                // name (folded, cut to its length); one whose new name cuts
                // to its old one keeps it.
                add(QStringLiteral("DO $$ DECLARE t record; BEGIN FOR t IN SELECT g.tgname, c.relname, n.nspname FROM "
                                   "pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = "
                                   "c.relnamespace WHERE g.tgfoid = to_regprocedure('%1.tf_%2()') AND NOT g.tgisinternal "
                                   "AND g.tgname = ('trg_' || c.relname || '_%3')::name AND g.tgname <> ('trg_' || "
                                   "c.relname || '_%4')::name LOOP EXECUTE format('ALTER TRIGGER %I ON %I.%I RENAME TO "
                                   "%I', t.tgname, t.nspname, t.relname, ('trg_' || t.relname || '_%4')::name); END LOOP; "
                                   "END $$;")
                        .arg(contentSchema, trigger.name, foldedName(old.name), foldedName(trigger.name)),
                    id);
            }
            // Comes after the renaming, so the new text goes to the function under its new name.
            if (old.scriptText != trigger.scriptText) {
                // The log gets only the length of the script. Two texts of equal length therefore
                // show the same value on both sides, although the change is real.
                const QString length = QStringLiteral("Текст длиной %1 символов");
                const DBSerial id = triggerChange(QStringLiteral("Изменен текст"),
                                                  length.arg(old.scriptText.size()),
                                                  length.arg(trigger.scriptText.size()), old.scriptText,
                                                  trigger.scriptText);
                addTriggerFunction(trigger, id);
            }
            if (old.comment != trigger.comment) {
                const DBSerial id = triggerChange(QStringLiteral("Изменен комментарий"), old.comment, trigger.comment,
                                                  old.comment, trigger.comment);
                comment(Statements::commentTriggerFunction(trigger), id);
            }
            // Starts with the tables the trigger is attached to now. Those that stay are struck
            // off, new ones get a call, and what remains has its call removed.
            QList<DBSerial> oldTables = old.tableIds;
            for (DBSerial tableId : trigger.tableIds) {
                if (oldTables.contains(tableId)) {
                    oldTables.removeAll(tableId);
                    continue;
                }
                if (const Table *table = findTouchableTable(target, tableId))
                    callChange(trigger, *table, true);
            }
            // Only tables still in the target need this. A table that is dropped takes its
            // triggers with it, while the function itself stays.
            for (DBSerial tableId : qAsConst(oldTables)) {
                if (const Table *table = findTouchableTable(target, tableId))
                    callChange(old, *table, false);
            }
        }
        for (const Trigger &old : qAsConst(current)) {
            const DBSerial id = change(QStringLiteral("Удалён триггер \"%1 (%2)\" комментарий \"%3\"")
                                           .arg(old.alias, old.name, old.comment),
                                       entry(removal, QStringLiteral("Удалён триггер"), entity, old.alias, old.name,
                                             old.objectInfo, old.comment, QString()));
            // Recorded before the calls and therefore run after them. The function cannot be
            // dropped while a trigger still uses it.
            drop(QStringLiteral("DROP FUNCTION IF EXISTS %1.tf_%2();").arg(contentSchema, old.name), id);
            for (DBSerial tableId : old.tableIds) {
                // A table that goes away together with the function still
                // carries the trigger when the function is dropped (function
                // drops run before table drops), so its call is removed too.
                const Table *table = findTouchableTable(target, tableId);
                // The table may be missing from the target because this update removes it; the
                // content schema still knows it.
                if (!table)
                    table = findTouchableTable(content, tableId);
                if (table)
                    callChange(old, *table, false);
            }
        }
    }

    // ---- stored procedures ------------------------------------------------------------------

    void addProcedure(const Procedure &procedure, DBSerial id)
    {
        // Creation, owner and comment in that order; an empty owner statement is left out.
        add(Statements::createStoredProcedure(procedure), id);
        add(Statements::storedProcedureOwner(procedure), id);
        comment(Statements::commentStoredProcedure(procedure), id);
    }

    // A procedure is compared only once its description is complete, it has a script, and the name
    // in that script agrees with the metadata. In the other cases the one in the database stays
    // untouched.
    void updateProcedures()
    {
        const QString entity = QStringLiteral("Хранимая процедура");
        QList<Procedure> current = content.storedProcedures;
        for (const Procedure &procedure : target.storedProcedures) {
            auto sameKey = [&procedure](const Procedure &other) { return other.uuid == procedure.uuid; };
            const QString head = QStringLiteral("\"%1 (%2)\"").arg(procedure.alias, procedure.name);
            QString failure;
            if (procedure.alias.isEmpty())
                failure = QStringLiteral("У хранимой процедуры %1 не заполнен псевдоним хранимой процедуры");
            else if (procedure.name.isEmpty())
                failure = QStringLiteral("У хранимой процедуры %1 не заполнено наименование хранимой процедуры");
            else if (procedure.schema.isEmpty())
                failure = QStringLiteral("У хранимой процедуры %1 не заполнена схема хранимой процедуры");
            else if (procedure.comment.isEmpty())
                failure = QStringLiteral("У хранимой процедуры %1 не заполнено описание хранимой процедуры");
            if (!failure.isEmpty()) {
                message(failure.arg(head));
                takeFirst(current, sameKey);
                continue;
            }
            // An empty script is noted in the program's log only and does not appear among the
            // messages of the update.
            if (procedure.scriptText.isEmpty()) {
                ZV_LOG(Log::Messages) << "ObjectHelper::Stored procedure" << procedure.alias
                                      << "has empty script text, skipped";
                takeFirst(current, sameKey);
                continue;
            }
            // The name in the metadata may include the parameter list. Schema s_content with name
            // f_sum(integer, integer) gives s_content.f_sum.
            const QString expected =
                QStringLiteral("%1.%2").arg(procedure.schema, procedure.name.section(QLatin1Char('('), 0, 0).trimmed());
            // The name the script itself uses, taken from between the start of the CREATE
            // statement and the opening bracket. The script must therefore spell it with the
            // schema, in the same case as the metadata.
            const QString written = systemUtils
                                        ->findValue(procedure.scriptText, QStringLiteral("CREATE OR REPLACE FUNCTION "),
                                                    QStringLiteral("("), QString(), false)
                                        .trimmed();
            if (expected != written) {
                message(QStringLiteral("У хранимой процедуры %1 имя функции %2 не совпадает с именем функции %3 в "
                                       "тексте скрипта хранимой процедуры")
                            .arg(head, expected, written));
                // The function the database holds is the one the metadata
                // meant; it stays until the script names it right.
                takeFirst(current, sameKey);
                continue;
            }

            Procedure old;
            if (!takeFirst(current, sameKey, &old)) {
                const DBSerial id = change(
                    QStringLiteral("Добавлена хранимая процедура %1 комментарий \"%2\"").arg(head, procedure.comment),
                    entry(addition, QStringLiteral("Добавлена хранимая процедура"), entity, procedure.alias,
                          procedure.name, procedure.objectInfo, QString(), procedure.comment));
                addProcedure(procedure, id);
                continue;
            }
            // Name, schema and text are treated as one change. The old function is dropped and not
            // merely replaced, because CREATE OR REPLACE under another name or schema would leave
            // it standing next to the new one, and it cannot change a return type.
            if (old.name != procedure.name || old.schema != procedure.schema || old.scriptText != procedure.scriptText) {
                // For the log: the three values with the length of the text in place of the text
                // itself. The description of the change carries both texts in full.
                const QString state = QStringLiteral("Имя: %1, Схема: %2, Текст длиной %3 символов");
                const QString operation = QStringLiteral("Изменено имя, схема или текст у хранимой процедуры");
                const DBSerial id = change(
                    QStringLiteral("%1 %2 с \"%3\" на \"%4\"").arg(operation, head, old.scriptText, procedure.scriptText),
                    entry(alteration, operation, entity, procedure.alias, procedure.name, procedure.objectInfo,
                          state.arg(old.name, old.schema, QString::number(old.scriptText.size())),
                          state.arg(procedure.name, procedure.schema, QString::number(procedure.scriptText.size()))));
                // Uses the old description, as the function is in the database under its old
                // schema and name. The drop runs before the creation, so an unchanged name does
                // not clash.
                drop(Statements::dropStoredProcedure(old), id);
                addProcedure(procedure, id);
            }
            if (old.comment != procedure.comment) {
                const QString operation = QStringLiteral("Изменен комментарий у хранимой процедуры");
                const DBSerial id = change(
                    QStringLiteral("%1 %2 с \"%3\" на \"%4\"").arg(operation, head, old.comment, procedure.comment),
                    entry(alteration, operation, entity, procedure.alias, procedure.name, procedure.objectInfo,
                          old.comment, procedure.comment));
                comment(Statements::commentStoredProcedure(procedure), id);
            }
        }
        // Procedures gone from the target. Their drops are the last ones recorded, so among the
        // ordinary drops they run first.
        for (const Procedure &old : qAsConst(current)) {
            const DBSerial id = change(QStringLiteral("Удалена хранимая процедура \"%1 (%2)\" комментарий \"%3\"")
                                           .arg(old.alias, old.name, old.comment),
                                       entry(removal, QStringLiteral("Удалена хранимая процедура"), entity, old.alias,
                                             old.name, old.objectInfo, old.comment, QString()));
            drop(Statements::dropStoredProcedure(old), id);
        }
    }

    // Supplies type rules, table purposes and column combinations; it belongs to the caller.
    ObjectHelper *helper;
    const Schema &target;
    const Schema &content;
    const QString fts;
    QList<Change> &changesList;
    QList<LogEntry> &changesLog;
    QList<Change> &unrealChanges;
    QList<Change> &deleteChanges;
    QList<Change> &addChanges;
    QList<Change> &commentChanges;
    // Drops of columns and unique constraints, kept apart until run() sets them before the rest of
    // the drops.
    QList<Change> columnDrops;
    // Domains that columns may still use until they are retyped. run() appends these drops to the
    // very end of the additions.
    QList<Change> domainDropsLast;
    // The columns of the table at hand that are dropped and added again,
    // with the number of the change that does it.
    QMap<QString, DBSerial> recreatedColumns;
    // The number given out last, shared by messages and changes; 0 means that none has been given
    // yet.
    DBSerial counter = 0;
};

} // namespace

// The entry point: it makes one run and discards it when done. The caller passes unrealChanges
// with the messages of the schema assembly already in it, as run() reads them to decide whether to
// compare at all.
void ObjectHelper::prepareUpdateMetaBaseScripts(const ObjectHelper::MetaBaseSchema &metaBaseSchema,
                                                const ObjectHelper::MetaBaseSchema &metaBaseContentSchema,
                                                QString ftsConfiguration,
                                                QList<ObjectHelper::MetaBaseChange> &changesList,
                                                QList<ObjectHelper::MetaBaseLogEntry> &changesLog,
                                                QList<ObjectHelper::MetaBaseChange> &unrealChanges,
                                                QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                                QList<ObjectHelper::MetaBaseChange> &addChanges,
                                                QList<ObjectHelper::MetaBaseChange> &commentChanges)
{
    UpdateRun(this, metaBaseSchema, metaBaseContentSchema, ftsConfiguration, changesList, changesLog, unrealChanges,
              deleteChanges, addChanges, commentChanges)
        .run();
}
