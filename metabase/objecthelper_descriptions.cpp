// Object descriptions: every metadata object handed around as one
// FieldInfo. getObject answers from the per-object cache and from the
// cached description of a parent table; getObjectFromDb reads tables (with
// their fields and field groups), types and filters from the meta schema.

#include "objecthelper.h"
#include "objecthelper_p.h"

#include "systemutils.h"
#include "userdataunitproperties.h"

#include <QSqlQuery>

namespace {

using namespace ObjectHelperPrivate;

// The common answer for "nothing found". Callers test it with isEmpty(), and getObject does not
// put it into the cache.
FieldInfo emptyDescription()
{
    return FieldInfo(QString(), QVariant(), QString(), QString());
}

// The full constructor with the members a description names; every other
// member is empty, false or 0.
FieldInfo makeDescription(const QString &fieldName, const QString &metaAlias, const QString &tableSchema,
                          const QString &tableName, const QString &tableMetaAlias, const QString &tablePurpose,
                          const QString &caption, const QString &description, const FieldType &type)
{
    // The arguments go by position, in the order of the full constructor call in readTable, where
    // the same slots get named values. Many neighbours share a type, so two swapped ones would
    // still compile; a change to the constructor has to be followed in both calls.
    return FieldInfo(fieldName, metaAlias, tableSchema, tableName, tableMetaAlias, tablePurpose, caption,
                     description, type, true, true, QVariant(), QString(), QString(), false, false, QString(),
                     QString(), QString(), 0, false, false, false, 0, QString(), QString(), QString(), false,
                     QString(), false, false, false, 0);
}

// The common frame of every reader: default connection, the current meta
// schema in "%1", ":id" bound, the error shown; rows are handed to read
// only when the statement succeeds, and the query is cleared afterwards.
bool readRows(ObjectHelper *helper, const QString &statement, DBSerial id,
              const std::function<void(QSqlQuery &)> &read)
{
    // Returns false without calling read, just as a failed statement does. A true result says that
    // the statement ran, not that it found a row; each reader checks that itself with first() or
    // next().
    if (!dbUtils)
        return false;
    const QString connectionName = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connectionName));
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("id"), idVariant(id))};
    // One arg() call replaces every "%1", however often the schema occurs in the statement. A
    // statement handed in here must not carry other numbered markers, because they would stay in
    // the SQL. The schema enters as text, the id as a bound value.
    const bool ok = dbUtils->execQuery(statement.arg(helper->getCurrentMetaSchema()), binds, query, true,
                                       connectionName);
    if (ok)
        read(query);
    // Runs after success and failure alike. The rows are gone afterwards, so read has to copy
    // whatever its caller needs into variables outside the callback.
    dbUtils->clearQuery(query, connectionName);
    return ok;
}

// The three link properties of a field or type of a linked type.
void addLinkProperties(ObjectHelper *helper, QVariantMap &properties, DBSerial typeTableId)
{
    properties.insert(QStringLiteral("ltid"), idVariant(typeTableId));
    // The alias is looked up with the purpose dict_table, whatever type asks for it; the caller
    // supplies just the id of the table behind the type.
    properties.insert(QStringLiteral("ltma"),
                      helper->fillObjectAlias(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), typeTableId),
                                              ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName));
    // Left as a marker, not as the alias of a real field; nothing in this function resolves it.
    properties.insert(QStringLiteral("lfma"), QStringLiteral("@tableView@"));
}

// ---- types ----------------------------------------------------------------------------

FieldInfo readType(ObjectHelper *helper, const ObjectHelper::ObjectInfo &objectInfo)
{
    // The base type is joined strictly, so a type without one gives no row. The table is joined
    // loosely: a plain type has none and still gives its row, with nulls in the table columns. The
    // values below are read by position, so a new column belongs at the end or the numbers must
    // move with it.
    const QString statement = QStringLiteral(
        "SELECT t_type.name_short AS type_name, t_type.alias AS type_alias, t_base_type.name_short AS base_type, "
        "t_type.name_full AS type_comment, t_type.description AS type_description, t_type.format AS type_format, "
        "t_type.view_format AS type_view_format, t_table.name_schema AS table_schema, t_table.name_short AS "
        "table_name, t_table.alias AS table_alias, t_table_type.name_short AS table_type, t_type.table_id AS "
        "type_table_id FROM %1.t_type t_type JOIN %1.t_base_type t_base_type ON (t_base_type.id = "
        "t_type.base_type_id) LEFT JOIN %1.t_table t_table ON (t_table.id = t_type.table_id) LEFT JOIN "
        "%1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) WHERE t_type.id=:id");
    FieldInfo result = emptyDescription();
    // The result of readRows is not looked at, because a failed statement and a missing row end
    // the same way: the description stays empty.
    readRows(helper, statement, objectInfo.objectId, [&](QSqlQuery &query) {
        if (!query.first())
            return;
        const QString baseType = query.value(2).toString();
        FieldType type = FieldType::getTypeFromString(baseType, query.value(1).toString(), QStringLiteral("field"),
                                                      QString());
        type.tableType = query.value(10).toString();
        QVariantMap linkProperties;
        // Only a linked type has a table behind it, so the link properties are gathered for that
        // case alone. Column 11 holds the id of that table.
        if (FieldInfo::isLinkedType(baseType))
            addLinkProperties(helper, linkProperties, idOf(query.value(11)));
        result = makeDescription(query.value(0).toString(), query.value(1).toString(), query.value(7).toString(),
                                 query.value(8).toString(), query.value(9).toString(), query.value(10).toString(),
                                 query.value(3).toString(), query.value(4).toString(), type);
        // The formats go under the same two keys that readTable uses for fields, so a type and a
        // field can be read alike.
        result.properties.insert(QStringLiteral("ve"), query.value(5).toString());
        result.properties.insert(QStringLiteral("vf"), query.value(6).toString());
        for (auto it = linkProperties.constBegin(); it != linkProperties.constEnd(); ++it)
            result.properties.insert(it.key(), it.value());
    });
    return result;
}

// ---- tables -----------------------------------------------------------------------------

FieldInfo readTable(ObjectHelper *helper, const QString &objectAlias, const ObjectHelper::ObjectInfo &objectInfo)
{
    // All joins are loose, so a table without a type, a table type or a link field still gives a
    // row. The type is joined through its table_id, so several types of one table would give
    // several rows, of which the reader takes the first. Column 16 is the table that owns the link
    // field, not the link field itself.
    const QString tableStatement = QStringLiteral(
        "SELECT t_type.alias AS type_alias, t_type.format AS type_format, t_table.alias AS table_alias, "
        "t_table.name_entity AS table_name_entity, t_table.name_schema AS table_schema, t_table.name_short AS "
        "table_name, t_table.untouchable AS table_untouchable, t_table.write_history AS table_write_history, "
        "t_table.position_inheritance AS table_position_inheritance, t_table.use_delete_marks AS "
        "table_use_delete_marks, t_table.name_full AS table_comment, t_table.description AS table_description, "
        "t_table.view_order AS table_view_order, t_table.show_basement AS table_show_basement, t_table.purpose AS "
        "table_purpose, t_table_type.name_short AS table_type, t_table_field.table_id AS link_table_id, "
        "t_table.parent_table_id AS table_parent_table_id, t_table.parent_table_field_id AS "
        "table_parent_table_field_id, t_table.parent_link_table_field_id AS table_parent_link_table_field_id FROM "
        "%1.t_table t_table LEFT JOIN %1.t_type t_type ON (t_type.table_id = t_table.id) LEFT JOIN "
        "%1.t_table_type t_table_type ON (t_table_type.id = t_table.table_type_id) LEFT JOIN %1.t_table_field "
        "t_table_field ON (t_table_field.id = t_table.link_field_id) WHERE t_table.id=:id");
    // A field needs its type, base type and field type to appear at all; only the group is
    // optional. The statement sets no order, so the place of a field on screen has to come from
    // its view order and not from its place in the list. Forty columns are read by position, 0 to
    // 39.
    const QString fieldStatement = QStringLiteral(
        "SELECT t_field_type.name_short AS field_type, t_type.alias AS type_alias, t_type.format AS type_format, "
        "t_type.view_format as type_view_format, t_base_type.name_short AS base_type, t_table_field.name_short AS "
        "field_name, t_table_field.name_full AS field_comment, t_table_field.column_caption AS "
        "field_column_caption, t_table_field.description AS field_description, t_table_field.alias AS field_alias, "
        "t_table_field.purpose AS field_purpose, t_table_field.necessary_field AS field_necessary_field, "
        "t_table_field.calc_field AS field_calc_field, t_table_field.save_calc_value AS field_save_calc_value, "
        "t_table_field.formula AS field_formula, t_table_field.basement_text AS field_basement_text, "
        "t_table_field.basement_formula AS field_basement_formula, t_table_field.id_field AS field_id_field, "
        "t_table_field.uuid_field AS field_uuid_field, t_table_field.view_field AS "
        "field_view_field,t_table_field.format AS field_format, t_table_field.view_format AS field_view_format, "
        "t_table_field.view_order AS field_view_order, t_table_field.view_setting AS field_view_setting, "
        "t_table_field.default_width AS field_default_width, t_table_field_group.alias AS field_field_group_alias, "
        "t_table_field.for_text_search AS field_for_text_search, t_table_field.search_field AS field_for_search, "
        "t_table_field.write_history AS field_write_history, t_table_field.link_view_formula AS "
        "field_link_view_formula, t_table_field.sort_order AS field_sort_order, t_table_field.sort_direction AS "
        "field_sort_direction, t_table_field.no_sort_field AS field_no_sort_field, t_table_field.default_value AS "
        "field_default_value, t_table_field.default_value_option_id AS field_default_value_option_id, "
        "t_table_field.properties AS field_properties, t_table_field.id AS field_id, t_type.table_id AS "
        "type_table_id, t_type.properties AS type_properties, t_table_field.unique_field AS field_unique_field FROM "
        "%1.t_table_field t_table_field JOIN %1.t_type "
        "t_type ON (t_type.id = t_table_field.type_id) JOIN %1.t_base_type t_base_type ON (t_base_type.id = "
        "t_type.base_type_id) JOIN %1.t_field_type t_field_type ON (t_field_type.id = t_table_field.field_type_id) "
        "JOIN %1.t_table t_table ON (t_table.id = t_table_field.table_id) LEFT JOIN %1.t_table_field_group "
        "t_table_field_group ON (t_table_field_group.id = t_table_field.table_field_group_id) WHERE "
        "t_table_field.table_id=:id");
    // The table of groups is joined to itself to fetch the alias of the parent group. The loose
    // join keeps top-level groups, whose parent alias is null.
    const QString groupStatement = QStringLiteral(
        "SELECT t_table_field_group.name_full AS group_comment, t_table_field_group.description AS "
        "group_description, t_table_field_group.alias AS group_alias, t_table_field_group.view_order AS "
        "group_view_order, t_table_field_group.view_setting AS group_view_setting, t_parent_table_field_group.alias "
        "AS group_field_group_alias, t_table_field_group.id AS group_id FROM %1.t_table_field_group "
        "t_table_field_group LEFT JOIN %1.t_table_field_group t_parent_table_field_group ON "
        "(t_parent_table_field_group.id = t_table_field_group.table_field_group_id) WHERE "
        "t_table_field_group.table_id=:id");

    // The purpose asked for is written into the table, its fields and its groups; the table type
    // found in the database goes only into the field type.
    const QString purpose = objectInfo.objectPurpose;
    FieldInfo table = emptyDescription();
    bool found = false;
    readRows(helper, tableStatement, objectInfo.objectId, [&](QSqlQuery &query) {
        if (!query.first())
            return;
        found = true;
        QString fieldName = query.value(3).toString();
        // A table without an entity name still needs a name of its own: id 7 becomes "table_7".
        if (fieldName.isEmpty())
            fieldName = QStringLiteral("table_%1").arg(objectInfo.objectId);
        const FieldType type = FieldType::getTypeFromString(query.value(15).toString(), query.value(0).toString(),
                                                            query.value(1).toString(), QString());
        // The alias is passed twice, as the alias of the object and as that of its table, because
        // a table is its own table. The fields below take over the second one.
        table = makeDescription(fieldName, query.value(2).toString(), query.value(4).toString(),
                                query.value(5).toString(), query.value(2).toString(), purpose,
                                query.value(10).toString(), query.value(11).toString(), type);
        // Serves as a mark rather than a formula: createDataUnit only asks whether it is empty.
        if (query.value(13).toBool())
            table.basementFormula = QStringLiteral("Отображать подвал");
        table.viewOrder = query.value(12).toInt();
        QVariantMap &p = table.properties;
        p.insert(QStringLiteral("u"), query.value(6).toString());
        p.insert(QStringLiteral("wh"), query.value(7).toBool());
        p.insert(QStringLiteral("pi"), query.value(8).toBool());
        p.insert(QStringLiteral("udm"), query.value(9).toBool());
        // A null id would read as "0"; a table without a link field has none.
        p.insert(QStringLiteral("ltid"), query.value(16).isNull() ? QString() : query.value(16).toString());
        p.insert(QStringLiteral("ps"), query.value(14).toString());
        const DBSerial parentTableId = idOf(query.value(17));
        const DBSerial parentTableFieldId = idOf(query.value(18));
        const DBSerial parentLinkTableFieldId = idOf(query.value(19));
        // A parent id of 0 leaves the key out altogether, so the presence of the key already tells
        // that there is a parent.
        if (parentTableId != 0)
            p.insert(QStringLiteral("pti"), idVariant(parentTableId));
        if (parentTableFieldId != 0)
            p.insert(QStringLiteral("ptfi"), idVariant(parentTableFieldId));
        if (parentLinkTableFieldId != 0)
            p.insert(QStringLiteral("ptдfi"), idVariant(parentLinkTableFieldId));
    });
    // Covers a failed statement as well as an unknown id. The two larger reads below are then
    // spared.
    if (!found)
        return emptyDescription();

    // Kept as text, since it is handed on to every field and, if not empty, to the provisional
    // field of a complex type.
    const QString untouchable = table.properties.value(QStringLiteral("u")).toString();
    // A register's fields carry their own purpose text (dimension or value),
    // so that the purpose of each field says which of the two it is.
    // A failed read of the fields or groups gives no description at all: a
    // table without them would be kept (and stored for the next start).
    const bool fieldsRead = readRows(helper, fieldStatement, objectInfo.objectId, [&](QSqlQuery &query) {
        while (query.next()) {
            const QString fieldKind = query.value(0).toString();
            const QString typeAlias = query.value(1).toString();
            const QString typeFormat = query.value(2).toString();
            const QString typeViewFormat = query.value(3).toString();
            const QString baseType = query.value(4).toString();
            const QString name = query.value(5).toString();
            const QString comment = query.value(6).toString();
            const QString columnCaption = query.value(7).toString();
            const QString description = query.value(8).toString();
            const QString alias = query.value(9).toString();
            const QString fieldPurpose = query.value(10).toString();
            const bool necessary = query.value(11).toBool();
            const bool calc = query.value(12).toBool();
            const bool saveCalcValue = query.value(13).toBool();
            // Trimmed so that the bracket test below sees the real first and last characters and
            // fillDataUnitFields can compare the formula with an alias as a whole.
            QString formula = query.value(14).toString().trimmed();
            const QString basementText = query.value(15).toString();
            const QString basementFormula = query.value(16).toString();
            const bool idField = query.value(17).toBool();
            const bool uuidField = query.value(18).toBool();
            const bool viewField = query.value(19).toBool();
            const QString format = query.value(20).toString();
            const QString viewFormat = query.value(21).toString();
            const int viewOrder = query.value(22).toInt();
            const QString viewSetting = query.value(23).toString();
            const int defaultWidth = query.value(24).toInt();
            const QString groupAlias = query.value(25).toString();
            const bool forTextSearch = query.value(26).toBool();
            const bool forSearch = query.value(27).toBool();
            const bool writeHistory = query.value(28).toBool();
            const QString linkViewFormula = query.value(29).toString();
            const int sortOrder = query.value(30).toInt();
            const QString sortDirection = query.value(31).toString();
            const bool noSortField = query.value(32).toBool();
            QString defaultValue = query.value(33).toString();
            const DBSerial defaultValueOptionId = idOf(query.value(34));
            const QString fieldProperties = query.value(35).toString();
            const DBSerial fieldId = idOf(query.value(36));
            const DBSerial typeTableId = idOf(query.value(37));
            const QString typeProperties = query.value(38).toString();
            const bool uniqueField = query.value(39).toBool();

            const FieldType type = FieldType::getTypeFromString(baseType, typeAlias, fieldKind, fieldPurpose);
            // A formula left in the record of a field that is not calculated is ignored. This must
            // come before the bracket test and the editable rule, which both go by the cleared
            // text.
            if (!calc)
                formula.clear();
            // Compares just the first and the last character: "(a + b)" sets the "cf" mark, "a +
            // b" does not. A cleared formula is never bracketed.
            const bool bracketed = formula.startsWith(QLatin1Char('(')) && formula.endsWith(QLatin1Char(')'));
            // A default taken from an option outranks the literal default. It is stored as a
            // reference, not as the value of the option: an option named "warehouse" gives
            // "@warehouse@".
            if (defaultValueOptionId != 0)
                defaultValue = QStringLiteral("@%1@").arg(helper->getOptionName(defaultValueOptionId));

            QList<FieldInfo> members;
            QVariantMap linkProperties;
            // A complex field needs its members before it can be finished, but getComplexFields
            // itself wants a field. The provisional one carries names and table, with a plain
            // string type in place of the real one, and is dropped afterwards.
            if (FieldInfo::isComplexType(baseType)) {
                FieldInfo provisional = makeDescription(name, alias, table.tableSchema, table.tableName,
                                                        table.tableMetaAlias, purpose, comment, description,
                                                        FieldType(QStringLiteral("string")));
                // The members of a field of an untouchable copy are those of
                // that copy, so the provisional field carries its mark.
                if (!untouchable.isEmpty())
                    provisional.properties.insert(QStringLiteral("u"), untouchable);
                members = helper->getComplexFields(provisional);
            } else if (FieldInfo::isLinkedType(baseType)) {
                addLinkProperties(helper, linkProperties, typeTableId);
            }

            // A calculated field whose value is saved passes false in the slot after "necessary",
            // yet keeps its formula. The group alias goes through generateFieldGroupMetaAlias, as
            // the alias of the group does further down; without the same conversion on both sides
            // a field would not find its group.
            FieldInfo field(name, alias, table.tableSchema, table.tableName, table.tableMetaAlias, purpose, comment,
                            description, type, true, true, QVariant(defaultValue), defaultValue, typeAlias,
                            necessary, calc && !saveCalcValue, formula, basementText, basementFormula, 0, idField,
                            uuidField, viewField, viewOrder, FieldInfo::generateFieldGroupMetaAlias(groupAlias),
                            QString(), QString(), false, QString(), false, forTextSearch, forSearch, defaultWidth);
            // Attached after construction, since the constructor call has no place for members.
            // For a field that is not complex the list is empty.
            field.complexFields = members;
            QVariantMap &p = field.properties;
            // getObject finds a field in the table description by this id, so a field without it
            // could not be looked up on its own.
            p.insert(QStringLiteral("id"), idVariant(fieldId));
            p.insert(QStringLiteral("pr"), helper->getTableFieldPurpose(objectInfo, fieldPurpose));
            // Tells fields from groups: groups carry true under the same key.
            p.insert(QStringLiteral("ig"), false);
            p.insert(QStringLiteral("cc"), columnCaption);
            p.insert(QStringLiteral("u"), untouchable);
            p.insert(QStringLiteral("dvs"), viewSetting);
            p.insert(QStringLiteral("scv"), saveCalcValue);
            if (bracketed)
                p.insert(QStringLiteral("cf"), true);
            p.insert(QStringLiteral("wh"), writeHistory);
            p.insert(QStringLiteral("lvf"), linkViewFormula);
            p.insert(QStringLiteral("dso"), sortOrder);
            p.insert(QStringLiteral("dsd"), sortDirection);
            p.insert(QStringLiteral("nsf"), noSortField);
            // Unique in its table: an optional one is stored NULL when empty,
            // so that many records may leave it empty.
            if (uniqueField)
                p.insert(QStringLiteral("uf"), true);
            // Joins the properties of the field and of its type with an underscore: "a" and "b"
            // give "a_b". The underscore is there even if one or both are empty.
            p.insert(QStringLiteral("ps"), fieldProperties + QLatin1Char('_') + typeProperties);
            for (auto it = linkProperties.constBegin(); it != linkProperties.constEnd(); ++it)
                p.insert(it.key(), it.value());
            // The format of the field wins and that of the type fills the gap. The view format has
            // one more case: the text "Не выбран#" counts as no choice, so such a field also takes
            // the view format of its type.
            p.insert(QStringLiteral("ve"), format.isEmpty() ? typeFormat : format);
            p.insert(QStringLiteral("vf"), viewFormat.isEmpty() || viewFormat == QStringLiteral("Не выбран#")
                                               ? typeViewFormat
                                               : viewFormat);
            // A formula without a saved value cannot be edited, as there is nothing to store. With
            // calc on and save off the field is read-only; with both on it is editable; with calc
            // off the formula was cleared above, so it is editable too.
            field.setEditable(formula.isEmpty() || saveCalcValue);
            table.childFields.append(field);
            refreshApplication();
        }
    });

    // The empty answer also keeps getObject from caching the table, so the next request reads it
    // again.
    if (!fieldsRead)
        return emptyDescription();
    const bool groupsRead = readRows(helper, groupStatement, objectInfo.objectId, [&](QSqlQuery &query) {
        while (query.next()) {
            const QString name = objectAlias.isEmpty() ? query.value(0).toString() : objectAlias;
            // The alias is made by the same function as the group reference in each field, so the
            // two can be compared as text.
            FieldInfo group = makeDescription(name, FieldInfo::generateFieldGroupMetaAlias(query.value(2).toString()),
                                              table.tableSchema, table.tableName, table.tableMetaAlias, purpose,
                                              name, query.value(1).toString(), FieldType(QStringLiteral("group")));
            group.viewOrder = query.value(3).toInt();
            // Points to the parent group. For a top-level group the column is null and an empty
            // string goes into the conversion.
            group.fieldGroupMetaAlias = FieldInfo::generateFieldGroupMetaAlias(query.value(5).toString());
            QVariantMap &p = group.properties;
            // The lookup key for getObject, as with fields. Groups and fields are searched in
            // separate lists, so a group and a field may have the same id.
            p.insert(QStringLiteral("id"), idVariant(idOf(query.value(6))));
            p.insert(QStringLiteral("pr"), QStringLiteral("table_field_group"));
            p.insert(QStringLiteral("ig"), true);
            p.insert(QStringLiteral("cc"), name);
            p.insert(QStringLiteral("dvs"), query.value(4).toString());
            table.childFieldGroups.append(group);
            refreshApplication();
        }
    });
    if (!groupsRead)
        return emptyDescription();
    return table;
}

// ---- filters -------------------------------------------------------------------------------

struct FilterSource
{
    // Filled by readOption together with the caption and the edit type; all three stay empty if
    // the filter has no option.
    QString optionName;
    QString optionCaption;
    QString optionEditType;
    // False until readOption has run, so the readers call it before they choose between option and
    // query.
    bool hasOption = false;
    // The condition or value as query text, used only when there is no option. It is trimmed on
    // reading, so a text of blanks counts as none.
    QString valueQuery;
    QString valueQueryComment;
    // Filled only for field filters. A filter of a whole table has no operator, because its query
    // or option is the complete condition.
    QString operatorText;
    bool resettable = false;
    bool useInDataUnits = false;
    // Set only by readFieldFilter, which passes it on under "ftid".
    DBSerial typeId = 0;

    // The caption shown for a query: its comment, or a general text when the comment is blank.
    QString queryView() const
    {
        return valueQueryComment.isEmpty() ? QStringLiteral("Из запроса") : valueQueryComment;
    }
    // The same "@name@" form that readTable gives to a default value taken from an option.
    QString optionReference() const { return QStringLiteral("@%1@").arg(optionName); }
};

// Id 0 means that the filter has no option, and the other members are left as they were. Otherwise
// the name has to be found first, because the cache of options is asked by name and not by id.
void readOption(ObjectHelper *helper, FilterSource &source, DBSerial optionId)
{
    source.hasOption = optionId != 0;
    if (!source.hasOption)
        return;
    source.optionName = helper->getOptionName(optionId);
    const ObjectHelper::OptionCache option = helper->getOptionCache(source.optionName);
    source.optionCaption = option.comment;
    source.optionEditType = option.typeInfo.fieldType.editType;
}

// Describes a condition on the table as a whole. There is no real field behind it, so the result
// is a field made up for the purpose, with a fixed name and no alias. An option takes precedence
// over a query text.
FieldInfo readTableFilter(ObjectHelper *helper, const ObjectHelper::ObjectInfo &objectInfo)
{
    const QString statement = QStringLiteral(
        "SELECT t_table_filter.value_option_id AS value_option_id, t_table_filter.value_query AS value_query, "
        "t_table_filter.value_query_comment AS value_query_comment, t_table_filter.resettable AS resettable, "
        "t_table_filter.use_in_data_units AS use_in_data_units FROM %1.t_table_filter t_table_filter WHERE "
        "t_table_filter.id=:id");
    bool found = false;
    FilterSource source;
    DBSerial optionId = 0;
    readRows(helper, statement, objectInfo.objectId, [&](QSqlQuery &query) {
        if (!query.first())
            return;
        found = true;
        optionId = idOf(query.value(0));
        source.valueQuery = query.value(1).toString().trimmed();
        source.valueQueryComment = query.value(2).toString().trimmed();
        source.resettable = query.value(3).toBool();
        source.useInDataUnits = query.value(4).toBool();
    });
    if (!found)
        return emptyDescription();
    readOption(helper, source, optionId);
    // With neither option nor query there is no condition to describe, and the filter counts as
    // not found. readFieldFilter differs here: it still returns the field.
    if (!source.hasOption && source.valueQuery.isEmpty())
        return emptyDescription();

    FieldInfo filter(QStringLiteral("customFilterFieldName"), QVariant(), QString(), QString());
    filter.properties.insert(QStringLiteral("us"), source.useInDataUnits);
    filter.properties.insert(QStringLiteral("e"), source.resettable);
    filter.properties.insert(QStringLiteral("p"), true);
    if (source.hasOption) {
        // The brackets keep the condition in one piece when others are joined to it: "a = 1 OR b =
        // 2" becomes "(a = 1 OR b = 2)", so an AND beside it cannot split it. An option named
        // "region" gives "(@region@)".
        filter.currentValue = QStringLiteral("(%1)").arg(source.optionReference());
        filter.properties.insert(QStringLiteral("f"),
                                 FieldInfo::getArbitraryRepresentativeFilter(
                                     filter, source.optionReference(), source.optionCaption,
                                     QStringLiteral("option"), false));
    } else {
        filter.currentValue = QStringLiteral("(%1)").arg(source.valueQuery);
        filter.properties.insert(QStringLiteral("f"), FieldInfo::getArbitraryRepresentativeFilter(
                                                          filter, source.valueQuery, source.queryView(),
                                                          QStringLiteral("filterQuery"), false));
    }
    return filter;
}

// Returns the filtered field itself with the filter in its properties. If the filter names an
// expression field, that one is used; otherwise the field given as parent. The condition then
// comes from the first source that exists, in the order value field, option, query; the parent
// case knows only the last two.
FieldInfo readFieldFilter(ObjectHelper *helper, const ObjectHelper::ObjectInfo &objectInfo,
                          const ObjectHelper::ObjectInfo &parentObjectInfo, bool addToCache)
{
    // Every join is loose, since a filter may lack the expression field, the value field or both.
    // The record holds only field ids; the joins add the tables they belong to, which getObject
    // needs as parents.
    const QString statement = QStringLiteral(
        "SELECT t_expression_table.id AS expression_table_id, t_table_field_filter.expression_table_field_id AS "
        "expression_table_field_id, t_value_table.id AS value_table_id, t_table_field_filter.value_table_field_id "
        "AS value_table_field_id, t_table_field_filter.value_option_id AS value_option_id, "
        "t_table_field_filter.value_query AS value_query, t_table_field_filter.value_query_comment AS "
        "value_query_comment, t_table_field_filter.operator AS operator, t_table_field_filter.resettable AS "
        "resettable, t_table_field_filter.use_in_data_units AS use_in_data_units, t_table_field_filter.type_id AS "
        "type_id FROM %1.t_table_field_filter t_table_field_filter LEFT JOIN %1.t_table_field "
        "t_expression_table_field ON (t_expression_table_field.id = "
        "t_table_field_filter.expression_table_field_id) LEFT JOIN %1.t_table t_expression_table ON "
        "(t_expression_table.id = t_expression_table_field.table_id) LEFT JOIN %1.t_table_field "
        "t_value_table_field ON (t_value_table_field.id = t_table_field_filter.value_table_field_id) LEFT JOIN "
        "%1.t_table t_value_table ON (t_value_table.id = t_value_table_field.table_id) WHERE "
        "t_table_field_filter.id=:id");
    bool found = false;
    DBSerial expressionTableId = 0, expressionFieldId = 0, valueTableId = 0, valueFieldId = 0, optionId = 0;
    FilterSource source;
    readRows(helper, statement, objectInfo.objectId, [&](QSqlQuery &query) {
        if (!query.first())
            return;
        found = true;
        expressionTableId = idOf(query.value(0));
        expressionFieldId = idOf(query.value(1));
        valueTableId = idOf(query.value(2));
        valueFieldId = idOf(query.value(3));
        optionId = idOf(query.value(4));
        source.valueQuery = query.value(5).toString().trimmed();
        source.valueQueryComment = query.value(6).toString().trimmed();
        source.operatorText = query.value(7).toString().trimmed();
        source.resettable = query.value(8).toBool();
        source.useInDataUnits = query.value(9).toBool();
        source.typeId = idOf(query.value(10));
    });
    if (!found)
        return emptyDescription();

    // Matters only if the filter names no expression field. A default filter then compares the
    // field by an operator, while any other filter brings its condition complete.
    const bool isDefault = objectInfo.objectPurpose == QLatin1String("table_field_default_filter");
    // Stands in the condition text for the filtered field and is not replaced in this function.
    const QString filterField = QStringLiteral("@filterfield@");
    // Applied to the field even if no condition follows. The switches of the next lambda are set
    // only along with a condition, so a field without one has neither "e", "p" nor "f".
    auto setCommon = [&](FieldInfo &field) {
        field.properties.insert(QStringLiteral("us"), source.useInDataUnits);
        field.properties.insert(QStringLiteral("ftid"), idVariant(source.typeId));
    };
    auto setSwitches = [&](FieldInfo &field) {
        field.properties.insert(QStringLiteral("e"), source.resettable);
        field.properties.insert(QStringLiteral("p"), true);
    };

    // A filter without an expression field passes id 0 for field and table. getObject then finds
    // no such table and answers with an empty description, which leads into the branch below.
    FieldInfo expression = helper->getObject(
        QStringLiteral("Поле выражения"), ObjectHelper::ObjectInfo(QStringLiteral("table_field"), expressionFieldId),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), expressionTableId), addToCache);

    if (expression.isEmpty()) {
        // The parent field can be described only through its table, so the owner is looked up
        // first. An owner with no purpose, or with "*", does not name a table, and the filter
        // counts as not found.
        const ObjectHelper::ObjectInfo owner = helper->getObjectParent(parentObjectInfo, DBUtils::defaultConnectionName);
        if (owner.objectPurpose.isEmpty() || owner.objectPurpose == QLatin1String("*"))
            return emptyDescription();
        FieldInfo field = helper->getObject(QString(), parentObjectInfo, owner, addToCache);
        if (field.isEmpty())
            return emptyDescription();
        setCommon(field);
        readOption(helper, source, optionId);
        if (source.hasOption) {
            setSwitches(field);
            // The default filter hands over the reference, the operator and the edit type of the
            // option separately. Otherwise the option holds the whole condition, so its reference
            // is put in brackets and passed as a query.
            if (isDefault)
                field.properties.insert(QStringLiteral("f"), FieldInfo::getRepresentativeFilter(
                                                                 field, source.optionReference(), source.optionCaption,
                                                                 source.operatorText, QStringLiteral("option"),
                                                                 source.optionEditType));
            else
                field.properties.insert(QStringLiteral("f"), FieldInfo::getArbitraryRepresentativeFilter(
                                                                 field, QStringLiteral("(%1)").arg(source.optionReference()),
                                                                 QStringLiteral("Из запроса из опции"),
                                                                 QStringLiteral("filterQuery"), false));
        } else if (!source.valueQuery.isEmpty()) {
            setSwitches(field);
            if (isDefault) {
                // The operator "=" and the query "5" give "(@filterfield@ = 5)".
                field.currentValue =
                    QStringLiteral("(%1 %2 %3)").arg(filterField, source.operatorText, source.valueQuery);
                field.properties.insert(QStringLiteral("f"), FieldInfo::getRepresentativeFilter(
                                                                 field, source.valueQuery, source.queryView(),
                                                                 source.operatorText, QStringLiteral("filterQuery"),
                                                                 QString()));
            } else {
                // The query is the complete condition here, so the operator and the field marker
                // are not used.
                field.currentValue = QStringLiteral("(%1)").arg(source.valueQuery);
                field.properties.insert(QStringLiteral("f"), FieldInfo::getArbitraryRepresentativeFilter(
                                                                 field, QStringLiteral("(%1)").arg(source.valueQuery),
                                                                 source.queryView(), QStringLiteral("filterQuery"),
                                                                 false));
            }
        }
        // Reached with or without a condition: a filter that has neither option nor query still
        // returns the field with its common properties.
        return field;
    }

    // getObject returns by value, so the filter properties go into this copy and not into the
    // cached description of the field.
    setCommon(expression);
    const FieldInfo value = helper->getObject(
        QStringLiteral("Поле значения"), ObjectHelper::ObjectInfo(QStringLiteral("table_field"), valueFieldId),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), valueTableId), addToCache);
    // A value field settles the filter, and the function returns before the option is even looked
    // up.
    if (!value.isEmpty()) {
        setSwitches(expression);
        // The other field is named between "#" signs: operator ">", table Заказы and field Сумма
        // give "(@filterfield@ > #Заказы.Сумма#)".
        expression.currentValue = QStringLiteral("(%1 %2 #%3.%4#)")
                                      .arg(filterField, source.operatorText, value.tableMetaAlias,
                                           value.fieldMetaAlias);
        // Gets the field reference without the brackets and, besides it, a reference with "Type"
        // appended to the alias: #Заказы.Сумма# and #Заказы.СуммаType#.
        expression.properties.insert(
            QStringLiteral("f"),
            FieldInfo::getFieldFilterByValueWithOperator(
                expression, QStringLiteral("#%1.%2#").arg(value.tableMetaAlias, value.fieldMetaAlias),
                source.operatorText,
                QStringLiteral("#%1.%2%3#").arg(value.tableMetaAlias, value.fieldMetaAlias, QStringLiteral("Type")),
                false, QVariant()));
        return expression;
    }
    readOption(helper, source, optionId);
    if (source.hasOption) {
        setSwitches(expression);
        expression.currentValue =
            QStringLiteral("(%1 %2 %3)").arg(filterField, source.operatorText, source.optionReference());
        expression.properties.insert(QStringLiteral("f"), FieldInfo::getRepresentativeFilter(
                                                              expression, source.optionReference(),
                                                              source.optionCaption, source.operatorText,
                                                              QStringLiteral("option"), source.optionEditType));
    } else if (!source.valueQuery.isEmpty()) {
        setSwitches(expression);
        // With an expression field the query is always the right-hand side of the operator, for
        // default and other filters alike.
        expression.currentValue =
            QStringLiteral("(%1 %2 %3)").arg(filterField, source.operatorText, source.valueQuery);
        expression.properties.insert(QStringLiteral("f"), FieldInfo::getRepresentativeFilter(
                                                              expression, source.valueQuery, source.queryView(),
                                                              source.operatorText, QStringLiteral("filterQuery"),
                                                              QString()));
    }
    return expression;
}

} // namespace

// Fields and groups are taken from the description of their table, the code and uuid fields are
// built on the spot, items answer with their parent, and whatever is left goes to getObjectFromDb.
// With addToCache false the cache is neither asked nor filled, and the same flag is passed down to
// the nested calls.
FieldInfo ObjectHelper::getObject(QString objectAlias, const ObjectInfo &objectInfo,
                                  const ObjectInfo &parentObjectInfo, bool addToCache)
{
    if (addToCache) {
        getObjectCache(objectAlias, objectInfo, parentObjectInfo);
        const FieldInfo cached = objectCacheCopy(objectAlias, objectInfo, parentObjectInfo).fieldInfo;
        // An empty entry is no answer: the search goes on, so an object that was not found before
        // gets another chance.
        if (!cached.isEmpty())
            return cached;
    }

    const QString &purpose = objectInfo.objectPurpose;
    if (purpose == QLatin1String("user_data_unit")) {
        // Only the table alias is filled in, and only if the definition has it. Callers must not
        // expect names or fields in this description.
        FieldInfo result = emptyDescription();
        if (UserDataUnitProperties *definition = userDataUnitDefinition(objectInfo)) {
            const QVariantMap map = definition->toMap();
            if (map.contains(QStringLiteral("p"))) {
                const QVariantMap properties = map.value(QStringLiteral("p")).toMap();
                if (properties.contains(QStringLiteral("tableMetaAlias")))
                    result.tableMetaAlias = properties.value(QStringLiteral("tableMetaAlias")).toString();
            }
        }
        return result;
    }
    // An item has no description of its own, so that of its parent is returned. The parent is
    // asked for without a parent of its own.
    if (itemPurposes().contains(purpose))
        return getObject(objectAlias, parentObjectInfo, ObjectInfo(), addToCache);

    if (purpose == QLatin1String("table_field") || purpose == QLatin1String("part_table_field")
        || purpose == QLatin1String("virtual_part_table_field") || purpose == QLatin1String("table_field_group")) {
        // The parent has to be the table that owns the member. This one read serves all its fields
        // and groups when the cache is on; the member itself is returned without an entry of its
        // own.
        const FieldInfo table = getObject(QString(), parentObjectInfo, ObjectInfo(), addToCache);
        if (table.isEmpty())
            return emptyDescription();
        const QList<FieldInfo> &members =
            purpose == QLatin1String("table_field_group") ? table.childFieldGroups : table.childFields;
        // Compares the "id" property that readTable stored. The references point into the local
        // table description, so the match is returned as a copy.
        for (const FieldInfo &member : members) {
            if (member.properties.value(QStringLiteral("id")).toULongLong() == objectInfo.objectId)
                return member;
        }
        return emptyDescription();
    }

    const bool codeField =
        purpose == QLatin1String("table_field_code") || purpose == QLatin1String("part_table_field_code");
    const bool uuidField =
        purpose == QLatin1String("table_field_uuid") || purpose == QLatin1String("part_table_field_uuid");
    // These two columns are described without a search among the fields of the table; only the
    // table must exist. The code field becomes "id" with an integer type and the alias Код, the
    // uuid field "uuid" with a string type and the alias УУИД.
    if (codeField || uuidField) {
        const FieldInfo table = getObject(QString(), parentObjectInfo, ObjectInfo(), addToCache);
        if (table.isEmpty())
            return emptyDescription();
        const QString metaAlias = codeField ? QStringLiteral("Код") : QStringLiteral("УУИД");
        return makeDescription(codeField ? QStringLiteral("id") : QStringLiteral("uuid"), metaAlias,
                               table.tableSchema, table.tableName, table.tableMetaAlias, objectAlias,
                               parentObjectInfo.objectPurpose, metaAlias,
                               FieldType(codeField ? QStringLiteral("integer") : QStringLiteral("string")));
    }

    const FieldInfo description = getObjectFromDb(objectAlias, objectInfo, parentObjectInfo, addToCache);
    // Empty results are not stored, so a read that failed once is tried again on the next call.
    // The callback sets only the description and leaves the rest of the cache entry alone.
    if (addToCache && !description.isEmpty()) {
        updateObjectCache(objectAlias, objectInfo, parentObjectInfo,
                          [&description](ObjectCache &entry) { entry.fieldInfo = description; });
    }
    return description;
}

// The same lookup for callers that pass and receive maps. A missing key reads as empty, and a
// missing "a" as false, which means a read past the cache.
QVariant ObjectHelper::getObject(QVariantMap queryMap)
{
    return getObject(queryMap.value(QStringLiteral("oa")).toString(),
                     ObjectInfo(queryMap.value(QStringLiteral("oi")).toMap()),
                     ObjectInfo(queryMap.value(QStringLiteral("poi")).toMap()),
                     queryMap.value(QStringLiteral("a")).toBool())
        .toMap();
}

// Picks the reader by purpose. The parent and the cache flag matter only to field filters, which
// look up other fields through getObject; the alias matters only to tables. An unknown purpose
// gives the empty description.
FieldInfo ObjectHelper::getObjectFromDb(QString objectAlias, const ObjectInfo &objectInfo,
                                        const ObjectInfo &parentObjectInfo, bool addToCache)
{
    const QString &purpose = objectInfo.objectPurpose;
    if (tablePurposes().contains(purpose))
        return readTable(this, objectAlias, objectInfo);
    if (purpose == QLatin1String("common_type") || purpose == QLatin1String("linked_type"))
        return readType(this, objectInfo);
    if (purpose == QLatin1String("table_filter"))
        return readTableFilter(this, objectInfo);
    if (purpose == QLatin1String("table_field_filter") || purpose == QLatin1String("table_field_default_filter"))
        return readFieldFilter(this, objectInfo, parentObjectInfo, addToCache);
    return emptyDescription();
}

// Here objectPurpose is the key of a data unit, such as "dataFor_dict_table_id_7", and not the
// kind of a table; the other members of objectInfo are not used. The unit must already be
// registered: it is not built on demand, and an unknown key gives an empty list.
QList<FieldInfo> ObjectHelper::getObjectFields(const ObjectInfo &objectInfo, QStringList fieldTypes,
                                               QStringList fieldMetaAliases)
{
    QList<FieldInfo> result;
    if (!dataHelper)
        return result;
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(objectInfo.objectPurpose);
    if (unit.isEmpty())
        return result;
    const QList<FieldInfo> fields = unit.getFields();
    for (const FieldInfo &field : fields) {
        // An empty list sets no limit, and both limits must hold: two kinds and no aliases return
        // every field of these kinds, while two empty lists return all fields.
        if ((fieldTypes.isEmpty() || fieldTypes.contains(field.fieldType.fieldKind))
            && (fieldMetaAliases.isEmpty() || fieldMetaAliases.contains(field.fieldMetaAlias)))
            result.append(field);
    }
    return result;
}

// Takes the unit key from objectPurpose as getObjectFields does, but has no limits to apply.
QList<FieldInfo> ObjectHelper::getObjectFieldGroups(const ObjectInfo &objectInfo)
{
    if (!dataHelper)
        return QList<FieldInfo>();
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(objectInfo.objectPurpose);
    if (unit.isEmpty())
        return QList<FieldInfo>();
    return unit.getFieldGroups();
}

// Narrows a complex field to the member whose type alias equals the given type. If the field is
// not complex, or no member matches, the field itself comes back, so the caller gets a description
// either way.
FieldInfo ObjectHelper::getFieldInfoByType(const FieldInfo &fieldInfo, QVariant type)
{
    if (FieldInfo::isComplexType(fieldInfo.fieldType.editType)) {
        const QList<FieldInfo> members = getComplexFields(fieldInfo);
        const QString typeAlias = type.toString();
        for (const FieldInfo &member : members) {
            if (member.dataUnitFieldType().typeAlias == typeAlias)
                return member;
        }
    }
    return fieldInfo;
}

// Chooses the purpose with which getObject can find the column: the two fixed aliases lead to the
// fields it builds itself, any other alias to the search by id. Only part_table gets the "part_"
// names; a virtual_part_table is treated like an ordinary table. Код in a part_table gives
// "part_table_field_code".
DataHelper::TaskPurpose ObjectHelper::getFieldPurpose(QString fieldDBAlias, const ObjectInfo &tableInfo)
{
    const bool part = tableInfo.objectPurpose == QLatin1String("part_table");
    if (fieldDBAlias == QStringLiteral("Код"))
        return part ? QStringLiteral("part_table_field_code") : QStringLiteral("table_field_code");
    if (fieldDBAlias == QStringLiteral("УУИД"))
        return part ? QStringLiteral("part_table_field_uuid") : QStringLiteral("table_field_uuid");
    return part ? QStringLiteral("part_table_field") : QStringLiteral("table_field");
}
