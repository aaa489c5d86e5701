// The schema records and the statement templates shared by the creation and
// the update scripts.
#include "objecthelper.h"
#include "objecthelper_p.h"
#include "objecthelper_schema_fts.h"

#include "projectsettings.h"
#include "systemutils.h"

#include <QStringList>

#include <algorithm>

namespace {

// Turns schema records into PostgreSQL statement text, and changes and log entries into maps and
// table cells. Nothing is executed here: the statement functions are static and return text, which
// appendTableCreation strings together for a whole table in the order the server needs. Object
// names are derived again on each call from table, column, index and group names, so the functions
// that create, comment on or drop the same object have to build the same name. Owner and grant
// statements depend on the group names in the global settings.
const QString contentSchema = QStringLiteral("s_content");

// Read from the settings on each call, not cached. An empty name means that no OWNER statement is
// produced.
QString developGroup()
{
    return globalProjectSettings.getDbDevelopGroupName();
}

// An empty name leaves out the GRANT statements in appendTableCreation.
QString commonGroup()
{
    return globalProjectSettings.getDbCommonGroupName();
}

} // namespace

// ---- records -----------------------------------------------------------------

ObjectHelper::MetaBaseTable *ObjectHelper::MetaBaseSchema::findTable(DBSerial tableId)
{
    const auto it = tableById.constFind(tableId);
    // A position outside tables, as after the list was shortened without rebuilding tableById,
    // gives null instead of an invalid access. A position that is in range but belongs to another
    // table is not noticed here.
    if (it == tableById.constEnd() || it.value() < 0 || it.value() >= tables.size())
        return nullptr;
    // The non-const operator[] detaches tables if it is shared with a copy of the schema, so a
    // change through the pointer stays in this schema. The pointer holds until tables is changed
    // or detached again.
    return &tables[it.value()];
}

// Reads through at(), which does not detach, so a lookup in a shared schema copies nothing.
const ObjectHelper::MetaBaseTable *ObjectHelper::MetaBaseSchema::findTable(DBSerial tableId) const
{
    const auto it = tableById.constFind(tableId);
    if (it == tableById.constEnd() || it.value() < 0 || it.value() >= tables.size())
        return nullptr;
    return &tables.at(it.value());
}

ObjectHelper::MetaBaseChange::MetaBaseChange(const QString &_text, const QVariant &_id)
    : text(_text)
{
    id = ObjectHelperPrivate::toId(_id);
}

QVariantMap ObjectHelper::MetaBaseChange::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("text"), text);
    // The type is spelled out so that the variant holds an unsigned 64-bit number whatever type
    // DBSerial names.
    map.insert(QStringLiteral("id"), QVariant::fromValue<qulonglong>(id));
    return map;
}

ObjectHelper::MetaBaseLogEntry::MetaBaseLogEntry(const QString &_comment, const QString &_operation,
                                                 const QString &_entity, const QString &_entityAlias,
                                                 const QString &_entityName, const ObjectInfo &_entityObjectInfo,
                                                 const QString &_fieldAlias, const QString &_fieldName,
                                                 const ObjectInfo &_fieldObjectInfo, const QString &_oldValue,
                                                 const QString &_newValue, const QVariant &_id)
    : comment(_comment), operation(_operation), entity(_entity), entityAlias(_entityAlias),
      entityName(_entityName), entityObjectInfo(_entityObjectInfo), fieldAlias(_fieldAlias),
      fieldName(_fieldName), fieldObjectInfo(_fieldObjectInfo), oldValue(_oldValue), newValue(_newValue)
{
    id = ObjectHelperPrivate::toId(_id);
}

// Carries more than the nine visible columns: both object infos, as nested maps, and the id are
// found here but not in getData.
QVariantMap ObjectHelper::MetaBaseLogEntry::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("comment"), comment);
    map.insert(QStringLiteral("operation"), operation);
    map.insert(QStringLiteral("entity"), entity);
    map.insert(QStringLiteral("entityAlias"), entityAlias);
    map.insert(QStringLiteral("entityName"), entityName);
    map.insert(QStringLiteral("entityObjectInfo"), entityObjectInfo.toMap(true));
    map.insert(QStringLiteral("fieldAlias"), fieldAlias);
    map.insert(QStringLiteral("fieldName"), fieldName);
    map.insert(QStringLiteral("fieldObjectInfo"), fieldObjectInfo.toMap(true));
    map.insert(QStringLiteral("oldValue"), oldValue);
    map.insert(QStringLiteral("newValue"), newValue);
    map.insert(QStringLiteral("id"), QVariant::fromValue<qulonglong>(id));
    return map;
}

// The order of the captions is a contract with the case numbers in getData: caption 3 heads the
// cell that case 3 returns. A new column has to be added in both places at the same position.
QStringList ObjectHelper::MetaBaseLogEntry::getHeader()
{
    // A function-local static is built once even when two threads ask first.
    static const QStringList header = {
        QStringLiteral("Комментарий"),       QStringLiteral("Операция"),
        QStringLiteral("Сущность"),          QStringLiteral("Псевдоним сущности"),
        QStringLiteral("Наименование сущности"), QStringLiteral("Псевдоним поля"),
        QStringLiteral("Наименование поля"), QStringLiteral("Старое значение"),
        QStringLiteral("Новое значение")};
    return header;
}

int ObjectHelper::MetaBaseLogEntry::getHeaderSize()
{
    return getHeader().size();
}

QString ObjectHelper::MetaBaseLogEntry::getHeaderData(int column)
{
    const QStringList header = getHeader();
    // A column outside 0..8 gives an empty string, the same answer as the default branch of
    // getData.
    return column >= 0 && column < header.size() ? header.at(column) : QString();
}

QString ObjectHelper::MetaBaseLogEntry::getData(int column) const
{
    // Cases 5 and 6 are the field's alias and name. The object infos between them and the entity
    // columns take no number, so column numbers differ from the order of the constructor's
    // arguments.
    switch (column) {
    case 0: return comment;
    case 1: return operation;
    case 2: return entity;
    case 3: return entityAlias;
    case 4: return entityName;
    case 5: return fieldAlias;
    case 6: return fieldName;
    case 7: return oldValue;
    case 8: return newValue;
    default: return QString();
    }
}

// ---- statements ----------------------------------------------------------------

QString ObjectHelper::MetaBaseStatements::literal(const QString &text)
{
    // Works on a copy because replace() edits in place. For example, it's becomes it''s, which the
    // server reads back as one quote inside the literal.
    QString result = text;
    return result.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// dbType is inserted as it stands, so it has to be a complete SQL type, including any length or
// precision.
QString ObjectHelper::MetaBaseStatements::createDomain(const MetaBaseType &type)
{
    return QStringLiteral("CREATE DOMAIN %1.%2 AS %3;").arg(contentSchema, type.name, type.dbType);
}

QString ObjectHelper::MetaBaseStatements::domainOwner(const MetaBaseType &type)
{
    const QString group = developGroup();
    return group.isEmpty() ? QString()
                           : QStringLiteral("ALTER DOMAIN %1.%2 OWNER TO %3;").arg(contentSchema, type.name, group);
}

QString ObjectHelper::MetaBaseStatements::commentDomain(const MetaBaseType &type)
{
    return QStringLiteral("COMMENT ON DOMAIN %1.%2 IS '%3';").arg(contentSchema, type.name, literal(type.comment));
}

QString ObjectHelper::MetaBaseStatements::dropDomain(const MetaBaseType &type)
{
    return QStringLiteral("DROP DOMAIN %1.%2;").arg(contentSchema, type.name);
}

// One trigger function serves all tables that keep history, and it must exist before this
// statement runs. The template spells out s_content instead of using contentSchema, so a change of
// the schema name has to be made in both.
QString ObjectHelper::MetaBaseStatements::historyTrigger(const QString &schema, const QString &tableName)
{
    return QStringLiteral("CREATE TRIGGER trg_%2_write_history AFTER INSERT OR UPDATE OR DELETE ON %1.%2 "
                          "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_write_history();")
        .arg(schema, tableName);
}

QString ObjectHelper::MetaBaseStatements::versionTrigger(const QString &schema, const QString &tableName)
{
    return QStringLiteral("CREATE TRIGGER trg_%2_version_changed AFTER INSERT OR UPDATE OR DELETE ON %1.%2 "
                          "FOR EACH ROW EXECUTE PROCEDURE s_content.tf_version_changed();")
        .arg(schema, tableName);
}

// The configuration is named in the expression because PostgreSQL accepts only immutable
// expressions in an index, and to_tsvector with one argument depends on a server setting. A query
// can use this index only if it calls to_tsvector with the same configuration and column.
QString ObjectHelper::MetaBaseStatements::ftsIndex(const QString &schema, const QString &tableName,
                                                   const QString &columnName, const QString &ftsConfiguration)
{
    return QStringLiteral("CREATE INDEX fts_index_%2_%3 ON %1.%2 USING GIN(to_tsvector('%4', %3));")
        .arg(schema, tableName, columnName, literal(ftsConfiguration));
}

QString ObjectHelper::MetaBaseStatements::commentColumn(const QString &schema, const QString &tableName,
                                                        const QString &columnName, const QString &comment)
{
    return QStringLiteral("COMMENT ON COLUMN %1.%2.%3 IS '%4';").arg(schema, tableName, columnName, literal(comment));
}

QString ObjectHelper::MetaBaseStatements::commentTable(const MetaBaseTable &table)
{
    return QStringLiteral("COMMENT ON TABLE %1.%2 IS '%3';").arg(table.schema, table.name, literal(table.comment));
}

// The row's comment becomes the value of the view column, that is, the name of the record. The
// uuid comes from the metadata instead of the column default, so the row has the same uuid in each
// database, while id is left to the sequence.
QString ObjectHelper::MetaBaseStatements::insertDefaultRow(const MetaBaseTable &table, const QString &viewColumn,
                                                           const MetaBaseDefaultField &row)
{
    return QStringLiteral("INSERT INTO %1.%2(uuid, %3) VALUES ('%4', '%5');")
        .arg(table.schema, table.name, viewColumn, literal(row.uuid), literal(row.comment));
}

QString ObjectHelper::MetaBaseStatements::viewColumn(const MetaBaseTable &table)
{
    for (const MetaBaseField &field : table.fields) {
        if (field.viewField)
            return field.name;
    }
    return QString();
}

// IF NOT EXISTS compares the index name alone, so an existing index of that name is kept even if
// its definition differs. With method hash, table t and column c the text ends in "ON s.t USING
// hash (c);", and with no method in "ON s.t (c);".
QString ObjectHelper::MetaBaseStatements::columnIndex(const QString &schema, const QString &tableName,
                                                      const QString &indexName, const QString &method,
                                                      const QString &fieldName)
{
    const QString using_ = method.isEmpty() ? QString() : QStringLiteral("USING %1 ").arg(method);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %3 ON %1.%2 %4(%5);")
        .arg(schema, tableName, indexName, using_, fieldName);
}

QString ObjectHelper::MetaBaseStatements::linkIndex(const QString &schema, const QString &tableName,
                                                    const QString &fieldName)
{
    // Deleting a linked row and a list filtered by its owner look the
    // referring rows up through it. Named as the server would name it, so a
    // renamed column can take its index along (linkIndexName).
    return columnIndex(schema, tableName, linkIndexName(tableName, fieldName), QString(), fieldName);
}

QString ObjectHelper::MetaBaseStatements::linkIndexName(const QString &tableName, const QString &fieldName)
{
    return QStringLiteral("%1_%2_idx").arg(tableName, fieldName);
}

QString ObjectHelper::MetaBaseStatements::viewIndex(const QString &schema, const QString &tableName,
                                                    const QString &fieldName)
{
    // A hash index: it finds equal values, which is all the searches by
    // name ask, and holds a name of any length (a B-tree entry is limited
    // to a third of a page).
    return columnIndex(schema, tableName, viewIndexName(tableName, fieldName), QStringLiteral("hash"), fieldName);
}

// The extra "view" keeps the name apart from linkIndexName: column c of table t gives t_c_view_idx
// here and t_c_idx there.
QString ObjectHelper::MetaBaseStatements::viewIndexName(const QString &tableName, const QString &fieldName)
{
    return QStringLiteral("%1_%2_view_idx").arg(tableName, fieldName);
}

bool ObjectHelper::MetaBaseStatements::viewIndexed(ObjectHelper &helper, const MetaBaseTable &table,
                                                   const MetaBaseField &field)
{
    // The tests on the field come first, so the helper is asked for the purpose only for a view
    // column that is not a link. Link columns get linkIndex instead.
    if (!field.viewField || field.typeTableId != 0)
        return false;
    const QString purpose = helper.getObjectPurpose(table.tableTypeAlias);
    return purpose == QLatin1String("dict_table") || purpose == QLatin1String("function_table");
}

// The suffix _asc is part of the name and is added whatever the sort directions of the fields are.
// commentIndex repeats it to reach the same index.
QString ObjectHelper::MetaBaseStatements::createIndex(const QString &schema, const QString &tableName,
                                                      const MetaBaseTableIndex &index)
{
    QString text = QStringLiteral("CREATE INDEX %1_asc ON %2.%3 USING %4(")
                       .arg(index.name, schema, tableName, index.accessMethod);
    for (const MetaBaseTableIndexField &field : index.fields)
        text += QStringLiteral("%1 %2,").arg(field.columnName, field.sortDirection);
    // Each field ends in a comma, and this removes the last one: "a ASC,b DESC," becomes "a ASC,b
    // DESC".
    text.chop(1);
    return text + QStringLiteral(");");
}

// The schema is needed here although CREATE INDEX names the index without one: PostgreSQL puts an
// index in the schema of its table.
QString ObjectHelper::MetaBaseStatements::commentIndex(const QString &schema, const MetaBaseTableIndex &index)
{
    return QStringLiteral("COMMENT ON INDEX %1.%2_asc IS '%3';").arg(schema, index.name, literal(index.description));
}

QMap<QString, QStringList> ObjectHelper::MetaBaseStatements::uniqueGroups(const QList<MetaBaseField> &fields)
{
    QMap<QString, QStringList> groups;
    for (const MetaBaseField &field : fields) {
        if (!field.uniqueField)
            continue;
        // A column may belong to several groups and is then added to each of them. The single
        // empty string of an ungrouped column leads to key "".
        for (const QString &group : field.uniqueFieldGroups) {
            QString key = group;
            QString member = field.name;
            // The marker goes into the key, so columns of one group that differ in this flag end
            // up under two keys, such as G and G#true, and form separate constraints.
            if (!group.isEmpty() && field.useUniqueFieldGroupsInDb)
                key += QStringLiteral("#true");
            // Components are tagged only in named groups. Under key "" the members stay plain
            // column names, which appendTableCreation uses directly as columns.
            if (!group.isEmpty() && field.complexPart)
                member += QStringLiteral("#%1").arg(field.alias);
            QStringList &members = groups[key];
            members.append(member);
            // Sorting makes the member list independent of the order of the fields, which matters
            // because names may be built by joining the columns.
            std::stable_sort(members.begin(), members.end(), SystemUtils::caseInsensitiveLessThan);
        }
    }
    return groups;
}

// The caller starts counter at 1 for each group and passes the same variable for all its
// combinations. With key G#true, two combinations give G_1 and G_2, while a single one gives G and
// leaves the counter alone. Without the marker, columns a and b give a_b.
QString ObjectHelper::MetaBaseStatements::uniqueNamePart(const QString &key, const QStringList &combination,
                                                         int combinationCount, int &counter)
{
    const QString named = QStringLiteral("#true");
    if (key.endsWith(named)) {
        QString part = key.left(key.indexOf(named));
        if (combinationCount >= 2)
            part += QStringLiteral("_%1").arg(counter++);
        return part;
    }
    return combination.join(QLatin1Char('_'));
}

QString ObjectHelper::MetaBaseStatements::addUnique(const QString &schema, const QString &tableName,
                                                    const QString &namePart, const QStringList &columns)
{
    return QStringLiteral("ALTER TABLE %1.%2 ADD CONSTRAINT unique_%3_%2 UNIQUE(%4);")
        .arg(schema, tableName, namePart, columns.join(QLatin1Char(',')));
}

// The constraint is found by its rebuilt name, so namePart has to be the one used in addUnique.
// For a numbered group that includes the same number.
QString ObjectHelper::MetaBaseStatements::dropUnique(const QString &schema, const QString &tableName,
                                                     const QString &namePart)
{
    return QStringLiteral("ALTER TABLE %1.%2 DROP CONSTRAINT unique_%3_%2;").arg(schema, tableName, namePart);
}

// The entries in addChanges are pieces of a script, not complete statements: CREATE TABLE is
// spread over one entry per line. They have to be run in list order, with nothing placed between
// them. The entries in commentChanges refer to the new table and its columns, so they must run
// after it exists.
void ObjectHelper::MetaBaseStatements::appendTableCreation(ObjectHelper &helper, const MetaBaseTable &table,
                                                           const QString &ftsConfiguration, DBSerial id,
                                                           QList<MetaBaseChange> &addChanges,
                                                           QList<MetaBaseChange> &commentChanges)
{
    const QString &schema = table.schema;
    const QString &name = table.name;
    const QString common = commonGroup();
    const QString develop = developGroup();
    auto add = [&](const QString &text) { addChanges.append(MetaBaseChange(text, id)); };
    auto comment = [&](const QString &text) { commentChanges.append(MetaBaseChange(text, id)); };

    // The sequence precedes the table because the default of id refers to it by name, and the
    // server resolves that name while creating the table.
    add(QStringLiteral("CREATE SEQUENCE %1.%2_id_seq;").arg(schema, name));
    // PostgreSQL accepts the TABLE form of GRANT and of ALTER ... OWNER for sequences too.
    if (!common.isEmpty())
        add(QStringLiteral("GRANT ALL ON TABLE %1.%2_id_seq TO %3;").arg(schema, name, common));
    if (!develop.isEmpty())
        add(QStringLiteral("ALTER TABLE %1.%2_id_seq OWNER TO %3;").arg(schema, name, develop));
    add(QStringLiteral("CREATE TABLE %1.%2").arg(schema, name));
    add(QStringLiteral("("));
    add(QStringLiteral("id %3.t_identity NOT NULL DEFAULT nextval('%1.%2_id_seq'),").arg(schema, name, contentSchema));
    add(QStringLiteral("uuid %1.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4(),").arg(contentSchema));
    for (const MetaBaseField &field : table.fields) {
        // A link column has the common type t_link plus a foreign key, so the table it refers to
        // must already exist, unless it is this table itself. Other columns use a domain of the
        // content schema, which must exist as well.
        if (field.typeTableId != 0) {
            add(QStringLiteral("%2 %1.t_link,").arg(contentSchema, field.name));
            // With no delete action given, NO ACTION makes the server refuse to delete a row that
            // is still referred to.
            add(QStringLiteral("CONSTRAINT t_%1_fkey FOREIGN KEY (%1) REFERENCES %2.%3 (%4) MATCH SIMPLE "
                               "ON UPDATE CASCADE ON DELETE %5,")
                    .arg(field.name, field.typeTableSchema, field.typeTableName, field.typeTableIdField,
                         field.deleteAction.isEmpty() ? QStringLiteral("NO ACTION") : field.deleteAction));
        } else {
            // version_stamp is recognised by its column name and gets the current time as default.
            // Renaming that column in the metadata would drop the default.
            add(QStringLiteral("%1 %2.%3%4,")
                    .arg(field.name, contentSchema, field.typeName,
                         field.name == QLatin1String("version_stamp") ? QStringLiteral(" DEFAULT now()")
                                                                        : QString()));
        }
    }
    // The primary key closes the list and is the one entry without a trailing comma. The lines
    // before it can therefore always end in a comma, even when the table has no fields of its own.
    add(QStringLiteral("CONSTRAINT %1_pkey PRIMARY KEY (id)").arg(name));
    add(QStringLiteral(");"));
    if (!common.isEmpty())
        add(QStringLiteral("GRANT ALL ON TABLE %1.%2 TO %3;").arg(schema, name, common));
    if (!develop.isEmpty())
        add(QStringLiteral("ALTER TABLE %1.%2 OWNER TO %3;").arg(schema, name, develop));
    add(QStringLiteral("ALTER TABLE %1.%2 ADD CONSTRAINT unique_uuid_%2 UNIQUE(uuid);").arg(schema, name));
    if (table.writeHistory)
        add(historyTrigger(schema, name));
    if (table.writeVersion)
        add(versionTrigger(schema, name));
    comment(commentTable(table));
    comment(QStringLiteral("COMMENT ON COLUMN %1.%2.id IS 'Идентификатор';").arg(schema, name));
    comment(QStringLiteral("COMMENT ON COLUMN %1.%2.uuid IS 'Уникальный идентификатор';").arg(schema, name));

    // A second pass over the fields, because indexes are statements of their own and cannot stand
    // inside the brackets of CREATE TABLE.
    for (const MetaBaseField &field : table.fields) {
        // A searchable column gets two indexes: one over its words and a trigram index.
        if (field.forTextSearch) {
            add(ftsIndex(schema, name, field.name, ftsConfiguration));
            add(metabaseschema::trigramIndex(schema, name, field.name));
        }
        if (field.typeTableId != 0)
            add(linkIndex(schema, name, field.name));
        else if (viewIndexed(helper, table, field))
            add(viewIndex(schema, name, field.name));
        comment(commentColumn(schema, name, field.name, field.comment));
    }

    const QMap<QString, QStringList> groups = uniqueGroups(table.fields);
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        // Each column under the empty key is unique by itself and gets its own constraint: a and b
        // in table t give unique_a_t and unique_b_t, not one constraint over both.
        if (it.key().isEmpty()) {
            for (const QString &column : it.value())
                add(addUnique(schema, name, column, QStringList(column)));
            continue;
        }
        // The call takes a list of groups, so the single group is wrapped in one. Each combination
        // returned becomes a separate constraint; two of them under key G#true in table t are
        // named unique_G_1_t and unique_G_2_t.
        const QList<QStringList> combinations = helper.getUniqueFieldCombinations(QList<QStringList>() << it.value());
        int counter = 1;
        for (const QStringList &combination : combinations)
            add(addUnique(schema, name, uniqueNamePart(it.key(), combination, combinations.size(), counter),
                          combination));
    }

    const QString view = viewColumn(table);
    // Without a view column there is nowhere to put the row's name, so no predefined rows are
    // written. The inserts follow the triggers and unique constraints, so both apply to these
    // rows.
    if (!view.isEmpty()) {
        for (const MetaBaseDefaultField &row : table.defaultFields) {
            if (row.forInsert)
                add(insertDefaultRow(table, view, row));
        }
    }

    for (const MetaBaseTableIndex &index : table.indexes) {
        add(createIndex(schema, name, index));
        // Unlike the table and column comments, the comment of an index goes into addChanges,
        // directly behind the index it describes.
        add(commentIndex(schema, index));
    }
}

// OR REPLACE changes the body while triggers that call the function stay attached. The script
// stands between $BODY$ marks, so its quotes are not doubled, and it must not contain that mark
// itself. All markers are filled in one arg() call, so a %1 inside the script is left as it is.
QString ObjectHelper::MetaBaseStatements::triggerFunction(const MetaBaseTrigger &trigger)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.tf_%2()\n RETURNS trigger AS\n$BODY$\n%3\n$BODY$\n"
                          " LANGUAGE plpgsql VOLATILE\n COST 100;")
        .arg(contentSchema, trigger.name, trigger.scriptText);
}

QString ObjectHelper::MetaBaseStatements::triggerFunctionOwner(const MetaBaseTrigger &trigger)
{
    const QString group = developGroup();
    return group.isEmpty() ? QString()
                           : QStringLiteral("ALTER FUNCTION %1.tf_%2() OWNER TO %3;")
                                 .arg(contentSchema, trigger.name, group);
}

QString ObjectHelper::MetaBaseStatements::commentTriggerFunction(const MetaBaseTrigger &trigger)
{
    return QStringLiteral("COMMENT ON FUNCTION %1.tf_%2() IS '%3';")
        .arg(contentSchema, trigger.name, literal(trigger.comment));
}

// The function from triggerFunction must exist first. One function can serve several tables, with
// one trigger on each: name n on table t gives trg_t_n, which calls tf_n.
QString ObjectHelper::MetaBaseStatements::triggerCall(const MetaBaseTrigger &trigger, const MetaBaseTable &table)
{
    return QStringLiteral("CREATE TRIGGER trg_%4_%2 AFTER INSERT OR UPDATE OR DELETE ON %3.%4 FOR EACH ROW "
                          "EXECUTE PROCEDURE %1.tf_%2();")
        .arg(contentSchema, trigger.name, table.schema, table.name);
}

QString ObjectHelper::MetaBaseStatements::createStoredProcedure(const MetaBaseStoredProcedure &procedure)
{
    // A script whose last line holds a line comment ("... LANGUAGE sql --
    // note") would take the terminator into the comment and run on into the
    // next statement of the script: the terminator goes on a line of its own.
    const QString lastLine = procedure.scriptText.section(QLatin1Char('\n'), -1);
    // The test is deliberately broad: "--" inside a quoted text also matches, which costs no more
    // than a line break. A script without line breaks is examined as a whole, since section() then
    // returns all of it.
    if (lastLine.contains(QLatin1String("--")))
        return procedure.scriptText + QStringLiteral("\n;");
    // A script that ends in a line break has an empty last line and comes here. Its terminator
    // still lands on a new line, even after a comment.
    return QStringLiteral("%1;").arg(procedure.scriptText);
}

// procedure.name includes the argument list, which tells overloaded functions apart. The bare name
// could be ambiguous here and in the comment and drop statements.
QString ObjectHelper::MetaBaseStatements::storedProcedureOwner(const MetaBaseStoredProcedure &procedure)
{
    const QString group = developGroup();
    return group.isEmpty() ? QString()
                           : QStringLiteral("ALTER FUNCTION %1.%2 OWNER TO %3;")
                                 .arg(procedure.schema, procedure.name, group);
}

QString ObjectHelper::MetaBaseStatements::commentStoredProcedure(const MetaBaseStoredProcedure &procedure)
{
    return QStringLiteral("COMMENT ON FUNCTION %1.%2 IS '%3';")
        .arg(procedure.schema, procedure.name, literal(procedure.comment));
}

// IF EXISTS lets the script go on when the function is already gone.
QString ObjectHelper::MetaBaseStatements::dropStoredProcedure(const MetaBaseStoredProcedure &procedure)
{
    return QStringLiteral("DROP FUNCTION IF EXISTS %1.%2;").arg(procedure.schema, procedure.name);
}
