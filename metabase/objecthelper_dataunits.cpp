// Data units of metadata tables and of user row sets: their purpose keys,
// their fields, and the meta-query templates with which the data layer
// inserts, updates and deletes records. The templates name tables and
// columns only by the aliases of the metabase; every value enters them as
// a bind placeholder (":column"), never as text.

#include "objecthelper.h"
#include "objecthelper_p.h"

#include "log.h"
#include "userdataunitproperties.h"

#include <algorithm>

namespace {

using namespace ObjectHelperPrivate;

// The purposes for which createDataUnit builds a unit from a table description. A purpose that is
// neither listed here nor "user_data_unit" ends there with an empty key, so a new kind of table
// has to be added to this list first.
bool isTablePurpose(const QString &purpose)
{
    return purpose == QLatin1String("dict_table") || purpose == QLatin1String("function_table")
        || purpose == QLatin1String("register_table") || purpose == QLatin1String("part_table")
        || purpose == QLatin1String("virtual_part_table");
}

// Copies the identity of the object into the unit. Both branches of createDataUnit call it right
// after construction; the key given to the constructor is not touched.
void setObjectInfo(DataHelper::DataUnit &unit, const ObjectHelper::ObjectInfo &objectInfo)
{
    unit.objectPurpose = objectInfo.objectPurpose;
    unit.objectId = objectInfo.objectId;
    unit.moduleId = objectInfo.moduleId;
    unit.properties = objectInfo.properties;
}

QString deleteObjectsTemplate(const DataHelper::DataUnit &unit)
{
    return QStringLiteral("DELETE FROM %1.%2 WHERE %3 IN (%4)")
        .arg(unit.tableTypeMetaAlias, unit.tableMetaAlias, unit.tableIdMetaAlias, QStringLiteral("@objectIds@"));
}

} // namespace

// Builds the key under which a unit is registered and found again, so equal arguments must give
// equal text. The optional parts follow in a fixed order: properties hash, linked object, unique
// object. A dict_table 7 without a hash, linked to virtual_part_table 12, gives
// dataFor_dict_table_id_7_copyFor_virtual_part_table_id_12.
DataHelper::TaskPurpose ObjectHelper::generateDataUnitPurpose(const ObjectInfo &objectInfo,
                                                              const ObjectInfo &linkedObjectInfo,
                                                              const ObjectInfo &uniqueObjectInfo)
{
    QString purpose = QStringLiteral("dataFor_%1_id_%2").arg(objectInfo.objectPurpose).arg(objectInfo.objectId);
    const QString hash = objectInfo.getPropertiesHash();
    if (!hash.isEmpty())
        purpose += QStringLiteral("_hash_%1").arg(hash);
    if (isPresent(linkedObjectInfo))
        purpose += QStringLiteral("_copyFor_%1_id_%2").arg(linkedObjectInfo.objectPurpose).arg(linkedObjectInfo.objectId);
    // The unique object makes a separate key for the same table, so its holder gets a unit of its
    // own instead of the shared one.
    if (isPresent(uniqueObjectInfo))
        purpose +=
            QStringLiteral("_uniqueFor_%1_id_%2").arg(uniqueObjectInfo.objectPurpose).arg(uniqueObjectInfo.objectId);
    return purpose;
}

DataHelper::TaskPurpose ObjectHelper::getDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo)
{
    return getUniqueDataUnit(objectInfo, linkedObjectInfo, ObjectInfo());
}

DataHelper::TaskPurpose ObjectHelper::getUniqueDataUnit(const ObjectInfo &objectInfo,
                                                        const ObjectInfo &linkedObjectInfo,
                                                        const ObjectInfo &uniqueObjectInfo)
{
    // The key comes from the same three arguments with which createDataUnit registers the unit; if
    // the two differed, the search would miss and each call would build the unit anew. Without a
    // dataHelper the search is skipped and createDataUnit answers with an empty key.
    const QString purpose = generateDataUnitPurpose(objectInfo, linkedObjectInfo, uniqueObjectInfo);
    if (dataHelper && !dataHelper->findDataUnit(purpose).isEmpty())
        return purpose;
    return createDataUnit(objectInfo, linkedObjectInfo, uniqueObjectInfo);
}

// Builds the unit even when one is already registered under the key; reuse is left to
// getUniqueDataUnit. The failing paths return an empty key before removeDataUnit is reached, so a
// unit registered earlier stays in place.
DataHelper::TaskPurpose ObjectHelper::createDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo,
                                                     const ObjectInfo &uniqueObjectInfo)
{
    if (!dataHelper)
        return QString();

    if (isTablePurpose(objectInfo.objectPurpose)) {
        const QString purpose = generateDataUnitPurpose(objectInfo, linkedObjectInfo, uniqueObjectInfo);
        const FieldInfo description = getObject(QString(), objectInfo, ObjectInfo(), true);
        if (description.isEmpty())
            return QString();
        DataHelper::DataUnit unit(purpose);
        setObjectInfo(unit, objectInfo);
        unit.schemaName = description.tableSchema;
        unit.tableName = description.tableName;
        unit.tablePrefix = description.tableName;
        unit.tableTypeMetaAlias = fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName);
        // Must be set before fillDataUnitFields, which copies this alias into the fields of a
        // linked virtual part.
        unit.tableMetaAlias = fillObjectAlias(objectInfo, ObjectInfo(), false, DBUtils::defaultConnectionName);
        // readTable puts a text into basementFormula when the table has its show_basement flag
        // set, so here the member serves as a yes/no mark and its wording does not matter.
        unit.tableShowBasement = !description.basementFormula.isEmpty();
        unit.titleForEntity = QStringLiteral("Таблица");
        unit.titleForOneCaption = description.comment;
        unit.helpSection = description.tableName;
        unit.action = QStringLiteral("objects");
        // Fills the field lists that the loop below reads. The statements can be put together only
        // after this call.
        fillDataUnitFields(unit, objectInfo, linkedObjectInfo, true);

        QStringList columns;
        QStringList values;
        QStringList assignments;
        for (const FieldInfo &field : qAsConst(unit.fields)) {
            // A field takes part in insert and update only if a query field has the same
            // fieldName. The comparison is by fieldName, not by alias.
            const bool stored = std::any_of(unit.queryFields.cbegin(), unit.queryFields.cend(),
                                            [&field](const FieldInfo &q) { return q.fieldName == field.fieldName; });
            if (!stored)
                continue;
            // The three lists grow in step, so that column n and value n of the insert belong
            // together. A field "name" with the alias Наименование adds the column Наименование,
            // the value :name and the assignment Наименование=:name.
            columns.append(field.fieldMetaAlias);
            values.append(QStringLiteral(":%1").arg(field.fieldName));
            assignments.append(QStringLiteral("%1=:%2").arg(field.fieldMetaAlias, field.fieldName));
        }
        const QString &type = unit.tableTypeMetaAlias;
        const QString &table = unit.tableMetaAlias;
        const QString &id = unit.tableIdMetaAlias;
        // The markers are filled by number, not by their place in the text: %3 is the id column
        // although it stands last.
        const QString insertText = QStringLiteral("INSERT INTO %1.%2(%4) VALUES (%5) returning %3");
        const QString updateText = QStringLiteral("UPDATE %1.%2 SET %4 WHERE %3=:id");
        unit.insertQuery = insertText.arg(type, table, id, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        // Passing all arguments in one arg() call replaces the markers in a single pass, so the
        // inserted "%1" and "%2" survive as new markers: INSERT INTO type.table(%1) VALUES (%2)
        // returning id. A chain of single arg() calls would take the inserted "%1" for a marker
        // and fill it with the next argument.
        unit.insertQueryTemplate = insertText.arg(type, table, id, QStringLiteral("%1"), QStringLiteral("%2"));
        unit.updateQuery = updateText.arg(type, table, id, assignments.join(QLatin1Char(',')));
        unit.updateQueryTemplate = updateText.arg(type, table, id, QStringLiteral("%1"));
        unit.deleteQuery = QStringLiteral("DELETE FROM %1.%2 WHERE %3=:id").arg(type, table, id);
        unit.deleteManyQuery = deleteObjectsTemplate(unit);
        // The table name doubles as its alias in the query, which matches tablePrefix above:
        // schema "public" and table "goods" give "public.goods goods".
        unit.selectQuery = QStringLiteral("%1.%2 %2").arg(unit.schemaName, unit.tableName);
        unit.selectQueryMeta = unit.selectQuery;

        // Removal has to come before addDataUnit, since both work with the same key and the
        // reverse order would drop the new unit.
        dataHelper->removeDataUnit(purpose, QStringLiteral("*"));
        dataHelper->addDataUnit(unit);
        dataHelper->saveDataUnitToCache(unit);
        return purpose;
    }

    if (objectInfo.objectPurpose == QLatin1String("user_data_unit")) {
        // The definition is only borrowed: nothing here deletes or changes it, and a null pointer
        // ends the call with an empty key.
        UserDataUnitProperties *definition = userDataUnitDefinition(objectInfo);
        if (!definition)
            return QString();
        ZV_LOG(Log::ObjectsData) << "ObjectHelper::Create user data unit";
        for (const FieldInfo &field : qAsConst(definition->fields))
            ZV_LOG(Log::ObjectsData) << "ObjectHelper::User data unit field" << field.fieldMetaAlias;
        for (const FieldInfo &group : qAsConst(definition->fieldGroups))
            ZV_LOG(Log::ObjectsData) << "ObjectHelper::User data unit field group" << group.fieldMetaAlias;

        const QString purpose = generateDataUnitPurpose(objectInfo, linkedObjectInfo, uniqueObjectInfo);
        const QVariantMap &properties = definition->properties;
        DataHelper::DataUnit unit(purpose);
        setObjectInfo(unit, objectInfo);
        // A property missing from the map reads as an empty string, so an incomplete definition
        // still yields a unit, with empty names.
        unit.tableName = properties.value(QStringLiteral("tableName")).toString();
        unit.tableTypeMetaAlias = properties.value(QStringLiteral("tableTypeMetaAlias")).toString();
        unit.tableMetaAlias = properties.value(QStringLiteral("tableMetaAlias")).toString();
        // The id column has a fixed alias here. It is the one that getFieldPurpose recognises as
        // the code field and getObject describes as the column "id".
        unit.tableIdMetaAlias = QStringLiteral("Код");
        unit.titleForEntity = properties.value(QStringLiteral("userDataSourceTitle")).toString();
        unit.titleForOneCaption = unit.titleForEntity;
        unit.action = QStringLiteral("objects");
        unit.fields = definition->fields;
        unit.fieldGroups = definition->fieldGroups;
        // Sorts the copy held by the unit, so the definition keeps its own order. The sort is
        // stable: fields with an equal order stay as the definition lists them. It runs before
        // makeQueryFields and makeTableViews, which thus start from sorted lists.
        std::stable_sort(unit.fields.begin(), unit.fields.end(), FieldInfo::lessThenByOrder);
        std::stable_sort(unit.fieldGroups.begin(), unit.fieldGroups.end(), FieldInfo::lessThenByOrder);
        unit.makeQueryFields();
        unit.makeTableViews();
        unit.deleteManyQuery = deleteObjectsTemplate(unit);

        dataHelper->removeDataUnit(purpose, QStringLiteral("*"));
        // Unlike the table branch, this one does not call saveDataUnitToCache, and of the change
        // statements it sets only deleteManyQuery.
        dataHelper->addDataUnit(unit);
        return purpose;
    }
    return QString();
}

// Leads from a user row set to the table it reads: type alias to purpose, then purpose and table
// alias to the object. If a step yields nothing, the argument comes back unchanged, so an object
// that is not a user row set can be passed too.
ObjectHelper::ObjectInfo ObjectHelper::getObjectInfoOfUserDataUnitObjectInfo(const ObjectInfo &objectInfo)
{
    if (UserDataUnitProperties *definition = userDataUnitDefinition(objectInfo)) {
        const QString typeAlias = definition->properties.value(QStringLiteral("tableTypeMetaAlias")).toString();
        if (!typeAlias.isEmpty()) {
            const QString tableAlias = definition->properties.value(QStringLiteral("tableMetaAlias")).toString();
            if (!tableAlias.isEmpty()) {
                const ObjectInfo table =
                    getObjectByAlias(tableAlias, ObjectInfo(getObjectPurpose(typeAlias)), ObjectInfo());
                if (isPresent(table))
                    return table;
            }
        }
    }
    return objectInfo;
}

// Takes the fields from the linked virtual part if there is one, otherwise, or if the part yields
// none, from the table itself. With addToCache the table description is kept after the first field
// asks for it; without it, getObject reads the whole table again for each field.
void ObjectHelper::fillDataUnitFields(DataHelper::DataUnit &dataUnit, const ObjectInfo &objectInfo,
                                      const ObjectInfo &linkedObjectInfo, bool addToCache)
{
    const QString connectionName = DBUtils::defaultConnectionName;
    auto children = [&](DBSerial tableId, const QString &container, const QString &child) {
        return findObjectChilds(ObjectInfo(container, tableId), ObjectInfo(child), false, connectionName);
    };
    QList<FieldInfo> fields;
    QList<FieldInfo> groups;
    bool ownFields = true;

    if (linkedObjectInfo.objectPurpose == QLatin1String("virtual_part_table")) {
        bool anyViewField = false;
        const QList<ObjectInfo> fieldObjects =
            children(linkedObjectInfo.objectId, QStringLiteral("table_fields"), QStringLiteral("table_field"));
        for (const ObjectInfo &fieldObject : fieldObjects) {
            FieldInfo field = getObject(QString(), fieldObject, linkedObjectInfo, addToCache);
            if (field.isEmpty())
                continue;
            // Noted before the link field is skipped, so a view field counts even if it is the one
            // left out of the unit.
            anyViewField = anyViewField || field.viewField;
            if (field.fieldName == QLatin1String("link") && field.fieldMetaAlias == QStringLiteral("Ссылка"))
                continue;
            // The unit reads its own table, not the virtual part, so the field has to name that
            // table in its queries.
            field.tableMetaAlias = dataUnit.tableMetaAlias;
            fields.append(field);
        }
        const QList<ObjectInfo> groupObjects = children(linkedObjectInfo.objectId, QStringLiteral("table_field_groups"),
                                                        QStringLiteral("table_field_group"));
        for (const ObjectInfo &groupObject : groupObjects) {
            const FieldInfo group = getObject(QString(), groupObject, linkedObjectInfo, addToCache);
            if (!group.isEmpty())
                groups.append(group);
        }
        ownFields = fields.isEmpty();
        if (!ownFields && !anyViewField) {
            // The view of the table the unit reads names the field whose
            // formula points at it.
            const QList<ObjectInfo> tableFields =
                children(objectInfo.objectId, QStringLiteral("table_fields"), QStringLiteral("table_field"));
            for (const ObjectInfo &fieldObject : tableFields) {
                const FieldInfo tableField = getObject(QString(), fieldObject, objectInfo, addToCache);
                if (!tableField.viewField)
                    continue;
                for (FieldInfo &field : fields) {
                    // readTable clears the formula of a field that is not calculated, so only a
                    // calculated part field can match. With the table's view field Наименование,
                    // the first part field whose whole formula is Наименование becomes the view
                    // field.
                    if (field.formula == tableField.fieldMetaAlias) {
                        field.viewField = true;
                        break;
                    }
                }
                // Ends the search at the first view field of the table, whether or not a part
                // field pointed at it.
                break;
            }
        }
    }

    if (ownFields) {
        const QList<ObjectInfo> fieldObjects =
            children(objectInfo.objectId, QStringLiteral("table_fields"), QStringLiteral("table_field"));
        for (const ObjectInfo &fieldObject : fieldObjects)
            fields.append(getObject(QString(), fieldObject, objectInfo, addToCache));
        const QList<ObjectInfo> groupObjects =
            children(objectInfo.objectId, QStringLiteral("table_field_groups"), QStringLiteral("table_field_group"));
        for (const ObjectInfo &groupObject : groupObjects)
            groups.append(getObject(QString(), groupObject, objectInfo, addToCache));
    }

    // The lists go into the unit before the two make calls, which take no arguments and so can
    // work only from what the unit holds.
    dataUnit.fields = fields;
    dataUnit.fieldGroups = groups;
    dataUnit.makeQueryFields();
    dataUnit.makeTableViews();
}
