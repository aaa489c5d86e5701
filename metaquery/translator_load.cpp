// Loading the translator's metadata cache: from the metabase of the
// current meta schema, from the platform's data-unit file, and from the
// map form an application server answers with.
//
// Every load reads first and registers afterwards: the statements and the
// file are read into plain records (letting the GUI breathe between rows),
// then the cache is emptied and filled in one go under the engine's write
// lock. Translations on other threads therefore see either the old cache or
// the new one, and nothing that the GUI runs between rows can meet a
// half-filled cache.

#include "translator.h"
#include "outsidexml.h"

#include "translator_p.h"
#include "translatorcore.h"

#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelper_cachestore.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QAtomicInt>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSqlQuery>
#include <QWriteLocker>
#include <QXmlStreamReader>

#include <functional>

using translatorinternal::engineLock;

namespace {

// Ids of the platform's data units lie above the ids of stored records.
constexpr quint64 dataUnitIdBase = Q_UINT64_C(1125899906842624);

// A field of this type takes its link target from its default value; registerMetabase resolves it.
const QString classifierPositionsType = QStringLiteral("СсылкаНаПозицииКлассификаторов");

// Lets the application handle pending events, so other code may run in the middle of a load. It is
// called while rows and units are being read, before the engine's write lock is taken; under that
// lock such code could wait for the engine on the same thread.
void refreshApplication()
{
    if (systemUtils)
        systemUtils->refreshApplication();
}

// Empty without an object helper. registerDataUnits replaces an empty name by a default schema;
// the statements of readMetabase use it as it is.
QString metaSchema()
{
    return objectHelper ? objectHelper->getCurrentMetaSchema() : QString();
}

// One row of the table statement. The type, table type and module come through LEFT JOINs, so a
// table that lacks them still arrives, with empty texts and type id 0.
struct TableRow
{
    quint64 id = 0;
    QString nameShort, nameFull, alias, nameSchema, typeNameFull, typeAlias, typeNameShort, moduleName;
    QByteArray nameEntity;
    quint64 typeId = 0;
};

// One row of the field statement. linkTableId is the table behind the field's type, not the table
// the field belongs to; that one is known by tableAlias. It is 0 when the type has no table.
struct FieldRow
{
    QString tableAlias, alias, nameShort, formula, properties, linkViewFormula, typeAlias, defaultValue;
    QByteArray nameBaseType;
    bool viewField = false, calcField = false, saveCalcValue = false, isIdField = false, isUuidField = false;
    quint64 typeId = 0, linkTableId = 0;
};

// One member of a complex type. Rows with the same parentTypeId make up one type, in the order
// they were read.
struct ComplexRow
{
    quint64 parentTypeId = 0;
    FieldTypeInner type;
};

// A part table and its surroundings: alias is the part, aliasParent the table its "link" field
// points to, and typeTable tells a part from a virtual part. fieldAlias is the field named by the
// part's link_field_id, and the three Virt members describe the table that owns this field.
struct PartRow
{
    QString alias, aliasParent, typeTable, fieldAlias, nameShortVirt, nameSchemaVirt, aliasVirt;
};

// One data unit of the data-unit file, as far as the translator needs it.
struct DataUnitRecord
{
    QByteArray purpose;
    quint64 id = 0;
    // Texts of the unit's plain child elements by element name; an element that comes twice keeps
    // the later text. Each entry of fields is built the same way from one "Field" element.
    QMap<QString, QString> properties;
    QVector<QMap<QString, QString>> fields;
};

// The result of reading the file, also when reading broke off: complete is then false and units
// holds what was read up to there. purposes gives the id of the first unit with a purpose.
struct DataUnitFile
{
    QString path;
    bool complete = true;
    QVector<DataUnitRecord> units;
    QHash<QByteArray, quint64> purposes;
};

// All that the statements of one load brought, without any reference to the engine. connected and
// complete are separate: without a connection nothing is run and complete keeps its initial true,
// so a caller has to test both.
struct MetabaseRows
{
    bool connected = false;
    // Every statement of the load answered: a load with a failed one
    // (a lock timeout, a lost session) is a part of the metabase only.
    bool complete = true;
    QMap<QString, quint64> classifiers;
    QVector<TableRow> tables;
    QVector<FieldRow> fields;
    bool complexRead = false;
    QVector<ComplexRow> complexTypes;
    QVector<PartRow> parts;
};

// Runs one statement of the load on the default connection and hands each
// row to the reader; the query is cleared afterwards. Readers take columns
// by position (the order of the statement's select list): a lookup by name
// builds the whole record for every value.
bool readRows(const QString &text, const std::function<void(QSqlQuery &)> &reader)
{
    const QString connection = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connection));
    const bool ok = dbUtils->execQuery(text, query, true, connection);
    // A failed statement hands over no rows and is reported through the result. The query is
    // cleared in either case.
    if (ok)
        while (query.next())
            reader(query);
    dbUtils->clearQuery(query, connection);
    return ok;
}

// Whether the last load read every statement of the metabase.
QAtomicInt lastLoadComplete;

// Runs the statements one after the other and fills plain records; the engine is not touched. A
// failed statement does not stop the load: &= evaluates its right side even when complete is
// already false, so the later statements still run and their rows are still registered.
MetabaseRows readMetabase()
{
    MetabaseRows rows;
    if (!dbUtils || !dbUtils->isConnected(DBUtils::defaultConnectionName))
        return rows;
    rows.connected = true;

    // The classifier table is not there in every metabase. It is looked up in t_table first,
    // because selecting from a missing table would fail and mark the whole load as incomplete.
    bool classifiersExist = false;
    rows.complete &= readRows(QStringLiteral("SELECT id FROM %1.t_table WHERE name_short = 'dict_classifiers'").arg(metaSchema()),
             [&](QSqlQuery &) { classifiersExist = true; });
    if (classifiersExist)
        rows.complete &= readRows(QStringLiteral("SELECT id, metaview FROM s_content.dict_classifiers"), [&](QSqlQuery &q) {
            // The key is the metaview, the value the id. registerMetabase looks the classifier up
            // by table alias, so a table is a classifier when its alias equals a metaview.
            rows.classifiers.insert(q.value(1).toString(), q.value(0).toULongLong());
            refreshApplication();
        });

    rows.complete &= readRows(QStringLiteral("SELECT t_table.id, t_table.name_short, t_table.name_full, t_table.alias, "
                            "t_table.name_entity, t_table.name_schema, t_table_type.alias AS typenamefull, "
                            "t_type.alias AS type_alias, t_type.id AS type_id, t_table_type.name_short AS "
                            "typenameshort, tm.name_short AS module_name FROM %1.t_table t_table LEFT JOIN "
                            "%1.t_table_type AS t_table_type ON t_table.table_type_id = t_table_type.id LEFT JOIN "
                            "%1.t_type AS t_type ON t_table.id = t_type.table_id LEFT JOIN %1.t_module as tm ON "
                            "t_table.module_id = tm.id ORDER BY t_table.name_full")
                 .arg(metaSchema()),
             [&](QSqlQuery &q) {
                 TableRow r;
                 r.id = q.value(0 /* id */).toULongLong();
                 r.nameShort = q.value(1 /* name_short */).toString();
                 r.nameFull = q.value(2 /* name_full */).toString();
                 r.alias = q.value(3 /* alias */).toString();
                 r.nameEntity = q.value(4 /* name_entity */).toString().toUtf8();
                 r.nameSchema = q.value(5 /* name_schema */).toString();
                 r.typeNameFull = q.value(6 /* typenamefull */).toString();
                 r.typeAlias = q.value(7 /* type_alias */).toString();
                 r.typeId = q.value(8 /* type_id */).toULongLong();
                 r.typeNameShort = q.value(9 /* typenameshort */).toString();
                 r.moduleName = q.value(10 /* module_name */).toString();
                 rows.tables.append(r);
                 refreshApplication();
             });

    rows.complete &= readRows(QStringLiteral("SELECT t_table.alias AS tableAlias,t_table_field.alias AS alias,t_table_field.name_short AS "
                            "name_short,t_table_field.formula AS formula,t_table_field.properties AS "
                            "properties,t_table_field.link_view_formula AS link_view_formula,t_table_field.view_field AS "
                            "view_field,t_table_field.calc_field AS calc_field,t_table_field.save_calc_value AS "
                            "save_calc_value,t_table_field.id_field AS is_id_field,t_table_field.uuid_field AS "
                            "is_uuid_field,t_table_field.type_id AS type_id,t_table_field.default_value AS "
                            "default_value,t_type.table_id AS link_table_id,t_type.alias AS type_alias,"
                            "t_base_type.name_short AS name_base_type FROM %1.t_table_field t_table_field LEFT JOIN "
                            "%1.t_type t_type ON t_type.id = t_table_field.type_id LEFT JOIN %1.t_base_type "
                            "t_base_type ON t_type.base_type_id = t_base_type.id LEFT JOIN %1.t_table t_table ON "
                            "t_table.id = t_table_field.table_id ORDER BY t_table_field.id")
                 .arg(metaSchema()),
             [&](QSqlQuery &q) {
                 // The positions follow the select list, which differs from the order of the
                 // members. A column added in the middle of the statement shifts all the numbers
                 // after it.
                 FieldRow r;
                 // PostgreSQL folds the unquoted column alias to lower case.
                 r.tableAlias = q.value(0).toString();
                 r.alias = q.value(1 /* alias */).toString();
                 r.nameShort = q.value(2 /* name_short */).toString();
                 r.formula = q.value(3 /* formula */).toString();
                 r.properties = q.value(4 /* properties */).toString();
                 r.linkViewFormula = q.value(5 /* link_view_formula */).toString();
                 r.viewField = q.value(6 /* view_field */).toBool();
                 r.calcField = q.value(7 /* calc_field */).toBool();
                 r.saveCalcValue = q.value(8 /* save_calc_value */).toBool();
                 r.isIdField = q.value(9 /* is_id_field */).toBool();
                 r.isUuidField = q.value(10 /* is_uuid_field */).toBool();
                 r.typeId = q.value(11 /* type_id */).toULongLong();
                 r.defaultValue = q.value(12 /* default_value */).toString();
                 r.linkTableId = q.value(13 /* link_table_id */).toULongLong();
                 r.typeAlias = q.value(14 /* type_alias */).toString();
                 r.nameBaseType = q.value(15 /* name_base_type */).toString().toUtf8();
                 rows.fields.append(r);
                 refreshApplication();
             });

    // The sort order is part of the contract: registerMetabase groups neighbouring rows by
    // parent_type_id, and type_order fixes the order of the members inside a group. The outcome is
    // kept apart in complexRead, because registration skips the complex types when this statement
    // failed.
    rows.complexRead = readRows(
        QStringLiteral("SELECT t_complex_type.parent_type_id AS parent_type_id,t_complex_type.type_id AS "
                       "type_id,t_complex_type.type_order AS type_order,t_type.table_id AS table_id,t_type.alias AS "
                       "type_alias,t_base_type.name_short AS name_base_type FROM %1.t_complex_type t_complex_type LEFT "
                       "JOIN %1.t_type t_type ON t_complex_type.type_id = t_type.id LEFT JOIN %1.t_base_type "
                       "t_base_type ON t_type.base_type_id = t_base_type.id ORDER BY t_complex_type.parent_type_id, "
                       "t_complex_type.type_order")
            .arg(metaSchema()),
        [&](QSqlQuery &q) {
            ComplexRow r;
            r.parentTypeId = q.value(0 /* parent_type_id */).toULongLong();
            // The constructor takes the columns in another order than the statement gives them: 1,
            // 4, 5, 3, 2.
            r.type = FieldTypeInner(q.value(1 /* type_id */).toULongLong(),
                                    q.value(4 /* type_alias */).toString(),
                                    q.value(5 /* name_base_type */).toString().toUtf8(),
                                    q.value(3 /* table_id */).toULongLong(),
                                    q.value(2 /* type_order */).toInt());
            rows.complexTypes.append(r);
            refreshApplication();
        });
    if (rows.complexRead)
        refreshApplication();
    rows.complete = rows.complete && rows.complexRead;

    // Starts from the "link" fields of part tables: the type of such a field leads to the parent
    // table. Sorting by the parent's alias keeps the parts of one parent together, and view_order
    // gives their order within a table type.
    rows.complete &= readRows(QStringLiteral("SELECT t_table.alias as alias, t_table2.alias as aliasParent, t_table_type.name_short as "
                            "typeTable, t_table_field2.alias as fieldAlias, t_table3.name_short as nameShortVirt, "
                            "t_table3.name_schema as nameSchemaVirt, t_table3.alias as aliasVirt FROM %1.t_table_field "
                            "t_table_field LEFT JOIN %1.t_type t_type ON t_type.id = t_table_field.type_id LEFT JOIN "
                            "%1.t_table t_table2 ON t_table2.id = t_type.table_id LEFT JOIN %1.t_table t_table ON "
                            "t_table.id = t_table_field.table_id LEFT JOIN %1.t_table_type t_table_type ON "
                            "t_table_type.id = t_table.table_type_id LEFT JOIN %1.t_table_field t_table_field2 ON "
                            "t_table.link_field_id = t_table_field2.id LEFT JOIN %1.t_table t_table3 ON t_table3.id = "
                            "t_table_field2.table_id WHERE t_table_field.name_short = 'link' AND "
                            "(t_table_type.name_short = 'part' OR t_table_type.name_short = 'virtual_part') ORDER BY "
                            "t_table2.alias, t_table_type.name_short, t_table.view_order")
                 .arg(metaSchema()),
             [&](QSqlQuery &q) {
                 PartRow r;
                 for (int i = 0; i < 7; ++i) {
                     const QString v = q.value(i).toString();
                     // The array lists the members in the order of the select list, so column 0
                     // goes to alias and column 6 to aliasVirt. The statement, this array and the
                     // bound 7 have to change together.
                     QString *targets[] = {&r.alias,         &r.aliasParent,    &r.typeTable, &r.fieldAlias,
                                           &r.nameShortVirt, &r.nameSchemaVirt, &r.aliasVirt};
                     *targets[i] = v;
                 }
                 rows.parts.append(r);
             });
    refreshApplication();
    return rows;
}

// Fills an emptied cache; the caller holds the write lock. The order counts: tables come first
// because fields find their table by alias, and parts come last because virtual parts copy the
// finished field lists of other tables.
void registerMetabase(TranslatorCore &core, const MetabaseRows &rows)
{
    // The classifier id is 0 for a table that is no classifier. The closing false sets these
    // tables apart from data units, for which registerDataUnits passes true.
    for (const TableRow &r : rows.tables)
        core.addTable(r.alias, r.id, r.nameShort, r.nameFull, r.nameEntity, r.nameSchema, r.typeNameShort,
                      r.typeNameFull, r.typeAlias, r.moduleName, r.typeId, rows.classifiers.value(r.alias, 0), false);

    for (const FieldRow &r : rows.fields) {
        DBTableInner *table = core.findTable(r.tableAlias);
        // A field whose table was not registered has nowhere to go and is left out.
        if (!table)
            continue;
        quint64 typeId = r.typeId;
        quint64 linkTableId = r.linkTableId;
        QString typeAlias = r.typeAlias;
        QString formula = r.formula;
        bool calcField = r.calcField;
        // A calculated field whose value is saved has a real column. It is registered as a plain
        // field without formula, so that the stored value is read and not calculated again.
        if (r.saveCalcValue) {
            formula.clear();
            calcField = false;
        }
        // The id and uuid fields are remembered by column name, the view field by alias.
        if (r.isIdField)
            table->setIdField(r.nameShort);
        if (r.isUuidField)
            table->setUuidField(r.nameShort);
        if (r.viewField)
            table->setAliasFieldView(r.alias);
        // The default value names the linked table after one leading character, which mid(1)
        // drops: "#Goods" looks for the table "Goods". If that table is known, its type, type
        // alias and id replace the field's own; otherwise the field stays as read. The lookup
        // works for any order of fields, as all tables are registered by now.
        if (r.typeAlias == classifierPositionsType && !r.defaultValue.isEmpty()) {
            if (const DBTableInner *linked = core.findTable(r.defaultValue.mid(1))) {
                typeId = linked->idType;
                typeAlias = linked->aliasType;
                linkTableId = linked->id;
                formula.clear();
                calcField = false;
            }
        }
        table->addField(r.alias, r.nameShort, typeId, typeAlias, r.nameBaseType, linkTableId, calcField, formula,
                        r.linkViewFormula, r.properties);
    }

    if (rows.complexRead) {
        quint64 groupId = 0;
        QVector<FieldTypeInner> group;
        for (const ComplexRow &r : rows.complexTypes) {
            // A new parent id closes the group before it. Rows with parents 5, 5, 9 register type
            // 5 with two members when 9 arrives, and type 9 after the loop. At the first row the
            // group is still empty and nothing is registered.
            if (r.parentTypeId != groupId) {
                if (!group.isEmpty()) {
                    core.addComplexType(groupId, group);
                    group.clear();
                }
                groupId = r.parentTypeId;
            }
            group.append(r.type);
        }
        core.addComplexType(groupId, group);
    }

    QString previousParent;
    DBTableInner *owner = nullptr;
    for (const PartRow &r : rows.parts) {
        // The rows are sorted by parent, so the owner is looked up once for a run of equal
        // aliases. A null owner is remembered as well and skips all rows of that run.
        if (r.aliasParent != previousParent) {
            owner = core.findTable(r.aliasParent);
            previousParent = r.aliasParent;
        }
        if (!owner)
            continue;
        if (r.typeTable == QLatin1String("part")) {
            owner->parts.append(r.alias);
        } else if (r.typeTable == QLatin1String("virtual_part")) {
            // partsVirt leads from the part's alias to the alias of its link field. When a part
            // comes twice for an owner, the first entry stays.
            if (!owner->partsVirt.contains(r.alias))
                owner->partsVirt.insert(r.alias, r.fieldAlias);
            DBTableInner *virt = core.findTable(r.alias);
            if (!virt)
                continue;
            // A virtual part has no table of its own in the database. It takes over the name and
            // schema of the table that owns the link field, so that SQL for the part addresses
            // that table.
            virt->nameShort = r.nameShortVirt;
            virt->nameSchema = r.nameSchemaVirt;
            const DBTableInner *physical = core.findTable(r.aliasVirt);
            if (!physical)
                continue;
            const DBFieldInner *physicalField = physical->findField(r.fieldAlias);
            // With exactly five fields and "link" as the fifth, the part has no further fields of
            // its own. Its list is rebuilt as the link followed by all fields of the physical
            // table: 12 physical fields give 13, and the first four own fields are dropped. The
            // link keeps its alias but points to the physical column.
            if (virt->fields.size() == 5 && virt->fields.at(4).nameShort == QLatin1String("link")) {
                DBFieldInner link = virt->fields.at(4);
                if (physicalField)
                    link.nameShort = physicalField->nameShort;
                QVector<DBFieldInner> fields{link};
                fields += physical->fields;
                virt->fields = fields;
            } else {
                // A part with other fields keeps them. The first "link" from index 4 on is turned
                // into a plain field on the physical column.
                if (physicalField)
                    for (int i = 4; i < virt->fields.size(); ++i)
                        if (virt->fields.at(i).nameShort == QLatin1String("link")) {
                            virt->fields[i].nameShort = physicalField->nameShort;
                            virt->fields[i].calcField = false;
                            break;
                        }
                // The physical fields fill the gaps by alias: if the part has A and B and the
                // physical table A and C, only C is added, so the part's own A wins.
                for (const DBFieldInner &f : physical->fields)
                    if (!virt->findField(f.alias))
                        virt->fields.append(f);
            }
        }
    }
}

// ---- the data-unit file ------------------------------------------------------------

bool readFieldDescription(QXmlStreamReader &xml, QMap<QString, QString> &field)
{
    // Entered with the reader on the start tag of a "Field" and left on its end tag, so that
    // readDataUnit goes on with the next sibling. Child elements become entries of the map under
    // their own names.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            return false;
        if (xml.isEndElement() && xml.name() == QLatin1String("Field"))
            return true;
        if (!xml.isStartElement())
            continue;
        // The values are joined by commas into one text: "a" and "b" become "a,b".
        // registerDataUnits takes the part before the first comma as the base type of a link.
        if (xml.name() == QLatin1String("listValues")) {
            QStringList values;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.hasError())
                    return false;
                if (xml.isEndElement() && xml.name() == QLatin1String("listValues"))
                    break;
                if (xml.isStartElement() && xml.name() == QLatin1String("value")) {
                    values.append(xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
                    if (xml.hasError())
                        return false;
                }
            }
            field.insert(QStringLiteral("listValues"), values.join(QLatin1Char(',')));
        } else if (xml.name() == QLatin1String("fieldQuery")) {
            // This element is passed over with all it contains. Read as text, it would end the
            // whole file with an error as soon as it held a child element.
            xml.skipCurrentElement();
        } else {
            // The name is copied first, because xml.name() refers to the reader's current token
            // and readElementText moves on to the end tag.
            const QString name = xml.name().toString();
            field.insert(name, xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
        }
        if (xml.hasError())
            return false;
    }
    return !xml.hasError();
}

// Reads one "DataUnit" element; false on a reader error or a cut document.
bool readDataUnit(QXmlStreamReader &xml, DataUnitRecord &unit)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            return false;
        if (xml.isEndElement() && xml.name() == QLatin1String("DataUnit"))
            return true;
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        // The fields are the "Field" elements, named exactly, as the object
        // data helper reads the file; another element with "Field" in its
        // name ("FieldForQuery" lists the unit's query fields) is no field
        // and holds nothing the translator needs.
        if (name == QLatin1String("Field")) {
            QMap<QString, QString> field;
            // A field that could not be read to its end is not added, and the unit around it is
            // given up too.
            if (!readFieldDescription(xml, field))
                return false;
            unit.fields.append(field);
        } else if (name.contains(QLatin1String("Field"))) {
            xml.skipCurrentElement();
            if (xml.hasError())
                return false;
        } else {
            // What is left must be plain text. A nested element here is a reader error, which ends
            // the reading of the file at this unit.
            const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return false;
            unit.properties.insert(name, text);
        }
    }
    return false;
}

// The data-unit file of the application storage when there is one, else of
// the platform storage.
QString dataUnitFilePath()
{
    const QString name = QStringLiteral("%1/") + QLatin1String(zv::platformDataUnitsFileName);
    QString path = name.arg(systemUtils ? systemUtils->getModelsDir(1) : QString());
    // The second path is returned without a check. If that file is missing too, opening it fails
    // in readDataUnitFile, and the path then appears in the log.
    if (!QFile::exists(path))
        path = name.arg(systemUtils ? systemUtils->getModelsDir(0) : QString());
    return path;
}

// Works on the file alone and needs neither the database nor the engine lock. Units read before an
// error stay in the result; the unit in which the error occurred is left out.
DataUnitFile readDataUnitFile()
{
    DataUnitFile file;
    file.path = dataUnitFilePath();
    QFile device(file.path);
    if (!device.open(QIODevice::ReadOnly)) {
        file.complete = false;
        return file;
    }
    QXmlStreamReader xml(&device);
    // Without namespaces, as the object data helper reads the file: a
    // prefix no declaration binds is part of an element's name.
    xml.setNamespaceProcessing(false);
    // The file lies in the storage's models folder, which a storage brings
    // along: no declared entity is read.
    if (!OutsideXml::enterRoot(xml)) {
        file.complete = false;
        return file;
    }
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError())
            break;
        if (!xml.isStartElement() || xml.name() != QLatin1String("DataUnit"))
            continue;
        DataUnitRecord unit;
        // The attributes belong to the start tag, so they are taken before readDataUnit moves the
        // reader on.
        unit.purpose = xml.attributes().value(QLatin1String("purpose")).toString().toUtf8();
        // Ids follow the number of purposes known so far: the first unit gets 1125899906842624,
        // the next one with a new purpose 1125899906842625. They depend on the order of units in
        // the file and are not fixed across changes to it.
        unit.id = dataUnitIdBase + quint64(file.purposes.size());
        if (!file.purposes.contains(unit.purpose))
            file.purposes.insert(unit.purpose, unit.id);
        if (!readDataUnit(xml, unit))
            break;
        file.units.append(unit);
        refreshApplication();
    }
    if (xml.hasError())
        file.complete = false;
    return file;
}

// Adds the units to whatever the cache holds and clears nothing; the caller holds the write lock.
// In init it runs after registerMetabase.
void registerDataUnits(TranslatorCore &core, const DataUnitFile &file, const QString &schemaName)
{
    const QString schema = schemaName.isEmpty() ? QStringLiteral("s_content_meta") : schemaName;
    const QString trueText = QStringLiteral("true");
    for (const DataUnitRecord &unit : file.units) {
        const QMap<QString, QString> &p = unit.properties;
        const QString alias = p.value(QStringLiteral("tableMetaAlias"));
        // A data unit has no type record and no classifier in the metabase, so both ids are 0.
        core.addTable(alias, unit.id, p.value(QStringLiteral("tableName")), p.value(QStringLiteral("titleForManyCaption")),
                      unit.purpose, schema, QStringLiteral("СсылкаНа") + alias, QString(), alias, QString(), 0, 0,
                      true);
        DBTableInner *table = core.findTable(alias);
        if (!table)
            continue;
        // The default applies when the element is missing. An element that is present but empty
        // gives an empty alias, and the alias and type of a field below follow the same rule.
        table->setAliasFieldView(p.contains(QStringLiteral("tableViewMetaAlias"))
                                     ? p.value(QStringLiteral("tableViewMetaAlias"))
                                     : QStringLiteral("Наименование"));
        for (const QMap<QString, QString> &f : unit.fields) {
            const QString column = f.value(QStringLiteral("fieldName"));
            const QString fieldAlias = f.contains(QStringLiteral("fieldMetaAlias")) ? f.value(QStringLiteral("fieldMetaAlias"))
                                                                                   : column;
            const QString typeAlias = f.contains(QStringLiteral("fieldType")) ? f.value(QStringLiteral("fieldType"))
                                                                              : QStringLiteral("Строка");
            const QString listValues = f.value(QStringLiteral("listValues"));
            // A field counts as "string" unless its type contains "link", in lower case, and it
            // has list values. Then the first value is the base type: "int,string" gives "int".
            QByteArray baseType = "string";
            if (typeAlias.contains(QLatin1String("link")) && !listValues.isEmpty())
                baseType = listValues.section(QLatin1Char(','), 0, 0).toUtf8();
            QStringList words;
            // Flags set to exactly "true" become words of the properties text. With
            // linkedFieldProtect and forSelect set, the result is "linkedFieldProtect:forSelect";
            // with none set it is empty.
            for (const char *word : {"linkedFieldProtect", "hiddenInLiteMode", "forSelect"})
                if (f.value(QLatin1String(word)) == trueText)
                    words.append(QLatin1String(word));
            // The types are known here by alias alone, so the type id and the link table id are
            // passed as 0.
            table->addField(fieldAlias, column, 0, typeAlias, baseType, 0, false,
                            f.value(QStringLiteral("linkedFieldFormula")), QString(), words.join(QLatin1Char(':')));
        }
    }
    core.addModelDataUnitFields(file.purposes);
}

// Called after the engine lock is released. The same message stands for a file that could not be
// opened and for one that broke off while it was read.
void logUnreadFile(const DataUnitFile &file)
{
    if (!file.complete)
        ZV_LOG(Log::ErrorMessages) << "DBTableInner::Can't open file" << file.path;
}

// ---- the stored start-up form ---------------------------------------------------------

const QString storeKey = QStringLiteral("translator");

// The metabase tables init reads; the classifiers and the data-unit file
// are read too and count as well.
const QStringList &storedFormTables()
{
    // A statement in readMetabase that draws on a further metabase table needs that table in this
    // list as well; otherwise a change there does not count when the stored form is compared.
    static const QStringList tables{QStringLiteral("t_table"),      QStringLiteral("t_table_type"),
                                    QStringLiteral("t_type"),       QStringLiteral("t_module"),
                                    QStringLiteral("t_table_field"), QStringLiteral("t_base_type"),
                                    QStringLiteral("t_complex_type")};
    return tables;
}

// Collects in extra what shapes the cache besides the metabase tables: the schema, the path of the
// data-unit file, the way it is read, and its size and check sum. A change in how the file is
// turned into fields needs a new text here, or forms stored under the old rules still match.
metacachestore::Stored fetchStoredForm(const QString &schema)
{
    QByteArray extra = schema.toUtf8();
    const QString path = dataUnitFilePath();
    extra += '\n' + path.toUtf8() + '\n';
    // How the file is read counts too: a form stored when every element
    // with "Field" in its name made a field is built afresh.
    extra += "fields: Field elements\n";
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        extra += QByteArray::number(content.size()) + ':'
                 + QByteArray::number(metacachestore::checkSum(content.constData(), content.size()));
    } else {
        // A missing file has its own text, so a file that appears later gives another fingerprint.
        extra += "no data-unit file";
    }
    return metacachestore::fetch(storeKey, schema, storedFormTables(), {QStringLiteral("s_content.dict_classifiers")},
                                 extra);
}

// What the engine's tables were last loaded from: the stored form (its
// fingerprint of the metabase and data-unit file, and a check sum of the
// blob) and the cache generation that load left. A later load that finds
// the same blob stored under the same fingerprint, with nothing loaded in
// between, finds the tables as that blob would make them.
struct LoadedTables
{
    // Guards the four members below; both functions that use them take it first.
    QMutex mutex;
    QByteArray fingerprint;
    quint64 blobSum = 0;
    QString schema;
    quint64 generation = 0;
};

LoadedTables &loadedTables()
{
    static LoadedTables loaded;
    return loaded;
}

quint64 blobSum(const QByteArray &blob)
{
    return metacachestore::checkSum(blob.constData(), blob.size());
}

// To be called after the load has raised the cache generation, since the current number is
// recorded as the one this load left.
void rememberLoadedTables(const QByteArray &fingerprint, const QByteArray &blob, const QString &schema)
{
    LoadedTables &loaded = loadedTables();
    QMutexLocker locker(&loaded.mutex);
    loaded.fingerprint = fingerprint;
    loaded.blobSum = blobSum(blob);
    loaded.schema = schema;
    loaded.generation = Translator::cacheGeneration();
}

bool loadedFromSameForm(const metacachestore::Stored &stored, const QString &schema)
{
    // An empty fingerprint or blob identifies nothing and must not match the empty values from
    // before the first load.
    if (stored.fingerprint.isEmpty() || stored.blob.isEmpty())
        return false;
    LoadedTables &loaded = loadedTables();
    QMutexLocker locker(&loaded.mutex);
    // The check sum over the whole blob comes last, so it is computed only when the cheaper
    // comparisons agree.
    return loaded.fingerprint == stored.fingerprint && loaded.schema == schema
           && loaded.generation == Translator::cacheGeneration() && loaded.blobSum == blobSum(stored.blob);
}

// Takes the decoded form before the engine is touched, so a blob that proves unreadable half way
// leaves the cache as it was. The tables sit in a std::vector so that they can be moved into the
// engine one by one.
struct StoredTables
{
    std::vector<std::pair<QString, DBTableInner>> tables;
    QVector<QPair<quint64, QString>> aliases;
    QVector<QPair<quint64, QVector<FieldTypeInner>>> complexTypes;
};

// The payload: the distinct field records (most fields repeat: the id and
// uuid fields of every table, fields copied into virtual parts), then the
// tables naming their fields by index, the id aliases and the complex types.
QByteArray writeStoredTables(TranslatorCore &core)
{
    QHash<QString, DBTableInner> tables;
    QHash<quint64, QString> aliases;
    QHash<quint64, QVector<FieldTypeInner>> complexTypes;
    {
        // The three collections are taken under one lock and therefore belong to the same load.
        // The writing happens after the lock is released.
        QReadLocker locker(&engineLock());
        tables = core.getTables();
        aliases = core.getAliasesTables();
        complexTypes = core.getComplexTypes();
    }
    metacachestore::Writer writer;
    QHash<QByteArray, quint64> fieldIndex;
    QByteArray fieldRecords;
    QHash<QString, QVector<quint64>> tableFields;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        QVector<quint64> &indices = tableFields[it.key()];
        for (const DBFieldInner &field : it.value().fields) {
            // The writer serves as scratch space here: the field is written behind the mark and
            // cut out again as bytes, which then act as the key for finding equal fields.
            const qsizetype mark = writer.mark();
            field.write(writer);
            const QByteArray record = writer.cut(mark);
            auto found = fieldIndex.constFind(record);
            if (found == fieldIndex.cend()) {
                // The size is taken before the insertion, so indices start at 0 and follow the
                // order in fieldRecords. Two tables with fields a, b and a, c give three records
                // and the index lists 0, 1 and 0, 2.
                found = fieldIndex.insert(record, quint64(fieldIndex.size()));
                fieldRecords += record;
            }
            indices.append(found.value());
        }
    }
    // The field records go ahead of the tables because the reader resolves indices while it reads
    // a table. The sequence from here on is mirrored in readStoredTables, and the two have to
    // change together.
    writer.number(quint64(fieldIndex.size()));
    writer.raw(fieldRecords);
    writer.number(quint64(tables.size()));
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        writer.text(it.key());
        it.value().write(writer);
        const QVector<quint64> &indices = tableFields[it.key()];
        writer.number(quint64(indices.size()));
        for (quint64 index : indices)
            writer.number(index);
    }
    writer.number(quint64(aliases.size()));
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        writer.number(it.key());
        writer.text(it.value());
    }
    writer.number(quint64(complexTypes.size()));
    for (auto it = complexTypes.cbegin(); it != complexTypes.cend(); ++it) {
        writer.number(it.key());
        writer.number(quint64(it.value().size()));
        for (const FieldTypeInner &type : it.value())
            type.write(writer);
    }
    return writer.finish();
}

// Reads in the order in which writeStoredTables wrote. On false, the partly filled result is to be
// thrown away.
bool readStoredTables(metacachestore::Reader &reader, StoredTables &stored)
{
    QVector<DBFieldInner> fields(reader.count());
    for (DBFieldInner &field : fields)
        field.read(reader);
    const int tableCount = reader.count();
    stored.tables.reserve(size_t(tableCount));
    for (int i = 0; i < tableCount && reader.ok(); ++i) {
        QString key = reader.text();
        DBTableInner table;
        if (!table.read(reader))
            return false;
        const int fieldCount = reader.count();
        table.fields.reserve(fieldCount);
        for (int f = 0; f < fieldCount; ++f) {
            const quint64 index = reader.number();
            // The index is checked as a 64-bit number before it is narrowed to int. With three
            // field records, 0 to 2 are accepted and 3 fails the whole form.
            if (!reader.ok() || index >= quint64(fields.size())) {
                reader.fail();
                return false;
            }
            table.fields.append(fields.at(int(index)));
        }
        stored.tables.emplace_back(std::move(key), std::move(table));
    }
    const int aliasCount = reader.count();
    stored.aliases.reserve(aliasCount);
    for (int i = 0; i < aliasCount && reader.ok(); ++i) {
        // The id is read in a statement of its own, since C++ leaves open in which order the
        // arguments of one call are evaluated, and the id comes first in the data.
        const quint64 id = reader.number();
        stored.aliases.append(qMakePair(id, reader.text()));
    }
    const int complexCount = reader.count();
    stored.complexTypes.reserve(complexCount);
    for (int i = 0; i < complexCount && reader.ok(); ++i) {
        const quint64 id = reader.number();
        QVector<FieldTypeInner> members(reader.count());
        for (FieldTypeInner &member : members)
            member.read(reader);
        stored.complexTypes.append(qMakePair(id, members));
    }
    // Bytes left over after the last complex type mean that the payload does not have the expected
    // layout, so the form is refused.
    return reader.atEnd();
}

} // namespace

// Tries three ways, the cheapest first: keep tables that already match the stored form, decode the
// form, or load everything with init and store the result. True means that the tables rest on a
// stored form, false that init ran.
bool Translator::initFromStore()
{
    if (!metacachestore::available()) {
        Translator::init();
        return false;
    }
    const QString schema = metaSchema();
    const metacachestore::Stored stored = fetchStoredForm(schema);
    const QByteArray &fingerprint = stored.fingerprint;
    // Decoded from this very form a moment ago (the login checks the
    // metadata again) and not loaded since: the tables stay as they are,
    // and what was made from them is made anew as after any load.
    if (loadedFromSameForm(stored, schema)) {
        addModulesToScriptHelper();
        {
            // The number is raised although the tables stay, so that whatever is tied to the old
            // generation is renewed.
            QWriteLocker locker(&engineLock());
            translatorinternal::bumpCacheGeneration();
        }
        // Raising the generation made the remembered number outdated. Without this call the next
        // check would find a difference and decode the same form again.
        rememberLoadedTables(fingerprint, stored.blob, schema);
        return true;
    }
    StoredTables tables;
    if (metacachestore::decodeStored(stored, metacachestore::Kind::Translator, "Translator",
                                     [&tables](metacachestore::Reader &reader) {
                                         return readStoredTables(reader, tables);
                                     })) {
        addModulesToScriptHelper();
        TranslatorCore *engine = core();
        QWriteLocker locker(&engineLock());
        // Emptying and filling happen under one lock, so a translation cannot meet the cache
        // between the two.
        translatorinternal::bumpCacheGeneration();
        engine->clearTables();
        engine->clearComplexTypes();
        for (auto &entry : tables.tables) {
            // The empty map just creates the entry under its key; the decoded table is then moved
            // over it, fields included.
            engine->addTableFromMap(entry.first, QVariantMap());
            if (DBTableInner *table = engine->findTable(entry.first))
                *table = std::move(entry.second);
        }
        for (const auto &alias : qAsConst(tables.aliases))
            engine->addAliasTable(alias.first, alias.second);
        for (const auto &complex : qAsConst(tables.complexTypes))
            engine->addComplexType(complex.first, complex.second);
        // Released early because remembering computes a check sum over the whole blob and needs
        // the engine no longer.
        locker.unlock();
        rememberLoadedTables(fingerprint, stored.blob, schema);
        return true;
    }
    Translator::init();
    // A load a statement of which failed is a part of the metabase: it
    // serves this start (whose boxes told the failure), never a later one.
    if (!lastLoadComplete.loadAcquire()) {
        ZV_LOG(Log::ErrorMessages) << "Translator::The metabase was not read whole: its form is not stored";
        return false;
    }
    // Without a fingerprint a later start could not tell whether the form still fits, so nothing
    // is stored.
    if (!fingerprint.isEmpty()) {
        // The form is written from the filled engine, not from the rows read. It thus holds the
        // resolved links, the completed virtual parts and the data units, and decoding it needs
        // none of these steps.
        const QByteArray blob =
            metacachestore::frame(metacachestore::Kind::Translator, fingerprint, writeStoredTables(*core()));
        // If saving fails, the loaded tables stay in use but are not remembered, as there is no
        // stored form to compare them with.
        if (metacachestore::save(storeKey, blob))
            rememberLoadedTables(fingerprint, blob, schema);
    }
    return false;
}

// Reads everything first and takes the lock just for the exchange. Without a connection the cache
// ends up empty: it is cleared, and neither rows nor data units are registered.
void Translator::init()
{
    addModulesToScriptHelper();
    const MetabaseRows rows = readMetabase();
    // Both flags are needed, since a load without a connection ran no statement and so has none
    // that failed. initFromStore reads the result right after this method.
    lastLoadComplete.storeRelease(rows.connected && rows.complete ? 1 : 0);
    DataUnitFile units;
    if (rows.connected)
        units = readDataUnitFile();
    QString schema = metaSchema();

    TranslatorCore *engine = core();
    {
        QWriteLocker locker(&engineLock());
        translatorinternal::bumpCacheGeneration();
        engine->clearTables();
        engine->clearComplexTypes();
        if (rows.connected) {
            registerMetabase(*engine, rows);
            registerDataUnits(*engine, units, schema);
        }
    }
    if (rows.connected)
        logUnreadFile(units);
}

// Reads the data units again on top of the present cache; the metabase tables are not cleared. It
// does not ask for a database connection, and the generation rises even when the file gave no
// units.
void Translator::readModelDataUnit()
{
    const DataUnitFile units = readDataUnitFile();
    const QString schema = metaSchema();
    TranslatorCore *engine = core();
    {
        QWriteLocker locker(&engineLock());
        translatorinternal::bumpCacheGeneration();
        registerDataUnits(*engine, units, schema);
    }
    logUnreadFile(units);
}

// ---- map form ------------------------------------------------------------------------

QVariant Translator::initToVariant()
{
    // Copies the cache under the read lock and converts it afterwards, so translations are not
    // kept from running during the slow part. The keys used here are those that initFromVariant
    // reads.
    TranslatorCore *engine = core();
    QHash<QString, DBTableInner> tables;
    QHash<quint64, QString> aliases;
    QHash<quint64, QVector<FieldTypeInner>> complexTypes;
    {
        QReadLocker locker(&engineLock());
        tables = engine->getTables();
        aliases = engine->getAliasesTables();
        complexTypes = engine->getComplexTypes();
    }
    QVariantMap dbTables;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        dbTables.insert(it.key(), it.value().toMap());
    QVariantMap aliasesTables;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        aliasesTables.insert(QString::number(it.key()), it.value());
    QVariantMap condComplexTypes;
    for (auto it = complexTypes.cbegin(); it != complexTypes.cend(); ++it) {
        QVariantList members;
        for (const FieldTypeInner &t : it.value())
            members.append(t.toMap());
        condComplexTypes.insert(QString::number(it.key()), members);
    }
    QVariantMap coreData;
    coreData.insert(QStringLiteral("dbTables"), dbTables);
    coreData.insert(QStringLiteral("aliasesTables"), aliasesTables);
    coreData.insert(QStringLiteral("condComplexTypes"), condComplexTypes);
    QVariantMap outer;
    // getAccessOnVariant uses the same outer key, so putting both maps into one would replace one
    // content by the other.
    outer.insert(QLatin1String(zv::translatorCoreDataKey), coreData);
    return outer;
}

// Replaces the cache by the map form that initToVariant builds. The lock is held to the end of the
// method, including the early return.
void Translator::initFromVariant(QVariant initData)
{
    const QVariantMap coreData = initData.toMap().value(QLatin1String(zv::translatorCoreDataKey)).toMap();
    TranslatorCore *engine = core();
    QWriteLocker locker(&engineLock());
    translatorinternal::bumpCacheGeneration();
    engine->clearTables();
    engine->clearComplexTypes();
    // By now the old tables are gone: data without content leaves an empty cache, not the previous
    // one.
    if (coreData.isEmpty())
        return;
    const QVariantMap dbTables = coreData.value(QStringLiteral("dbTables")).toMap();
    for (auto it = dbTables.cbegin(); it != dbTables.cend(); ++it) {
        const QVariantMap record = it.value().toMap();
        engine->addTableFromMap(it.key(), record);
        // The id and uuid column names are read back too: the SQL of a link
        // join names the linked table's id column by them, so a table whose
        // id column is not "id" would otherwise be joined on a wrong column.
        if (DBTableInner *table = engine->findTable(it.key())) {
            const QString idField = record.value(QStringLiteral("idField")).toString();
            const QString uuidField = record.value(QStringLiteral("uuidField")).toString();
            // An empty name does not overwrite what the table already has.
            if (!idField.isEmpty())
                table->idField = idField;
            if (!uuidField.isEmpty())
                table->uuidField = uuidField;
        }
    }
    const QVariantMap aliases = coreData.value(QStringLiteral("aliasesTables")).toMap();
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        bool ok = false;
        // "42" gives id 42; a key that is no decimal number falls back to id 0. The same holds for
        // the complex types below.
        const quint64 id = it.key().toULongLong(&ok, 10);
        engine->addAliasTable(ok ? id : 0, it.value().toString());
    }
    const QVariantMap complexTypes = coreData.value(QStringLiteral("condComplexTypes")).toMap();
    for (auto it = complexTypes.cbegin(); it != complexTypes.cend(); ++it) {
        bool ok = false;
        const quint64 id = it.key().toULongLong(&ok, 10);
        QVector<FieldTypeInner> members;
        // A list keeps its order, so the members of a type arrive in the order in which they were
        // sent.
        for (const QVariant &member : it.value().toList())
            members.append(FieldTypeInner(member.toMap()));
        engine->addComplexType(ok ? id : 0, members);
    }
}
